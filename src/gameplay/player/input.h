#pragma once
/// A player's input vector and the two sources that write it every frame: the on-screen
/// joystick for the human, a random wanderer for each rival.

#include "core/entity_system/entity_component.h"
#include "platform/math/math.h"

namespace platform::ui {
class Joystick;
}

namespace GameCore::Player {

/// The player's current input: a horizontal vector (x, 0, z), zero outside a match.
class InputData : public Templates::EntitySystem::EntityComponent {
 public:
  const platform::Vector3& Input() const { return _input; }
  /// Stores `value` while a match runs, the zero vector otherwise.
  void SetInput(const platform::Vector3& value);

 private:
  platform::Vector3 _input{0.0f};
};

/// The human's input from the on-screen joystick: (d.x, 0, d.y).
class InputJoystick : public Templates::EntitySystem::EntityComponent {
 public:
  void OnEntityUpdate() override { SetInputData(); }
  void SetInputData();
  void VisitFields(platform::FieldVisitor& v) override;

  void SetJoystick(platform::ui::Joystick* joystick);
  platform::ui::Joystick* Joystick() const;

 private:
  platform::Ref<platform::ui::Joystick> _joystick;
};

/// A rival's input: heads for a random direction drawn every 0.5 to 3 seconds, eased.
class inputAi : public Templates::EntitySystem::EntityComponent {
 public:
  void OnEntityUpdate() override;
  const platform::Vector3& Direction() const { return _direction; }
  const platform::Vector3& NewDirection() const { return _newDirection; }
  float TimeChangeDirection() const { return _timeChangeDirection; }
  float Timer() const { return _timer; }

 private:
  void CalculateNewDirection(float dt);
  bool TimerElapsed(float dt);
  void SetDirection(float dt);
  void SetInputData();

  platform::Vector3 _direction{0.0f, 0.0f, 0.0f};
  platform::Vector3 _newDirection{0.0f, 0.0f, 1.0f};
  float _timeChangeDirection = 1.0f;
  float _timer = 0.0f;
};

}  // namespace GameCore::Player
