/*
 * Gates the input of players by the match state and steers rivals at random. A rival draws a
 * direction now and then, eases its current one towards it and stores the result in the entity's
 * InputData, which turns it into zero unless a match runs.
 */
#include "gameplay/player/input.h"

#include "core/entity_system/entity.h"
#include "core/observer.h"

namespace GameCore::Player {

SHEARBALL_COMPONENT(GameCore::Player::InputData)
SHEARBALL_COMPONENT(GameCore::Player::inputAi)

void InputData::SetInput(const platform::Vector3& value) {
  // Without a hub (the match scene says so when it starts) nothing moves, quietly each frame.
  _input = Templates::Observer::Exists() && Templates::Observer::Instance().IsGameLaunched() ? value : platform::vec::Zero;
}

void inputAi::OnEntityUpdate() {
  const float dt = GetRuntime()->Time().deltaTime;
  // Drawn first, so that this frame's easing already heads for a new direction.
  CalculateNewDirection(dt);
  SetDirection(dt);
  SetInputData();
}

bool inputAi::TimerElapsed(float dt) {
  _timer += dt;
  if (_timer < _timeChangeDirection) return false;
  _timeChangeDirection = GetRuntime()->GetRandom().Range(0.5f, 3.0f);
  _timer = 0.0f;  // the excess time is dropped
  return true;
}

void inputAi::CalculateNewDirection(float dt) {
  if (!TimerElapsed(dt)) return;
  const platform::Vector2 c = GetRuntime()->GetRandom().InsideUnitCircle();
  // The disc's second axis becomes z, which keeps the input horizontal.
  _newDirection = {c.x, 0.0f, c.y};
}

void inputAi::SetDirection(float dt) {
  // At 0.02 s this covers 0.08 of the gap; from 0.25 s on it is 1 and the direction arrives.
  const float t = platform::Clamp01(dt * 4.0f);
  _direction = _direction + (_newDirection - _direction) * t;
}

void inputAi::SetInputData() { GetEntity()->GetComponent<InputData>().SetInput(_direction); }

}  // namespace GameCore::Player
