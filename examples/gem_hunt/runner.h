#pragma once
/// The runner: an entity that crosses the meadow. Its entity components run every frame
/// in the order of their priorities, set in the scene file:
///   RunnerInput   High (0)      chooses where to go
///   RunnerMove    Medium (250)  walks there, faster while a boost lasts
///   RunnerBounds  Custom (300)  keeps the runner on the meadow after it moved
/// The runner's collider sits on a child object ("Body"), so triggers that it touches find
/// these components with `GetComponentInParent`.

#include "core/entity_system/entity_component.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"

namespace GemHunt {

/// Where the runner wants to go: along the arrow keys while one is held (window runs),
/// otherwise towards the nearest gem still lying (the autopilot). Zero outside a round.
class RunnerInput : public Templates::EntitySystem::EntityComponent {
 public:
  void OnEntityUpdate() override;
  /// A direction on the ground (y = 0) of length 1, or zero.
  const platform::Vector3& Direction() const { return _direction; }

 private:
  platform::Vector3 _direction{0.0f};
};

/// Walks the runner's object along its input, `_speed` units a second of game time.
class RunnerMove : public Templates::EntitySystem::EntityComponent {
 public:
  /// Multiplies the speed by `factor` for `seconds` of game time; a boost taken while
  /// another lasts replaces it.
  void Boost(float factor, float seconds);
  /// The speed now, boost included.
  float Speed() const { return _boostLeft > 0.0f ? _speed * _boostFactor : _speed; }
  bool IsBoosted() const { return _boostLeft > 0.0f; }
  int32_t BoostsTaken() const { return _boostsTaken; }

  void OnCreated() override;
  void OnStart() override;
  void OnEntityUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

  float _speed = 5.0f;  ///< editor-set: units per second

 private:
  float _boostFactor = 1.0f;
  float _boostLeft = 0.0f;
  int32_t _boostsTaken = 0;
  platform::Ref<RunnerInput> _input;
};

/// Keeps the runner within `_radius` of the meadow's centre (the world origin).
class RunnerBounds : public Templates::EntitySystem::EntityComponent {
 public:
  void OnCreated() override;
  void OnEntityUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  float _radius = 12.0f;  // editor-set
};

}  // namespace GemHunt
