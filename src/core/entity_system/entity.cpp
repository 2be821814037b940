#include "core/entity_system/entity.h"

#include <algorithm>
#include <stdexcept>

namespace Templates::EntitySystem {

SHEARBALL_COMPONENT(Templates::EntitySystem::Entity)

void EntityComponent::OnEntityUpdate() { SetHasEntityUpdate(false); }

Entity* EntityComponent::GetEntity() const { return _entity.Get(); }

Entity& EntityComponent::RequireEntity() const {
  if (Entity* e = _entity.Get()) return *e;
  throw std::logic_error(Type().name + " on '" + GetSceneObject().GetName().Str() +
                         "' belongs to no entity: its object needs a Templates.EntitySystem.Entity, or an entity must "
                         "list it in _components");
}
void EntityComponent::SetEntity(Entity* entity) { _entity = entity; }

void EntityComponent::VisitFields(platform::FieldVisitor& v) {
  v.Field("_priority", _priority);
  v.Field("_customPriority", _customPriority);
}

void Entity::AddComponent(EntityComponent* component) {
  if (!component || component->IsDestroyed()) {
    throw std::invalid_argument("Value cannot be null. (Parameter 'component') on entity '" +
                                GetSceneObject().GetName().Str() + "'");
  }
  for (const Held& h : _componentsSorted)
    if (h.component.Get() == component) {
      component->_entity = this;
      return;
    }
  // A type without per-frame work is never called (its default would only say so).
  if ((component->Type().traits & EntityComponent::kHasEntityUpdate) == 0) component->SetHasEntityUpdate(false);
  const int32_t priority = component->Priority();
  // After every held component of the same priority: equal priorities keep adding order.
  auto at = std::upper_bound(_componentsSorted.begin(), _componentsSorted.end(), priority,
                             [](int32_t p, const Held& h) { return p < h.priority; });
  _componentsSorted.insert(at, Held{platform::Ref<EntityComponent>(component), priority});
  component->_entity = this;
  NoteChangedDuringWalk();
  // A component with per-frame work may have joined an entity that had dropped out.
  if (component->HasEntityUpdate()) SetFrameHookEnabled(platform::FrameHook::Update, true);
}

bool Entity::RemoveHeld(EntityComponent* component) {
  auto it = std::find_if(_componentsSorted.begin(), _componentsSorted.end(),
                         [&](const Held& h) { return h.component.Get() == component && component; });
  if (it == _componentsSorted.end()) return false;
  _componentsSorted.erase(it);
  NoteChangedDuringWalk();
  return true;
}

std::vector<EntityComponent*> Entity::Components() const {
  std::vector<EntityComponent*> out;
  for (const Held& h : _componentsSorted)
    if (EntityComponent* c = h.component.Get()) out.push_back(c);
  return out;
}

void Entity::ThrowMissing(const std::string& typeName) const {
  throw std::logic_error("Sequence contains no matching element: entity '" + GetSceneObject().GetName().Str() +
                         "' holds no " + typeName);
}

namespace {
EntityComponent* EntityComponentAt(const platform::SceneObject& o, size_t i) {
  platform::Component& c = o.ComponentAt(i);
  return c.IsDestroyed() ? nullptr : platform::ComponentAs<EntityComponent>(&c);
}

// How many the set of an entity on `o` with `editorCount` listed components can hold.
size_t SetRoom(const platform::SceneObject& o, size_t editorCount) {
  size_t count = editorCount;
  for (size_t i = 0; i < o.ComponentCount(); ++i) count += EntityComponentAt(o, i) != nullptr;
  return count;
}
}  // namespace

Entity::Entity(const Entity& other) : Component(other), _components(other._components) {
  // The set's room is taken now, beside the blocks of the rest of the copy, rather than
  // when the copy is created: a level copies its units one after another and creates
  // them afterwards, and blocks of one size taken in the two passes come back mixed when
  // the level goes, so that after a few levels a unit's blocks lie far apart.
  if (other.IsAttached()) _componentsSorted.reserve(SetRoom(other.GetSceneObject(), other._components.size()));
}

void Entity::OnCreated() {
  // The editor list first, then the entity components on this object, in their order.
  // One allocation: every hair unit is an entity, and a level makes them by the 100,000.
  const platform::SceneObject& o = GetSceneObject();
  auto onObject = [&](size_t i) { return EntityComponentAt(o, i); };
  _componentsSorted.reserve(SetRoom(o, _components.size()));
  for (const auto& ref : _components) AddComponent(ref.Get());
  for (size_t i = 0; i < o.ComponentCount(); ++i)
    if (EntityComponent* c = onObject(i)) AddComponent(c);
  // An entity none of whose components has per-frame work never joins the frame list
  // (a level makes 200,000 such entities); adding one that has work brings it in.
  bool anyWork = false;
  for (const Held& h : _componentsSorted)
    if (EntityComponent* c = h.component.Get()) anyWork |= c->HasEntityUpdate();
  if (!anyWork) SetFrameHookEnabled(platform::FrameHook::Update, false);
}

namespace {
// An entity's pass running on this thread, innermost first (a component's update may run
// another entity's pass). A change of the entity's set during its pass marks it.
struct Walk {
  const Entity* entity;
  bool changed;
  Walk* outer;
};
thread_local Walk* tWalks = nullptr;
}  // namespace

void Entity::NoteChangedDuringWalk() const {
  for (Walk* w = tWalks; w; w = w->outer)
    if (w->entity == this) w->changed = true;
}

void Entity::ThrowChangedDuringWalk() const {
  throw std::logic_error("Collection was modified; enumeration operation may not execute. (entity '" +
                         GetSceneObject().GetName().Str() + "')");
}

void Entity::OnUpdate() {
  Walk walk{this, false, tWalks};
  tWalks = &walk;
  // Ends the pass however it ends (a component's exception, a changed set, the end).
  struct EndWalk {
    Walk& walk;
    ~EndWalk() { tWalks = walk.outer; }
  } endWalk{walk};
  bool anyWork = false;
  for (size_t i = 0; i < _componentsSorted.size(); ++i) {
    EntityComponent* c = _componentsSorted[i].component.Get();
    if (!c) continue;  // destroyed elsewhere: absent
    if (!c->HasEntityUpdate()) continue;
    c->OnEntityUpdate();  // an exception ends this pass; the next frame starts from the beginning
    if (walk.changed) ThrowChangedDuringWalk();
    anyWork |= c->HasEntityUpdate();
  }
  // An entity whose components have no per-frame work costs nothing per frame.
  if (!anyWork) SetFrameHookEnabled(platform::FrameHook::Update, false);
}

void Entity::VisitFields(platform::FieldVisitor& v) { platform::VisitList(v, "_components", _components); }

}  // namespace Templates::EntitySystem
