#pragma once
/// Vector, rotation and colour types with the game's conventions.
///
/// World up is (0, 1, 0), forward (0, 0, 1), right (1, 0, 0). Rotations are unit
/// quaternions; `rotation * v` turns a vector. Two vectors are equal when their difference
/// is shorter than 0.00001; normalising a vector shorter than that gives zero.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace platform {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

namespace vec {
inline constexpr Vector3 Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 One{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Back{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 Right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Left{-1.0f, 0.0f, 0.0f};
}  // namespace vec

/// Vectors shorter than this normalise to zero.
inline constexpr float kNormalizeEpsilon = 0.00001f;
/// Squared length of a difference below which two vectors count as equal.
inline constexpr float kEqualitySquaredEpsilon = 1e-10f;

/// Identity rotation.
inline Quaternion IdentityRotation() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

/// Equality within 0.00001 (squared difference below 1e-10).
bool Approximately(const Vector3& a, const Vector3& b);
bool Approximately(const Vector2& a, const Vector2& b);
/// True when `v` equals the zero vector in the sense of `Approximately`.
bool IsZero(const Vector3& v);
bool IsZero(const Vector2& v);

/// Unit vector along `v`, or zero when `v` is shorter than 0.00001.
Vector3 Normalized(const Vector3& v);
Vector2 Normalized(const Vector2& v);

/// Cross(a, b) = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x); Cross(up, left) = forward.
Vector3 Cross(const Vector3& a, const Vector3& b);

/// The rotation whose forward axis points along `forward` and whose up axis is as close
/// to `upHint` as possible. A zero `forward` gives the identity; an `upHint` parallel to
/// `forward` is replaced by another axis so the result is still a valid rotation.
Quaternion LookRotation(const Vector3& forward, const Vector3& upHint = vec::Up);

/// Normalised linear interpolation from `a` to `b` along the shorter arc; `t` is clamped to [0, 1].
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t);

/// The smallest rotation that turns direction `from` onto direction `to`.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);

/// Rotation from Euler angles in degrees: first z, then x, then y (each about the world axis).
Quaternion Euler(const Vector3& degrees);
/// Euler angles in degrees in [0, 360) of a rotation, inverse of `Euler`.
Vector3 EulerAngles(const Quaternion& q);

/// Linear interpolation with `t` clamped to [0, 1].
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
Vector2 Lerp(const Vector2& a, const Vector2& b, float t);
float Lerp(float a, float b, float t);

float Clamp01(float t);

/// Rounds to the nearest integer, halves to the even neighbour (0.5 → 0, 1.5 → 2, 2.5 → 2).
int32_t RoundToEven(float v);

/// Colour with red, green, blue and alpha as floats in [0, 1].
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  friend bool operator==(const Color&, const Color&) = default;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  /// Colour from 0..255 channels, the way designers write them.
  static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
};

Color Lerp(const Color& a, const Color& b, float t);

}  // namespace platform
