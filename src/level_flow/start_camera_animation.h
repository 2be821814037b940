#pragma once
/// The start camera flight: shows the level from a placed viewpoint (this component's
/// object: its position and rotation), then jumps the main camera into its playing position.
///
/// Timeline, in scaled game time from the scene's first frame, with the defaults:
///   created   the main camera is taken to the viewpoint and its follow camera stops turning;
///             the camera's position before that is kept as the playing position
///   1.5 s     the flight starts: one jump of `_jumpPower` along an arc back to the playing
///             position, `_durationAnimation` long, the tween's default easing (out-quad);
///             the follow camera turns towards its target again during the flight
///   2.5 s     landed; a pause of 0.1 s
///   2.6 s     `IsEnded()` becomes true and `EndAction` runs once
/// Time scale 0 holds every stage. The flight never restarts within a scene.
///
/// A scene without a main camera (or whose main camera has no `GameCore.TargetCam`) is
/// reported once in the log; the stages still run on time, so the level can start.

#include "core/singleton.h"
#include "gameplay/match/cameras.h"
#include "platform/events/event.h"

namespace Templates::LevelManagement {

class StartCameraAnimation : public Singleton<StartCameraAnimation> {
 public:
  static constexpr float kEndPause = 0.1f;

  // Editor-set.
  float _startDelay = 1.5f;         ///< seconds before the flight
  float _durationAnimation = 1.0f;  ///< seconds of flight
  float _jumpPower = 10.0f;         ///< height of the arc, world units

  /// Run once when the flight and its pause are over. The tap prompt replaces its handlers
  /// (`Set`) with its own.
  platform::Event<> EndAction;

  bool IsEnded() const { return _isEnded; }

  void OnCreated() override;
  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void Fly();
  void OnLanded();
  void End();

  platform::Vector3 _startCameraPosition{0.0f};
  platform::Ref<GameCore::TargetCam> _cam;
  platform::Ref<platform::SceneObject> _camera;
  bool _isEnded = false;
};

}  // namespace Templates::LevelManagement
