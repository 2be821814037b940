#pragma once
/// Collider shapes in the body's own frame, and the pose that places them in the world.
///
/// Lengths are world units before the pose's scale is applied. A primitive may be offset
/// from the body's origin by `center` (also scaled and turned with the body).
/// Scale acts the way collider components expect:
/// - sphere: radius × the largest absolute scale component;
/// - box: each half extent × the absolute scale on its axis;
/// - capsule: height × the absolute scale on its axis, radius × the larger absolute scale
///   of the two other axes;
/// - mesh: vertex positions × scale; every component must be positive (a mirrored mesh
///   would turn its triangles inside out).

#include "platform/math/math.h"

#include <cstdint>
#include <memory>
#include <variant>

namespace platform::physics {

class MeshShape;

/// Position, rotation (unit quaternion; normalised on use) and per-axis scale.
struct Pose {
  Vector3 position{0.0f};
  Quaternion rotation = IdentityRotation();
  Vector3 scale{1.0f};
};

struct SphereShape {
  float radius = 0.5f;
  Vector3 center{0.0f};
};

/// Oriented box, turned with the body.
struct BoxShape {
  Vector3 halfExtents{0.5f};
  Vector3 center{0.0f};
};

enum class Axis : uint8_t { X, Y, Z };

/// A segment swept by a sphere. `height` is the full length from cap tip to cap tip along
/// `axis`; when it is below 2 × radius the capsule is a sphere.
struct CapsuleShape {
  float radius = 0.5f;
  float height = 2.0f;
  Axis axis = Axis::Y;
  Vector3 center{0.0f};
};

/// A triangle mesh built once (see mesh_shape.h) and shared by every body that uses it.
using MeshShapeRef = std::shared_ptr<const MeshShape>;

using Shape = std::variant<SphereShape, BoxShape, CapsuleShape, MeshShapeRef>;

}  // namespace platform::physics
