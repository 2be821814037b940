/*
 * Runs the start flight as a chain of one-shot callbacks: OnStart schedules Fly, Fly starts the
 * tween, the tween's completion calls OnLanded, and that schedules End. OnCreated has to run
 * first, because it stores the camera and the position Fly jumps back to. Without a camera the
 * chain keeps its length, with a plain delay in place of the tween.
 */
#include "level_flow/start_camera_animation.h"

#include "core/delay_handler.h"
#include "platform/graphics/camera.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"

namespace Templates::LevelManagement {

SHEARBALL_COMPONENT(Templates::LevelManagement::StartCameraAnimation)

void StartCameraAnimation::OnCreated() {
  platform::Camera* camera = platform::Camera::Main();
  if (!camera) {
    platform::log::Error(
        "Templates.LevelManagement.StartCameraAnimation on '{}': the scene has no main camera (an active Camera on "
        "an object tagged \"MainCamera\"); the level starts without the camera flight",
        GetSceneObject().GetName().View());
    return;
  }
  // Stored before the TargetCam check, so a camera without one still makes the flight.
  _camera = &camera->GetSceneObject();
  _cam = camera->GetComponent<GameCore::TargetCam>();
  if (!_cam) {
    platform::log::Error(
        "Templates.LevelManagement.StartCameraAnimation on '{}': the main camera '{}' has no GameCore.TargetCam; "
        "the camera flies without turning to its target",
        GetSceneObject().GetName().View(), _camera->GetName().View());
  }
  platform::Transform& cam = _camera->GetTransform();
  // Must be read before the camera is moved below; otherwise the jump would start and end at the
  // viewpoint.
  _startCameraPosition = cam.Position();
  // The old rotation is not kept: the jump restores the position only, and turning back is left to
  // the follow camera.
  cam.SetPositionAndRotation(GetTransform().Position(), GetTransform().Rotation());
  if (GameCore::TargetCam* follow = _cam.Get()) follow->SetActive(false);
}

void StartCameraAnimation::OnStart() {
  DelayHandler::Instance().DelayedCallRoutine(_startDelay, platform::Delegate<>::Bind<&StartCameraAnimation::Fly>(this));
}

void StartCameraAnimation::Fly() {
  platform::SceneObject* camera = _camera.Get();
  // Null when OnCreated found no camera, and also when the camera was destroyed during the start
  // delay.
  if (!camera) {
    // No camera to move: keep the timeline so that the prompt still comes.
    DelayHandler::Instance().DelayedCallRoutine(_durationAnimation,
                                                platform::Delegate<>::Bind<&StartCameraAnimation::OnLanded>(this));
    return;
  }
  platform::Tween::Jump(camera->GetTransform(), _startCameraPosition, _jumpPower, 1, _durationAnimation)
      .OnComplete(platform::Delegate<>::Bind<&StartCameraAnimation::OnLanded>(this));
  // The follow camera turns the camera towards its target during the flight already.
  if (GameCore::TargetCam* follow = _cam.Get()) follow->SetActive(true);
}

void StartCameraAnimation::OnLanded() {
  DelayHandler::Instance().DelayedCallRoutine(kEndPause, platform::Delegate<>::Bind<&StartCameraAnimation::End>(this));
}

void StartCameraAnimation::End() {
  // Set before the handlers run, so one that asks IsEnded() already gets true.
  _isEnded = true;
  EndAction.Invoke();
}

void StartCameraAnimation::VisitFields(platform::FieldVisitor& v) {
  v.Field("_startDelay", _startDelay, platform::Range{0.0f, 60.0f});
  v.Field("_durationAnimation", _durationAnimation, platform::Range{0.0f, 60.0f});
  v.Field("_jumpPower", _jumpPower, platform::Range{-1000.0f, 1000.0f});
}

}  // namespace Templates::LevelManagement
