#pragma once
/// The one random source of a runtime. Unseeded (from the machine's entropy) unless a
/// seed is given; the same seed gives the same sequence on every run of the same build.

#include "platform/math/math.h"

#include <cstdint>
#include <optional>
#include <random>

namespace platform {

class Random {
 public:
  /// Seeded with `seed`, or from the machine's entropy when none is given.
  explicit Random(std::optional<uint64_t> seed = std::nullopt);

  void Seed(uint64_t seed);
  /// The seed in use (drawn from entropy when none was given), so a run can be repeated.
  uint64_t SeedValue() const { return seed_; }

  /// Uniform integer in the half-open range [min, max); `min` when max <= min.
  int32_t Range(int32_t min, int32_t max);
  /// Uniform float in the closed range [min, max].
  float Range(float min, float max);
  /// Uniform float in [0, 1].
  float Value();
  /// Uniform point inside the unit disc (length at most 1).
  Vector2 InsideUnitCircle();

 private:
  uint64_t Next();
  uint64_t seed_;
  std::mt19937_64 engine_;
};

}  // namespace platform
