#pragma once
/// Surface movement: players crawl over the outside of the match surface along their
/// input, their bodies follow the surface normal and their models turn towards the input.
/// Each acts only while a match runs.

#include "core/entity_system/entity_component.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"

namespace GameCore::Player {

/// Finds the surface point under a position with one short ray cast, and remembers the
/// surface normal found there.
class PlayerSurfacePositioning : public Templates::EntitySystem::EntityComponent {
 public:
  /// The surface point under `globalPosPlayer` (one unit above it to four below, ground
  /// layer only); the position unchanged when the ray finds nothing. Updates the normal.
  platform::Vector3 CalculateGlobalPosition(const platform::Vector3& globalPosPlayer);
  const platform::Vector3& GetNormal() const { return _normal; }

  void VisitFields(platform::FieldVisitor& v) override;
  void SetCenterGround(platform::SceneObject* center) { _centerGround = center; }

 private:
  platform::Ref<platform::SceneObject> _centerGround;
  platform::Vector3 _normal{0.0f};
};

/// Turns the input into a step of fixed length along the surface.
class PlayerMove : public Templates::EntitySystem::EntityComponent {
 public:
  void OnEntityUpdate() override;
  /// One step of `_speed` × frame time towards the surface point ahead; nothing for a zero input.
  void Move(const platform::Vector3& input);
  const platform::Vector3& GetDirection() const { return _direction; }

  void VisitFields(platform::FieldVisitor& v) override;
  void Set(platform::SceneObject* movementTransform, platform::SceneObject* rotateInputPivot, float speed) {
    _movementTransform = movementTransform;
    _rotateInputPivot = rotateInputPivot;
    _speed = speed;
  }

 private:
  platform::Ref<platform::SceneObject> _movementTransform;
  platform::Ref<platform::SceneObject> _rotateInputPivot;
  float _speed = 4.0f;
  platform::Vector3 _direction{0.0f};
};

/// Turns the body so that its up axis follows the surface normal while keeping its heading.
class PlayerSurfaceRotation : public Templates::EntitySystem::EntityComponent {
 public:
  void OnEntityUpdate() override;
  /// The body's current forward laid into the plane of the surface with normal `normal`.
  platform::Vector3 CalculateDirection(const platform::Vector3& normal) const;
  void Rotate(const platform::Vector3& normal, const platform::Vector3& direction);

  void VisitFields(platform::FieldVisitor& v) override;
  void Set(platform::SceneObject* rotateTransform, float speedRotate) {
    _rotateTarnsform = rotateTransform;
    _speedRotate = speedRotate;
  }

 private:
  platform::Ref<platform::SceneObject> _rotateTarnsform;
  float _speedRotate = 4.0f;
};

/// Turns the player's model towards the input direction.
class PlayerRotate : public Templates::EntitySystem::EntityComponent {
 public:
  void OnEntityUpdate() override;
  void Rotate(const platform::Vector3& input);

  void VisitFields(platform::FieldVisitor& v) override;
  void Set(platform::SceneObject* rotateTransform, float speedRotate) {
    _rotateTransform = rotateTransform;
    _speedRotate = speedRotate;
  }

 private:
  platform::Ref<platform::SceneObject> _rotateTransform;
  float _speedRotate = 4.0f;
};

}  // namespace GameCore::Player
