/*
 * Places the objects of a scene tree and keeps their world poses, child lists and active state in
 * step. Setters write local values and end in MarkDirty, which flags the object and its subtree;
 * the world pose is derived later, when World reads it, by climbing the parents up to a clean
 * cached one. A Transform works on fields of the SceneObject around it, such as the dirty flag,
 * parent, children and components. New children enter through AdoptChild, which first gives the
 * parent its cache. Activity changes and added components are reported to the Runtime once the
 * object's own state is updated.
 */
#include "platform/scene/scene_object.h"

#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace platform {

// ---------------------------------------------------------------------------
// [SECTION] Transform
// ---------------------------------------------------------------------------

void Transform::MarkDirty() {
  // A dirty transform always has dirty descendants, so one already dirty ends the walk.
  if (Dirty()) return;
  // Set before the callbacks, so a watcher that reads a cached pose inside OnTransformChanged gets
  // the new one instead of the old cache.
  SetDirty(true);
  if (Owner().watchers_ != 0)
    for (auto& c : Owner().components_)
      if (c->watchesTransform_) c->OnTransformChanged();
  // Runs even if a watcher's read has just cleaned this object, because the children's poses are
  // still out of date.
  for (auto& child : Owner().children_) child->transform_.MarkDirty();
}

Transform::~Transform() {
  // The pose was built by placement new in a pool block, so it is destroyed by hand and its block
  // returned with the same size.
  if (world_) {
    world_->~WorldPose();
    detail::PoolFree(world_, sizeof(WorldPose));
  }
}

Transform::WorldPose Transform::DeriveWorld() const {
  if (const SceneObject* parent = Owner().parent_) {
    // Reading the parent also refreshes and cleans every dirty ancestor, so a clean object never
    // sits below a dirty one.
    const WorldPose p = parent->transform_.World();
    WorldPose w;
    w.rotation = p.rotation * localRotation_;
    w.scale = p.scale * localScale_;
    // Scale, then rotate, then translate. With an unrotated parent at x = 10 and scale 2, a local
    // x of 1 gives 10 + 2 * 1 = 12.
    w.position = p.position + p.rotation * (p.scale * localPosition_);
    return w;
  }
  return {localPosition_, localRotation_, localScale_};
}

Transform::WorldPose Transform::World() const {
  if (!world_) {
    // Not dirty means the parent is not dirty either: deriving has no other effect.
    SetDirty(false);
    return DeriveWorld();
  }
  if (Dirty()) {
    *world_ = DeriveWorld();
    // Cleaning re-arms MarkDirty: the next change notifies the watchers again. Two changes with no
    // read between them give a single OnTransformChanged.
    SetDirty(false);
  }
  return *world_;
}

void Transform::KeepWorld() {
  if (world_) return;
  // Clean: what a read would derive now is what a cache would hold. Dirty: the next read
  // fills it.
  const WorldPose now = Dirty() ? WorldPose{} : DeriveWorld();
  world_ = new (detail::PoolAllocate(sizeof(WorldPose))) WorldPose(now);
}

void Transform::SetLocalPosition(const Vector3& p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& r) {
  // Kept at unit length, since world rotations are products of these and the inverse transforms
  // rely on them being pure rotations.
  localRotation_ = glm::normalize(r);
  MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  MarkDirty();
}

Vector3 Transform::Position() const { return World().position; }

Quaternion Transform::Rotation() const { return World().rotation; }

void Transform::GetPositionAndRotation(Vector3& position, Quaternion& rotation) const {
  const WorldPose world = World();
  position = world.position;
  rotation = world.rotation;
}

void Transform::GetPositionRotationAndScale(Vector3& position, Quaternion& rotation, Vector3& scale) const {
  const WorldPose world = World();
  position = world.position;
  rotation = world.rotation;
  scale = world.scale;
}

Vector3 Transform::LossyScale() const { return World().scale; }

namespace {
// Divides per axis and gives 0 where the divisor is 0, so a flattened axis yields no infinity or
// NaN: (6, 4, 5) by (2, 0, 1) is (3, 0, 5).
Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
  auto d = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

void Transform::SetPosition(const Vector3& p) {
  if (const SceneObject* parent = Owner().parent_) {
    localPosition_ = parent->transform_.InverseTransformPoint(p);
  } else {
    localPosition_ = p;
  }
  MarkDirty();
}

void Transform::SetRotation(const Quaternion& r) {
  if (const SceneObject* parent = Owner().parent_) {
    // World rotation is parent * local, so the parent's inverse goes on the left; quaternion
    // products do not commute.
    localRotation_ = glm::normalize(glm::inverse(parent->transform_.Rotation()) * r);
  } else {
    localRotation_ = glm::normalize(r);
  }
  MarkDirty();
}

// A watcher told by the first call may read the pose before the rotation is set. That read cleans
// the flag, so the second call tells it again.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
  SetPosition(p);
  SetRotation(r);
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  const WorldPose w = World();
  return w.position + w.rotation * (w.scale * local);
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  const WorldPose w = World();
  // Undoes TransformPoint in reverse order: translation, rotation, then scale. On an axis with
  // zero world scale the result is 0.
  return SafeDivide(glm::inverse(w.rotation) * (world - w.position), w.scale);
}

Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
  return glm::inverse(Rotation()) * world;
}

Matrix4 Transform::LocalToWorldMatrix() const {
  const WorldPose w = World();
  Matrix4 m = glm::mat4_cast(w.rotation);
  // The columns are the rotated axes, so scaling each one applies scale before rotation, as
  // TransformPoint does.
  m[0] *= w.scale.x;
  m[1] *= w.scale.y;
  m[2] *= w.scale.z;
  m[3] = Vector4(w.position, 1.0f);
  return m;
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
  const Vector3 dir = target - Position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (IsZero(dir)) return;
  SetRotation(LookRotation(dir, up));
}

Transform* Transform::Parent() const { return Owner().parent_ ? &Owner().parent_->transform_ : nullptr; }

size_t Transform::ChildCount() const { return Owner().children_.size(); }
Transform& Transform::Child(size_t index) const { return Owner().children_.at(index)->transform_; }

// For "Arm/Hand" the loop takes "Arm", then continues with "Hand" below it. The first live match
// wins at each level without backtracking, inactive objects are found too, and an empty path
// returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const SceneObject* at = &Owner();
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& child : at->children_) {
      if (!child->IsDestroyed() && child->name_ == part) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(&at->transform_);
}

int Transform::SiblingIndex() const {
  const SceneObject& o = Owner();
  // A detached root has no sibling list; its own children stand in, the search finds no match and
  // the result is 0.
  const auto& list = o.parent_ ? o.parent_->children_ : (o.scene_ ? o.scene_->roots_ : o.children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &o) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  SceneObject& o = Owner();
  if (!o.parent_ && !o.scene_) return;  // a detached template root has no siblings
  auto& list = o.parent_ ? o.parent_->children_ : o.scene_->roots_;
  const int from = SiblingIndex();
  const int last = static_cast<int>(list.size()) - 1;
  // A negative index or one past the end means the last place.
  const int to = index < 0 || index > last ? last : index;
  if (from == to) return;
  auto item = std::move(list[from]);
  list.erase(list.begin() + from);
  // The index counts places in the finished list, so the erase comes first: moving A to 2 in A B C
  // D leaves B C D, then gives B C A D.
  list.insert(list.begin() + to, std::move(item));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  SceneObject& o = Owner();
  SceneObject* newParent = parent ? &parent->Owner() : nullptr;
  if (newParent == o.parent_) return;
  // The walk starts at the new parent itself, so making an object its own parent is refused as
  // well.
  for (SceneObject* p = newParent; p; p = p->parent_) {
    if (p == &o) throw std::invalid_argument("SetParent: '" + o.name_.Str() + "' cannot become a child of its own descendant");
  }
  if (newParent && newParent->scene_ != o.scene_) {
    throw std::invalid_argument("SetParent: '" + o.name_.Str() + "' and its new parent '" + newParent->name_.Str() +
                                "' belong to different scenes");
  }
  // Read while the old parent is still linked; after the relink these would be derived from the
  // new one.
  const Vector3 worldPos = Position();
  const Quaternion worldRot = Rotation();
  const Vector3 worldScale = LossyScale();

  // Take the object out of its current list.
  SparsePoolVector<std::unique_ptr<SceneObject>>* from = nullptr;
  if (o.parent_) {
    from = &o.parent_->children_;
  } else if (o.scene_) {
    from = &o.scene_->roots_;
  }
  std::unique_ptr<SceneObject> self;
  if (from) {
    auto it = std::find_if(from->begin(), from->end(), [&](const auto& p) { return p.get() == &o; });
    // Ownership moves out before the erase, which then removes an empty pointer instead of
    // destroying the object.
    self = std::move(*it);
    from->erase(it);
  } else {
    // A detached root: the caller owns it through a unique_ptr we do not see; refuse.
    throw std::logic_error("SetParent: '" + o.name_.Str() + "' is a detached object; instantiate it instead");
  }

  o.parent_ = newParent;
  if (newParent) {
    newParent->AdoptChild(std::move(self));
  } else {
    o.scene_->roots_.push_back(std::move(self));
  }
  if (worldPositionStays) {
    if (newParent) {
      const Transform& p = newParent->transform_;
      // The local fields are written directly, not through the setters, so watchers are told once,
      // after the whole pose is in place. A world scale of 3 under a parent of scale 2 becomes 1.5
      // locally.
      localRotation_ = glm::normalize(glm::inverse(p.Rotation()) * worldRot);
      localScale_ = SafeDivide(worldScale, p.LossyScale());
      localPosition_ = p.InverseTransformPoint(worldPos);
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  SetDirty(false);  // force the walk so every descendant is marked
  MarkDirty();
  const bool wasActive = o.activeInHierarchy_;
  // A root counts as having an active parent. The runtime is told only when the effective state
  // differs, after the whole subtree is updated.
  o.RecomputeActive(newParent ? newParent->activeInHierarchy_ : true);
  if (wasActive != o.activeInHierarchy_)
    if (Runtime* rt = o.GetRuntime()) rt->OnActivationChanged(o);
}

// ---------------------------------------------------------------------------
// [SECTION] SceneObject
// ---------------------------------------------------------------------------

static_assert(alignof(SceneObject) <= detail::kPoolAlignment, "scene objects come from pools of eight-byte alignment");

SceneObject::SceneObject(Name name) : name_(name), tag_("Untagged"), transform_() {}

SceneObject::~SceneObject() {
  // Children first, then components; the runtime has already run their moments.
  children_.clear();
  // Without these explicit clears the members would go in reverse order of declaration, components
  // before children.
  components_.clear();
  triggerListeners_ = 0;
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer of '" + name_.Str() + "' must be 0..31");
  layer_ = static_cast<uint8_t>(layer);
}

Runtime* SceneObject::GetRuntime() const { return scene_ ? &scene_->GetRuntime() : nullptr; }

bool SceneObject::IsLive() const { return scene_ != nullptr; }

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  const bool was = activeInHierarchy_;
  // Under an inactive parent the new setting is stored but the effective state stays false, so the
  // runtime hears nothing.
  RecomputeActive(parent_ ? parent_->activeInHierarchy_ : true);
  if (was != activeInHierarchy_)
    if (Runtime* rt = GetRuntime()) rt->OnActivationChanged(*this);
}

void SceneObject::RecomputeActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  activeInHierarchy_ = now;
  // Children keep their own activeSelf_, so one switched off by itself stays off when its parent
  // comes back.
  for (auto& child : children_) child->RecomputeActive(now);
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component, const ComponentType& type) {
  Component& ref = *component;
  Attach(std::move(component), type);
  return ref;
}

void SceneObject::Attach(std::unique_ptr<Component> component, const ComponentType& type) {
  component->owner_ = this;
  component->SetType(type);
  components_.push_back(std::move(component));
  // Must follow the push_back: it takes the new component's position from the list's size.
  NoteComponentAdded(type);
  if (Runtime* rt = GetRuntime()) rt->OnComponentAttached(*components_.back());
}

// Bits stand for positions, so the mask is rebuilt when components move. With listeners at 0 and 3
// it is 9; after the component at 1 leaves, they sit at 0 and 2 and it is 5.
void SceneObject::NoteComponentsShifted() {
  triggerListeners_ = 0;
  for (size_t i = 0; i < components_.size() && i < kTriggerListenerBits; ++i)
    if (components_[i]->Type().hooks & kOnTriggerEnterBit) triggerListeners_ |= static_cast<uint16_t>(1u << i);
}

SceneObject& SceneObject::CreateChild(Name name) {
  auto child = std::make_unique<SceneObject>(name);
  child->scene_ = scene_;
  child->parent_ = this;
  // Born dirty, because this object may be dirty and a dirty object's descendants must be too.
  child->poseDirty_ = true;
  child->RecomputeActive(activeInHierarchy_);
  return AdoptChild(std::move(child));
}

SceneObject& SceneObject::AdoptChild(std::unique_ptr<SceneObject> child) {
  // Comes before the child is added, so reads from below find a cached pose here instead of
  // climbing to the root each time.
  transform_.KeepWorld();
  children_.push_back(std::move(child));
  return *children_.back();
}

void SceneObject::WatchTransform(Component& component) {
  if (component.owner_ != this) throw std::logic_error("WatchTransform: the component is not on '" + name_.Str() + "'");
  // The flag keeps a repeated request from being counted twice; watchers_ must equal the number of
  // flagged components, as MarkDirty skips its loop at zero.
  if (component.watchesTransform_) return;
  component.watchesTransform_ = true;
  ++watchers_;
}

void SceneObject::UnwatchTransform(Component& component) {
  if (component.owner_ != this || !component.watchesTransform_) return;
  component.watchesTransform_ = false;
  --watchers_;
}

}  // namespace platform
