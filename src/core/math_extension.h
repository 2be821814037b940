#pragma once
/// Two numeric operations on floats.

namespace Templates {

struct MathExtension {
  /// Maps `value` linearly from [from1, to1] onto [from2, to2], without clamping.
  /// `from1` must differ from `to1` (an empty source range divides by zero).
  static constexpr float Remap(float value, float from1, float to1, float from2, float to2) {
    return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
  }
  /// min ≤ value ≤ max, both ends included.
  static constexpr bool IsInRange(float value, float min, float max) { return min <= value && value <= max; }
};

}  // namespace Templates
