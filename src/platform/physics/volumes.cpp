#include "platform/physics/volumes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::physics {

namespace {

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

Vector3 PlaceCenter(const Vector3& localCenter, const Pose& pose) {
  return pose.position + pose.rotation * (localCenter * pose.scale);
}

Vector3 ClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  if (len2 <= 0.0f) return a;
  const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

float SquaredLength(const Vector3& v) { return glm::dot(v, v); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Placing shapes

SphereVolume MakeVolume(const SphereShape& shape, const Pose& pose) {
  const Vector3& s = pose.scale;
  return {PlaceCenter(shape.center, pose),
          shape.radius * std::max(std::fabs(s.x), MaxAbs(s.y, s.z))};
}

BoxVolume MakeVolume(const BoxShape& shape, const Pose& pose) {
  return {PlaceCenter(shape.center, pose), pose.rotation, shape.halfExtents * glm::abs(pose.scale)};
}

CapsuleVolume MakeVolume(const CapsuleShape& shape, const Pose& pose) {
  const int k = static_cast<int>(shape.axis);
  const Vector3& s = pose.scale;
  const float radius = shape.radius * MaxAbs(s[(k + 1) % 3], s[(k + 2) % 3]);
  const float half = 0.5f * shape.height * std::fabs(s[k]);
  Vector3 axis(0.0f);
  axis[k] = std::max(0.0f, half - radius);
  return {PlaceCenter(shape.center, pose), pose.rotation * axis, radius};
}

Aabb Bounds(const Volume& v) {
  return std::visit([](const auto& x) { return Bounds(x); }, v);
}

// ---------------------------------------------------------------------------------------
// Distances

float SegmentSegmentDistanceSquared(const Vector3& p1, const Vector3& q1, const Vector3& p2,
                                    const Vector3& q2) {
  constexpr float kEps = 1e-12f;
  const Vector3 d1 = q1 - p1;
  const Vector3 d2 = q2 - p2;
  const Vector3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= kEps && e <= kEps) return glm::dot(r, r);
  if (a <= kEps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kEps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      // Parallel segments: any s works; start from p1 and let the clamps below settle t.
      s = denom > kEps * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return SquaredLength((p1 + d1 * s) - (p2 + d2 * t));
}

float PointSegmentDistanceSquared(const Vector3& p, const Vector3& a, const Vector3& b) {
  return SquaredLength(p - ClosestOnSegment(p, a, b));
}

float PointBoxDistanceSquared(const Vector3& p, const BoxVolume& box) {
  const Vector3 local = glm::conjugate(box.rotation) * (p - box.center);
  return SquaredLength(local - glm::clamp(local, -box.halfExtents, box.halfExtents));
}

namespace {

/// Squared distance from segment p .. p + d to the box |x| <= h, all in box space.
float LocalSegmentBoxDistanceSquared(const Vector3& p, const Vector3& d, const Vector3& h) {
  // The squared distance along the segment is convex and piecewise quadratic, with pieces
  // bounded where the segment crosses a face plane. Minimising each piece exactly gives
  // the exact distance without iteration.
  auto distance2 = [&](float t) {
    const Vector3 q = p + d * t;
    return SquaredLength(q - glm::clamp(q, -h, h));
  };

  float ts[8];
  int n = 0;
  ts[n++] = 0.0f;
  ts[n++] = 1.0f;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) continue;
    for (const float plane : {-h[i], h[i]}) {
      const float t = (plane - p[i]) / d[i];
      if (t > 0.0f && t < 1.0f) ts[n++] = t;
    }
  }
  std::sort(ts, ts + n);

  float best = std::min(distance2(0.0f), distance2(1.0f));
  for (int k = 0; k + 1 < n && best > 0.0f; ++k) {
    const float t0 = ts[k];
    const float t1 = ts[k + 1];
    const Vector3 mid = p + d * (0.5f * (t0 + t1));
    float qa = 0.0f;
    float qb = 0.0f;
    for (int i = 0; i < 3; ++i) {
      float plane;
      if (mid[i] > h[i]) {
        plane = h[i];
      } else if (mid[i] < -h[i]) {
        plane = -h[i];
      } else {
        continue;
      }
      qa += d[i] * d[i];
      qb += d[i] * (p[i] - plane);
    }
    const float t = qa > 0.0f ? std::clamp(-qb / qa, t0, t1) : t0;
    best = std::min({best, distance2(t), distance2(t1)});
  }
  return best;
}

}  // namespace

float SegmentBoxDistanceSquared(const Vector3& a, const Vector3& b, const BoxVolume& box) {
  const Quaternion inv = glm::conjugate(box.rotation);
  return LocalSegmentBoxDistanceSquared(inv * (a - box.center), inv * (b - a), box.halfExtents);
}

// ---------------------------------------------------------------------------------------
// Overlaps

bool Overlaps(const SphereVolume& a, const SphereVolume& b) {
  const float r = a.radius + b.radius;
  return SquaredLength(a.center - b.center) <= r * r;
}

bool Overlaps(const SphereVolume& a, const CapsuleVolume& b) {
  const float r = a.radius + b.radius;
  return PointSegmentDistanceSquared(a.center, b.A(), b.B()) <= r * r;
}

bool Overlaps(const SphereVolume& a, const BoxVolume& b) {
  return PointBoxDistanceSquared(a.center, b) <= a.radius * a.radius;
}

bool Overlaps(const CapsuleVolume& a, const CapsuleVolume& b) {
  const float r = a.radius + b.radius;
  return SegmentSegmentDistanceSquared(a.A(), a.B(), b.A(), b.B()) <= r * r;
}

bool Overlaps(const CapsuleVolume& a, const BoxVolume& b) {
  const Quaternion inv = glm::conjugate(b.rotation);
  const Vector3 p = inv * (a.A() - b.center);
  const Vector3 d = inv * (a.halfSegment * 2.0f);
  // Most pairs are settled by clipping the segment to two boxes: missing the box grown
  // by the radius means apart; crossing the box itself means touching. Only segments
  // passing near an edge or corner need the exact distance.
  const Vector3& h = b.halfExtents;
  float in0 = 0.0f, in1 = 1.0f, out0 = 0.0f, out1 = 1.0f;
  bool crossesBox = true;
  for (int i = 0; i < 3; ++i) {
    const float grown = h[i] + a.radius;
    if (d[i] == 0.0f) {
      if (std::fabs(p[i]) > grown) return false;
      crossesBox = crossesBox && std::fabs(p[i]) <= h[i];
      continue;
    }
    const float inv = 1.0f / d[i];
    const float g0 = (-grown - p[i]) * inv, g1 = (grown - p[i]) * inv;
    out0 = std::max(out0, std::min(g0, g1));
    out1 = std::min(out1, std::max(g0, g1));
    const float b0 = (-h[i] - p[i]) * inv, b1 = (h[i] - p[i]) * inv;
    in0 = std::max(in0, std::min(b0, b1));
    in1 = std::min(in1, std::max(b0, b1));
  }
  if (out0 > out1) return false;
  if (crossesBox && in0 <= in1) return true;
  return LocalSegmentBoxDistanceSquared(p, d, h) <= a.radius * a.radius;
}

bool Overlaps(const BoxVolume& a, const BoxVolume& b) {
  // Separating axes: 3 face normals of each box and the 9 edge-edge cross products, all
  // expressed in a's frame. The epsilon keeps near-parallel edges (cross product ~0) from
  // producing a false separating axis.
  constexpr float kEps = 1e-6f;
  // Bounding spheres first: far cheaper than building the two rotation matrices.
  const Vector3 between = b.center - a.center;
  const float reach = glm::length(a.halfExtents) + glm::length(b.halfExtents);
  if (glm::dot(between, between) > reach * reach * 1.0001f) return false;
  const glm::mat3 ma = glm::mat3_cast(a.rotation);
  const glm::mat3 mb = glm::mat3_cast(b.rotation);
  const Vector3& ea = a.halfExtents;
  const Vector3& eb = b.halfExtents;
  float r[3][3];
  float ar[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(ma[i], mb[j]);
      ar[i][j] = std::fabs(r[i][j]) + kEps;
    }
  }
  const Vector3 d = b.center - a.center;
  const float t[3] = {glm::dot(d, ma[0]), glm::dot(d, ma[1]), glm::dot(d, ma[2])};

  for (int i = 0; i < 3; ++i) {
    const float rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
    if (std::fabs(t[i]) > ea[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + eb[j]) return false;
  }
  // Axis a_i × b_j: with (i, u, v) a cyclic order of a's axes and (j, p, q) of b's.
  for (int i = 0; i < 3; ++i) {
    const int u = (i + 1) % 3;
    const int v = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int p = (j + 1) % 3;
      const int q = (j + 2) % 3;
      const float ra = ea[u] * ar[v][j] + ea[v] * ar[u][j];
      const float rb = eb[p] * ar[i][q] + eb[q] * ar[i][p];
      if (std::fabs(t[v] * r[u][j] - t[u] * r[v][j]) > ra + rb) return false;
    }
  }
  return true;
}

bool Overlaps(const Volume& a, const Volume& b) {
  return std::visit([](const auto& x, const auto& y) { return Overlaps(x, y); }, a, b);
}

// ---------------------------------------------------------------------------------------
// Ray casts

namespace {

/// Entry of a ray into a sphere whose center is at `m` from the origin's negative
/// (m = origin − center); no hit from inside.
std::optional<float> RaySphereEntry(const Vector3& m, const Vector3& direction, float radius) {
  const float c = glm::dot(m, m) - radius * radius;
  if (c < 0.0f) return std::nullopt;
  const float b = glm::dot(m, direction);
  if (b > 0.0f) return std::nullopt;
  const float disc = b * b - c;
  if (disc < 0.0f) return std::nullopt;
  return std::max(0.0f, -b - std::sqrt(disc));
}

}  // namespace

std::optional<VolumeHit> Raycast(const SphereVolume& v, const Vector3& origin,
                                 const Vector3& direction, float maxDistance) {
  const Vector3 m = origin - v.center;
  const std::optional<float> t = RaySphereEntry(m, direction, v.radius);
  if (!t || *t > maxDistance) return std::nullopt;
  return VolumeHit{*t, Normalized(m + direction * *t)};
}

std::optional<VolumeHit> Raycast(const CapsuleVolume& v, const Vector3& origin,
                                 const Vector3& direction, float maxDistance) {
  const Vector3 a = v.A();
  const Vector3 b = v.B();
  const float r2 = v.radius * v.radius;
  if (PointSegmentDistanceSquared(origin, a, b) < r2) return std::nullopt;

  float best = std::numeric_limits<float>::infinity();
  Vector3 axisPoint(0.0f);
  // Entering the capsule means entering one of its parts first: the lateral surface of
  // the cylinder between the caps, or one of the two cap spheres (the flat ends of the
  // cylinder lie inside the spheres, so they are never the first surface crossed).
  const Vector3 ba = b - a;
  const Vector3 oa = origin - a;
  const float baba = glm::dot(ba, ba);
  if (baba > 0.0f) {
    const float bard = glm::dot(ba, direction);
    const float baoa = glm::dot(ba, oa);
    const float qa = baba - bard * bard;
    const float qb = baba * glm::dot(direction, oa) - baoa * bard;
    const float qc = baba * glm::dot(oa, oa) - baoa * baoa - r2 * baba;
    const float disc = qb * qb - qa * qc;
    if (qa > 1e-9f * baba && disc >= 0.0f) {
      const float t = (-qb - std::sqrt(disc)) / qa;
      const float y = baoa + t * bard;
      if (t >= 0.0f && y > 0.0f && y < baba) {
        best = t;
        axisPoint = a + ba * (y / baba);
      }
    }
  }
  for (const Vector3& cap : {a, b}) {
    const std::optional<float> t = RaySphereEntry(origin - cap, direction, v.radius);
    if (t && *t < best) {
      best = *t;
      axisPoint = cap;
    }
  }
  // Nothing hit leaves `best` infinite, which an unlimited ray must not accept either.
  if (!std::isfinite(best) || best > maxDistance) return std::nullopt;
  return VolumeHit{best, Normalized(origin + direction * best - axisPoint)};
}

std::optional<VolumeHit> Raycast(const BoxVolume& v, const Vector3& origin,
                                 const Vector3& direction, float maxDistance) {
  const Quaternion inv = glm::conjugate(v.rotation);
  const Vector3 o = inv * (origin - v.center);
  const Vector3 d = inv * direction;
  const Vector3& h = v.halfExtents;
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  int axis = -1;
  float side = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return std::nullopt;
      continue;
    }
    float t1 = (-h[i] - o[i]) / d[i];
    float t2 = (h[i] - o[i]) / d[i];
    float s = -1.0f;  // entering through the −h face when moving towards +
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.0f;
    }
    if (t1 > enter) {
      enter = t1;
      axis = i;
      side = s;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return std::nullopt;
  }
  if (axis < 0 || enter < 0.0f || enter > maxDistance) return std::nullopt;
  Vector3 n(0.0f);
  n[axis] = side;
  return VolumeHit{enter, v.rotation * n};
}

std::optional<VolumeHit> Raycast(const Volume& v, const Vector3& origin, const Vector3& direction,
                                 float maxDistance) {
  return std::visit([&](const auto& x) { return Raycast(x, origin, direction, maxDistance); }, v);
}

}  // namespace platform::physics
