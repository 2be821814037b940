#pragma once
/// An entity: a scene component that owns a set of entity components and calls each of
/// them once per frame in ascending priority; components of equal priority run in the
/// order they were added. Components find their siblings through `GetComponent<T>()`.

#include "core/entity_system/entity_component.h"
#include "platform/scene/scene_object.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Templates::EntitySystem {

class Entity final : public platform::Component {
 public:
  Entity() = default;
  /// A copy has the editor list (its references remapped like any field) and holds
  /// nothing until it is created: a copy of a live entity runs its own components, not
  /// the original's.
  Entity(const Entity& other);

  /// Adds `component` (nothing happens to the set when it is already held) and makes
  /// this entity its owner. Throws `std::invalid_argument` for a missing or destroyed
  /// component; the set and the component are then unchanged.
  void AddComponent(EntityComponent* component);

  /// The first held component, in update order, that is a T or derives from T.
  /// Throws `std::logic_error` when none is held.
  template <class T>
  T& GetComponent() const {
    for (const Held& h : _componentsSorted)
      if (EntityComponent* c = h.component.Get())
        if (T* t = platform::ComponentAs<T>(c)) return *t;
    ThrowMissing(platform::DottedTypeName(typeid(T)));
  }

  /// Removes `component`; true when it was held. Its owner is left unchanged.
  template <class T>
  bool RemoveComponent(T* component) {
    return RemoveHeld(static_cast<EntityComponent*>(component));
  }

  /// The held components in update order (live ones).
  std::vector<EntityComponent*> Components() const;
  size_t ComponentCount() const { return _componentsSorted.size(); }

  /// Editor-set list of further components (they may sit on other objects).
  platform::PoolVector<platform::Ref<EntityComponent>>& EditorComponents() { return _components; }

  void OnCreated() override;
  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  // The priority is read from the component when it is added (changing a held
  // component's priority is not supported) and kept beside the reference: a held
  // component destroyed elsewhere still sorts where it was added, so the order of the
  // set never depends on which of its members are alive.
  struct Held {
    platform::Ref<EntityComponent> component;
    int32_t priority;
  };
  bool RemoveHeld(EntityComponent* component);
  [[noreturn]] void ThrowMissing(const std::string& typeName) const;
  // Tells the passes of this entity that are running that the set changed.
  void NoteChangedDuringWalk() const;
  [[noreturn]] void ThrowChangedDuringWalk() const;

  // Which passes are running is kept per thread, not here (see entity.cpp): an entity
  // is then the two lists alone, and a level makes 200,000 of them.
  platform::PoolVector<platform::Ref<EntityComponent>> _components;
  platform::PoolVector<Held> _componentsSorted;
};

}  // namespace Templates::EntitySystem
