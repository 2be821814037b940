#pragma once
/// A cuttable hair unit: an entity with `HairData` (standing or cut, and whom to tell),
/// `HairTrigger` (notices a passing blade) and `HairSlice` (hides the strands, plays the
/// cut effect, credits the blade's owner). A unit is cut once, by the first blade.

#include "core/entity_system/entity_component.h"
#include "platform/events/event.h"
#include "platform/graphics/renderer.h"
#include "platform/scene/scene_object.h"

#include <vector>

namespace GameCore::Hairs {

class HairData : public Templates::EntitySystem::EntityComponent {
  // First: it fills the tail of the base (a level holds 200,000 of these).
  bool _isActive = true;

 public:
  bool IsActive() const { return _isActive; }
  /// Raised once, with the blade's object, when the unit is cut.
  platform::Event<platform::SceneObject*> OnSliceAction;

  void OnStart() override;

 private:
  void Deactivate(platform::SceneObject*) { _isActive = false; }
};

class HairTrigger : public Templates::EntitySystem::EntityComponent {
 public:
  void OnStart() override;
  void OnTriggerEnter(platform::Collider& other) override;

 private:
  platform::Ref<HairData> _hairData;
};

class HairSlice : public Templates::EntitySystem::EntityComponent {
 public:
  void OnStart() override;
  /// Hides the strands and plays the cut effect turned like the blade.
  void SetSlice(platform::SceneObject* blade);
  /// Credits `_countScore` to the blade's `PlayerScore`, if it has one.
  void AddScore(platform::SceneObject* blade);
  void VisitFields(platform::FieldVisitor& v) override;

  int32_t _countScore = 1;  // first: it fills the tail of the base
  platform::PoolVector<platform::Ref<platform::SceneObject>> _hairs;
  platform::Ref<platform::ParticleSystem> _sliceEffect;
};

}  // namespace GameCore::Hairs
