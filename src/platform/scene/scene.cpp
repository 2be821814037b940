/*
 * Places new objects in a scene's tree, resolves slash-separated name paths to objects, and keeps
 * the scene list that maps names and build indices to builders. Roots are owned by the scene
 * itself, while an object with a parent is made through that parent. Path building runs the
 * opposite way to lookup, climbing from an object to its root, and supplies the object part of
 * error messages.
 */
#include "platform/scene/scene.h"

#include <stdexcept>
#include <vector>

namespace platform {

Scene::Scene(Runtime& runtime, std::string name, int buildIndex)
    : runtime_(&runtime), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(Name name, Transform* parent) {
  if (parent) {
    SceneObject& p = parent->Owner();
    if (p.GetScene() != this) {
      throw std::invalid_argument("CreateObject: parent '" + p.GetName().Str() + "' is not in scene '" + name_ + "'");
    }
    return p.CreateChild(name);
  }
  auto object = std::make_unique<SceneObject>(name);
  object->SetSceneRecursive(this);
  roots_.push_back(std::move(object));
  // `object` was moved from above, so the result is reached through the list; it stays valid when
  // `roots_` grows, because only the owning pointers move.
  return *roots_.back();
}

SceneObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  // For "Canvas/ScorePanel" `slash` is 6, giving "Canvas" here and "ScorePanel" below; without a
  // slash this is the whole path.
  const std::string_view first = path.substr(0, slash);
  for (const auto& root : roots_) {
    if (root->IsDestroyed() || !(root->GetName() == first)) continue;
    if (slash == std::string_view::npos) return root.get();
    // A miss under this root doesn't end the search: a later root may share its name.
    if (Transform* t = root->GetTransform().Find(path.substr(slash + 1))) return &t->Owner();
  }
  return nullptr;
}

int SceneCatalog::Add(std::string name, SceneBuilder builder) {
  if (name.empty()) throw std::invalid_argument("a scene in the build list needs a name");
  if (Find(name)) throw std::invalid_argument("the build list already has a scene named '" + name + "'");
  // The index equals the entry's position, which `At` relies on; `Set` keeps it when replacing a
  // builder.
  const int index = static_cast<int>(entries_.size());
  entries_.push_back({std::move(name), index, std::move(builder)});
  return index;
}

int SceneCatalog::Set(std::string name, SceneBuilder builder) {
  for (Entry& e : entries_) {
    if (e.name == name) {
      e.builder = std::move(builder);
      return e.buildIndex;
    }
  }
  return Add(std::move(name), std::move(builder));
}

// The pointer leads into `entries_`, so a later addition can invalidate it.
const SceneCatalog::Entry* SceneCatalog::Find(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

const SceneCatalog::Entry* SceneCatalog::At(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<size_t>(buildIndex)];
}

std::string ObjectPathOf(const SceneObject& object) {
  std::vector<const SceneObject*> chain;
  for (const SceneObject* o = &object; o;
       o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->Owner() : nullptr)
    chain.push_back(o);
  std::string path;
  // The chain runs from object to root, so it is read backwards: {ScorePanel, Canvas} gives
  // "Canvas/ScorePanel".
  for (size_t i = chain.size(); i-- > 0;) {
    path += chain[i]->GetName().View();
    if (i > 0) path += '/';
  }
  return path;
}

std::string DescribePlace(const Component& component) {
  const std::string path = ObjectPathOf(component.GetSceneObject());
  std::string out;
  if (const Scene* scene = component.GetScene()) {
    out = "scene '" + scene->GetName() + "'";
    if (!scene->Source().empty()) out += " (" + scene->Source() + ")";
  } else {
    out = "not in a scene";
  }
  return out + ", object '" + path + "', component " + component.Type().name;
}

}  // namespace platform
