/*
 * Builds the game's vector, rotation and colour helpers on glm. Small length thresholds decide
 * when a direction counts as zero; the rotation builders then return the identity or choose
 * another axis instead of normalising a vanishing vector. Euler and EulerAngles depend on the same
 * axis order and must change together. The interpolations clamp their parameter, so they do not
 * extrapolate.
 */
#include "platform/math/math.h"

#include <cmath>

namespace platform {

bool Approximately(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  // Comparing squares avoids a root: a difference of 0.000005 gives 2.5e-11 and counts as equal,
  // 0.00002 gives 4e-10 and does not.
  return glm::dot(d, d) < kEqualitySquaredEpsilon;
}

bool Approximately(const Vector2& a, const Vector2& b) {
  const Vector2 d = a - b;
  return glm::dot(d, d) < kEqualitySquaredEpsilon;
}

bool IsZero(const Vector3& v) { return Approximately(v, vec::Zero); }
bool IsZero(const Vector2& v) { return Approximately(v, Vector2(0.0f)); }

Vector3 Normalized(const Vector3& v) {
  const float len = glm::length(v);
  return len > kNormalizeEpsilon ? v / len : vec::Zero;
}

Vector2 Normalized(const Vector2& v) {
  const float len = glm::length(v);
  return len > kNormalizeEpsilon ? v / len : Vector2(0.0f);
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& upHint) {
  const Vector3 f = Normalized(forward);
  if (IsZero(f)) return IdentityRotation();
  // Up × forward gives right: (0, 1, 0) × (0, 0, 1) = (1, 0, 0). This order keeps the matrix a
  // rotation, not a mirror image.
  Vector3 r = Cross(upHint, f);
  if (glm::dot(r, r) < 1e-12f) {
    // The hint is parallel to forward: any axis perpendicular to forward will do.
    const Vector3 fallback = std::fabs(f.y) < 0.9f ? vec::Up : vec::Right;
    r = Cross(fallback, f);
  }
  r = glm::normalize(r);
  const Vector3 u = Cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Clamp01(t);
  Quaternion target = b;
  // q and −q are the same rotation, so flipping the sign changes only the path taken.
  if (glm::dot(a, b) < 0.0f) target = -b;  // shorter arc
  const Quaternion q(a.w + (target.w - a.w) * t, a.x + (target.x - a.x) * t,
                     a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t);
  const float len = glm::length(q);
  return len > 0.0f ? q / len : IdentityRotation();
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 f = Normalized(from);
  const Vector3 t = Normalized(to);
  if (IsZero(f) || IsZero(t)) return IdentityRotation();
  const float d = glm::dot(f, t);
  if (d < -0.999999f) {
    // Opposite directions: half a turn about any perpendicular axis.
    Vector3 axis = Cross(vec::Right, f);
    // The first cross product vanishes when f lies along the x axis; up is then perpendicular to
    // it.
    if (glm::dot(axis, axis) < 1e-12f) axis = Cross(vec::Up, f);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const Vector3 c = Cross(f, t);
  // Normalising (1 + cos, cross) yields the half-angle quaternion: for 90° the w part is 1/√2 =
  // cos 45°. Near 180° all four parts approach zero, hence the branch above.
  return glm::normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

Quaternion Euler(const Vector3& degrees) {
  const Vector3 r = glm::radians(degrees);
  const Quaternion qx = glm::angleAxis(r.x, vec::Right);
  const Quaternion qy = glm::angleAxis(r.y, vec::Up);
  const Quaternion qz = glm::angleAxis(r.z, vec::Forward);
  return qy * qx * qz;
}

namespace {
float WrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // Rounding noise just below a full turn becomes 0, so -0.00001 does not read as almost 360; -90
  // still gives 270.
  if (d >= 360.0f - 1e-4f) d = 0.0f;
  return d;
}
}  // namespace

Vector3 EulerAngles(const Quaternion& q) {
  // Matrix of R = Ry · Rx · Rz; its element m[2][1] (row 1, column 2) is −sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sx = -m[2][1];
  float x, y, z;
  if (std::fabs(sx) < 0.99999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold z into y.
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    // Here only y and z combined can be recovered: Euler(90, 30, 10) comes back as (90, 20, 0),
    // the same rotation.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)), WrapDegrees(glm::degrees(z))};
}

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * Clamp01(t); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

Color Lerp(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Relies on the default floating-point rounding mode, which nearbyint follows.
int32_t RoundToEven(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace platform
