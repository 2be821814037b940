#pragma once
/// World-space primitive volumes and the exact tests between them.
///
/// These are the textbook tests the world runs on candidate pairs; they are public so the
/// lead's tools and the tests can use the same arithmetic. Overlap is inclusive: volumes
/// that touch (distance exactly zero) overlap. A ray that starts inside a volume does not
/// hit it, the same rule the mesh ray casts follow (back faces are not hit).

#include "platform/math/math.h"
#include "platform/physics/shapes.h"

#include <cmath>
#include <optional>
#include <utility>
#include <variant>

namespace platform::physics {

struct SphereVolume {
  Vector3 center{0.0f};
  float radius = 0.0f;
};

/// The points within `radius` of the segment center − halfSegment .. center + halfSegment.
struct CapsuleVolume {
  Vector3 center{0.0f};
  Vector3 halfSegment{0.0f};
  float radius = 0.0f;

  Vector3 A() const { return center - halfSegment; }
  Vector3 B() const { return center + halfSegment; }
};

/// Oriented box: `rotation` turns the box's local axes into world axes.
struct BoxVolume {
  Vector3 center{0.0f};
  Quaternion rotation = IdentityRotation();
  Vector3 halfExtents{0.0f};
};

using Volume = std::variant<SphereVolume, CapsuleVolume, BoxVolume>;

/// Axis-aligned bounds, inclusive on both ends.
struct Aabb {
  Vector3 min{0.0f};
  Vector3 max{0.0f};

  bool Overlaps(const Aabb& o) const {
    // `&`, not `&&`: no branches, so hot loops over many boxes stay branch-free.
    return (min.x <= o.max.x) & (o.min.x <= max.x) & (min.y <= o.max.y) & (o.min.y <= max.y) &
           (min.z <= o.max.z) & (o.min.z <= max.z);
  }
  void Merge(const Aabb& o) {
    min = glm::min(min, o.min);
    max = glm::max(max, o.max);
  }
};

/// The box the meshes' rays are clipped to: their bounds widened by a hair (a thousandth
/// of the extent, and of a unit) so that rounding never clips a ray short of a face.
inline Aabb RayClipBox(const Aabb& bounds) {
  const Vector3 margin = 1e-3f * (glm::abs(bounds.max - bounds.min) + Vector3(1.0f));
  return {bounds.min - margin, bounds.max + margin};
}

/// Entry and exit of the ray against `box`, clipped to [0, maxDistance].
inline bool ClipToBox(const Vector3& o, const Vector3& d, float maxDistance, const Aabb& box, float& t0,
               float& t1) {
  t0 = 0.0f;
  t1 = maxDistance;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) {
      if (o[i] < box.min[i] || o[i] > box.max[i]) return false;
      continue;
    }
    float a = (box.min[i] - o[i]) / d[i];
    float b = (box.max[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

/// Whether `ClipToBox` would keep the whole of [0, maxDistance]: the segment starts in
/// `box` and ends well inside it (a relative millionth from its faces), so the clip's
/// divisions could only give exit distances beyond `maxDistance`. No division, so a ray
/// that stays inside the meshes' bounds skips them.
inline bool StaysInBox(const Vector3& o, const Vector3& d, float maxDistance, const Aabb& box) {
  constexpr float kSafe = 1.000001f;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    const float travel = d[i] * maxDistance;
    const float ahead = d[i] > 0.0f ? box.max[i] - o[i] : o[i] - box.min[i];
    const float behind = d[i] > 0.0f ? o[i] - box.min[i] : box.max[i] - o[i];
    inside = inside && behind >= 0.0f && ahead >= std::fabs(travel) * kSafe;
  }
  return inside;
}

/// The world volume of a primitive shape placed at `pose` (rotation must be unit length).
/// See shapes.h for how scale applies.
SphereVolume MakeVolume(const SphereShape& shape, const Pose& pose);
BoxVolume MakeVolume(const BoxShape& shape, const Pose& pose);
CapsuleVolume MakeVolume(const CapsuleShape& shape, const Pose& pose);

// Inline: the grid query computes a candidate's bounds before anything else.
inline Aabb Bounds(const SphereVolume& v) {
  const Vector3 r(v.radius);
  return {v.center - r, v.center + r};
}
inline Aabb Bounds(const CapsuleVolume& v) {
  const Vector3 e = glm::abs(v.halfSegment) + Vector3(v.radius);
  return {v.center - e, v.center + e};
}
inline Aabb Bounds(const BoxVolume& v) {
  const glm::mat3 m = glm::mat3_cast(v.rotation);
  const Vector3 e = glm::abs(m[0]) * v.halfExtents.x + glm::abs(m[1]) * v.halfExtents.y +
                    glm::abs(m[2]) * v.halfExtents.z;
  return {v.center - e, v.center + e};
}
Aabb Bounds(const Volume& v);

/// Squared distance between segments p1–q1 and p2–q2 (either may be a point).
float SegmentSegmentDistanceSquared(const Vector3& p1, const Vector3& q1, const Vector3& p2,
                                    const Vector3& q2);
/// Squared distance from point `p` to segment a–b.
float PointSegmentDistanceSquared(const Vector3& p, const Vector3& a, const Vector3& b);
/// Squared distance from point `p` to the solid box (zero inside).
float PointBoxDistanceSquared(const Vector3& p, const BoxVolume& box);
/// Squared distance from segment a–b to the solid box (zero when they meet).
float SegmentBoxDistanceSquared(const Vector3& a, const Vector3& b, const BoxVolume& box);

bool Overlaps(const SphereVolume& a, const SphereVolume& b);
bool Overlaps(const SphereVolume& a, const CapsuleVolume& b);
bool Overlaps(const SphereVolume& a, const BoxVolume& b);
bool Overlaps(const CapsuleVolume& a, const CapsuleVolume& b);
bool Overlaps(const CapsuleVolume& a, const BoxVolume& b);
/// Separating-axis test over the 15 axes of two oriented boxes.
bool Overlaps(const BoxVolume& a, const BoxVolume& b);
inline bool Overlaps(const CapsuleVolume& a, const SphereVolume& b) { return Overlaps(b, a); }
inline bool Overlaps(const BoxVolume& a, const SphereVolume& b) { return Overlaps(b, a); }
inline bool Overlaps(const BoxVolume& a, const CapsuleVolume& b) { return Overlaps(b, a); }
bool Overlaps(const Volume& a, const Volume& b);

/// Where a ray enters a volume: distance along the unit direction and the outward normal.
struct VolumeHit {
  float distance = 0.0f;
  Vector3 normal{0.0f};
};

/// First entry of the ray `origin + t·direction`, 0 ≤ t ≤ maxDistance, into the volume.
/// `direction` must be unit length. No hit when the origin is inside.
std::optional<VolumeHit> Raycast(const SphereVolume& v, const Vector3& origin,
                                 const Vector3& direction, float maxDistance);
std::optional<VolumeHit> Raycast(const CapsuleVolume& v, const Vector3& origin,
                                 const Vector3& direction, float maxDistance);
std::optional<VolumeHit> Raycast(const BoxVolume& v, const Vector3& origin,
                                 const Vector3& direction, float maxDistance);
std::optional<VolumeHit> Raycast(const Volume& v, const Vector3& origin, const Vector3& direction,
                                 float maxDistance);

}  // namespace platform::physics
