#pragma once
/// The match camera: keeps the main camera turned towards its target, rolling with the
/// target's up axis. Runs while a scene is authored too (snapping onto the target there).

#include "core/entity_system/entity_component.h"
#include "platform/scene/scene_object.h"

namespace GameCore {

class TargetCam : public platform::Component {
 public:
  static constexpr bool kRunsInAuthoring = true;

  void SetActive(bool isActive) { _isActive = isActive; }
  bool IsActive() const { return _isActive; }
  void SetTarget(platform::SceneObject* target) { _target = target; }

  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

  platform::Ref<platform::SceneObject> _target;
  float _speed = 6.0f;

 private:
  bool _isActive = true;
  bool reportedNoTarget_ = false;  // said once per camera
};

/// Holds a pivot, a speed and a centre; its per-frame work only checks that the centre is set.
class RotateCamera : public Templates::EntitySystem::EntityComponent {
 public:
  void OnEntityUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

  platform::Ref<platform::SceneObject> _pivot;
  float _speed = 6.0f;
  platform::Ref<platform::SceneObject> _center;
};

}  // namespace GameCore
