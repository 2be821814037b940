/*
 * Turns a camera towards a target object by rotation alone and never moves it. Each update works
 * out the look rotation afresh from both positions, so a moving target or camera needs no extra
 * state. RotateCamera changes nothing and just exposes its fields.
 */
#include "gameplay/match/cameras.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

namespace GameCore {

SHEARBALL_COMPONENT(GameCore::TargetCam)
SHEARBALL_COMPONENT(GameCore::RotateCamera)

void TargetCam::OnUpdate() {
  if (!_isActive) return;
  platform::SceneObject* target = _target.Get();
  if (!target) {
    if (!reportedNoTarget_) {
      reportedNoTarget_ = true;
      platform::log::Error("GameCore.TargetCam on '{}': the field '_target' names no object (or it is gone); the "
                           "camera does not turn",
                           GetSceneObject().GetName().View());
    }
    return;
  }
  platform::Transform& cam = GetTransform();
  const platform::Transform& t = target->GetTransform();
  const platform::Quaternion look = platform::LookRotation(t.Position() - cam.Position(), t.Up());
  if (GetRuntime()->IsPlaying()) {
    // The step is a share of the remaining turn: at speed 6 and a 1/60 s frame it is 0.1, so the
    // camera eases in instead of jumping.
    cam.SetRotation(platform::Nlerp(cam.Rotation(), look, _speed * GetRuntime()->Time().deltaTime));
  } else {
    cam.SetRotation(look);
  }
}

// _isActive is not visited, so a camera starts active and changes only through SetActive.
void TargetCam::VisitFields(platform::FieldVisitor& v) {
  v.Field("_target", _target);
  v.Field("_speed", _speed, platform::Range{0.0f, 1000.0f});
}

void RotateCamera::OnEntityUpdate() {
  // Deliberately inert: the component only keeps its fields for the scene.
  [[maybe_unused]] const bool hasCenter = _center.IsValid();
}

void RotateCamera::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_pivot", _pivot);
  v.Field("_speed", _speed, platform::Range{0.0f, 1000.0f});
  v.Field("_center", _center);
}

}  // namespace GameCore
