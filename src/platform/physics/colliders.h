#pragma once
/// Collider components: the scene's view of physics bodies.
///
/// A live collider owns one body in its scene's physics world; layer and tag come from
/// its object. A collider is static (filed once in the hash grid, never looked at per
/// step) until its object moves during two different physics steps, or from the start
/// when `moving` is set (blades). Only moved colliders are synced before a step or a ray.

#include "platform/math/math.h"
#include "platform/physics/body.h"
#include "platform/scene/scene_object.h"

#include <string>

namespace platform {

class PhysicsService;

class Collider : public Component {
 public:
  /// Ray casts work while a scene is authored (the hair placement tools snap with them).
  static constexpr bool kRunsInAuthoring = true;

  /// A trigger reports contacts instead of blocking (all colliders of this game are triggers
  /// or ray targets; nothing is simulated).
  bool isTrigger = false;
  /// Moves every step (a blade): tested against the grid each step from the start.
  bool moving = false;

 private:
  // Here, not below: they fill the bytes before `center` (a level holds 200,000 colliders).
  bool movingBody_ : 1 = false;
  bool dirty_ : 1 = false;
  uint8_t movedSteps_ = 0;  // steps it moved in, up to the count that makes it a moving body

 public:
  /// Offset of the shape from the object's origin, in its local frame.
  Vector3 center{0.0f};

  /// The body in the physics world; null while the collider is not live.
  physics::BodyId Body() const { return body_; }
  bool IsMovingBody() const { return movingBody_; }

  void OnEnabled() override;
  void OnDisabled() override;
  void OnTransformChanged() override;
  void VisitFields(FieldVisitor& v) override;

  /// The shape in the object's frame (before the object's scale).
  virtual physics::Shape MakeShape() const = 0;

 protected:
  Collider() = default;
  Collider(const Collider& other);

 private:
  friend class PhysicsService;
  physics::BodyId body_;
  uint32_t lastMovedStep_ = 0;  // physics step count, low bits (only compared for equality)
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  physics::Shape MakeShape() const override { return physics::SphereShape{radius, center}; }
  void VisitFields(FieldVisitor& v) override;
};

class BoxCollider : public Collider {
 public:
  Vector3 size{1.0f};
  physics::Shape MakeShape() const override { return physics::BoxShape{size * 0.5f, center}; }
  void VisitFields(FieldVisitor& v) override;
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  /// 0 = x, 1 = y, 2 = z.
  int32_t direction = 1;
  physics::Shape MakeShape() const override;
  void VisitFields(FieldVisitor& v) override;
};

/// A triangle mesh for ray casts: the mesh named by `mesh` in the runtime's mesh
/// library, else the mesh of the object's `MeshFilter`.
class MeshCollider : public Collider {
 public:
  std::string mesh;
  physics::Shape MakeShape() const override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace platform
