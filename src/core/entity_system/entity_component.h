#pragma once
/// Entity components: per-entity behaviour that its `Entity` calls once per frame, in
/// ascending order of priority (`High` 0 first, `Low` 500 last, `Custom` any integer).

#include "platform/scene/component.h"

#include <cstdint>
#include <type_traits>

namespace Templates::EntitySystem {

class Entity;

enum class UpdatePriorityEnum : int32_t {
  High = 0,
  Medium = 250,
  Low = 500,
  Custom = -1,
};

/// Names files may use for the values (`"_priority": "Custom"`).
inline std::span<const platform::EnumName> EnumNamesOf(UpdatePriorityEnum) {
  using E = UpdatePriorityEnum;
  static constexpr platform::EnumName kNames[] = {{"High", E::High}, {"Medium", E::Medium}, {"Low", E::Low},
                                                  {"Custom", E::Custom}};
  return kNames;
}

class EntityComponent : public platform::Component {
 public:
  /// The effective priority: `_customPriority` for `Custom`, else the value of `_priority`.
  int32_t Priority() const {
    return _priority == UpdatePriorityEnum::Custom ? _customPriority : static_cast<int32_t>(_priority);
  }
  /// The owning entity; null until an entity adds this component.
  Entity* GetEntity() const;
  /// The owning entity; throws `std::logic_error` naming the component and its object when
  /// no entity holds it (content that forgot the Entity component).
  Entity& RequireEntity() const;
  void SetEntity(Entity* entity);

  /// Per-frame work, called by the owning entity. A component that keeps this default
  /// has no per-frame work and is never called: its entity knows from its type.
  virtual void OnEntityUpdate();

  /// Bit 0 of the registered type's traits: T declares its own OnEntityUpdate.
  template <class T>
  static constexpr uint8_t TypeTraitBits() {
    // One that T hides from outside counts as its own.
    if constexpr (requires { &T::OnEntityUpdate; }) {
      return std::is_same_v<decltype(&T::OnEntityUpdate), void (EntityComponent::*)()> ? 0 : kHasEntityUpdate;
    } else {
      return kHasEntityUpdate;
    }
  }
  static constexpr uint8_t kHasEntityUpdate = 1;

  void VisitFields(platform::FieldVisitor& v) override;

  /// Editor-set priority (read when the entity adds the component).
  void SetPriority(UpdatePriorityEnum priority, int32_t customPriority = 0) {
    _priority = priority;
    _customPriority = customPriority;
  }

 protected:
  EntityComponent() { SetOwnFlag(true); }
  EntityComponent(const EntityComponent&) = default;

  platform::Ref<Entity> _entity;
  UpdatePriorityEnum _priority = UpdatePriorityEnum::Medium;
  int32_t _customPriority = 0;

 private:
  friend class Entity;
  // Whether the entity still calls OnEntityUpdate (kept in the header's own bit).
  bool HasEntityUpdate() const { return OwnFlag(); }
  void SetHasEntityUpdate(bool on) { SetOwnFlag(on); }
};

}  // namespace Templates::EntitySystem
