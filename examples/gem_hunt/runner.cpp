/*
 * Moves a runner in three steps a frame: RunnerInput picks a direction, RunnerMove walks along it,
 * and RunnerBounds pulls the result back into a circle. The direction passes through the reference
 * that RunnerMove takes in OnStart, while the position passes through the shared transform. Bounds
 * must therefore come after Move, or a step over the edge would stay until the next frame.
 */
#include "runner.h"

#include "checks.h"
#include "core/entity_system/entity.h"
#include "core/observer.h"
#include "platform/runtime/runtime.h"
#include "round.h"

#include <algorithm>

namespace GemHunt {

SHEARBALL_COMPONENT(GemHunt::RunnerInput)
SHEARBALL_COMPONENT(GemHunt::RunnerMove)
SHEARBALL_COMPONENT(GemHunt::RunnerBounds)

using platform::Key;
using platform::Vector3;

void RunnerInput::OnEntityUpdate() {
  // Cleared first, so that RunnerMove stands still when no round runs or no gem is left.
  _direction = Vector3(0.0f);
  if (!Templates::Observer::Instance().IsGameLaunched()) return;
  const platform::InputState& keys = GetRuntime()->Input();
  // The camera looks along +z: +x is the right of the screen.
  const Vector3 steer{static_cast<float>(keys.KeyHeld(Key::Right)) - static_cast<float>(keys.KeyHeld(Key::Left)), 0.0f,
                      static_cast<float>(keys.KeyHeld(Key::Up)) - static_cast<float>(keys.KeyHeld(Key::Down))};
  // Opposite keys cancel out and leave the choice to the autopilot. Normalizing makes a diagonal
  // (1, 0, 1) about (0.71, 0, 0.71), no faster than a straight run.
  if (!platform::IsZero(steer)) {
    _direction = platform::Normalized(steer);
    return;
  }
  const Vector3 here = GetTransform().Position();
  if (const Gem* gem = Round::Instance().NearestGem(here)) {
    Vector3 to = gem->GetTransform().Position() - here;
    to.y = 0.0f;
    if (!platform::IsZero(to)) _direction = platform::Normalized(to);
  }
}

void RunnerMove::Boost(float factor, float seconds) {
  _boostFactor = factor;
  _boostLeft = seconds;
  ++_boostsTaken;
}

void RunnerMove::OnCreated() { _speed = InRange(*this, "_speed", _speed, 0.1f, 100.0f, 5.0f); }

// Siblings are found through the entity, once: every entity component is held by then.
void RunnerMove::OnStart() { _input = &GetEntity()->GetComponent<RunnerInput>(); }

void RunnerMove::OnEntityUpdate() {
  const float dt = GetRuntime()->Time().deltaTime;
  // Counted down before Speed() is read, so the frame in which the boost runs out is already
  // walked at normal speed.
  if (_boostLeft > 0.0f) _boostLeft = std::max(0.0f, _boostLeft - dt);
  platform::Transform& t = GetTransform();
  t.SetPosition(t.Position() + _input->Direction() * (Speed() * dt));
}

void RunnerMove::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);  // _priority, _customPriority
  v.Field("_speed", _speed);
}

void RunnerBounds::OnCreated() { _radius = InRange(*this, "_radius", _radius, 1.0f, 1000.0f, 12.0f); }

void RunnerBounds::OnEntityUpdate() {
  platform::Transform& t = GetTransform();
  Vector3 p = t.Position();
  const float r = glm::length(Vector3(p.x, 0.0f, p.z));
  if (r <= _radius) return;
  // Scaling x and z alike keeps the bearing: (9, 12) has r = 15, and radius 12 brings it to (7.2,
  // 9.6).
  p.x *= _radius / r;
  p.z *= _radius / r;
  t.SetPosition(p);
}

void RunnerBounds::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_radius", _radius);
}

}  // namespace GemHunt
