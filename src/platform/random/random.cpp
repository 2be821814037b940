#include "platform/random/random.h"

#include <cmath>

namespace platform {

Random::Random(std::optional<uint64_t> seed) {
  if (seed) {
    Seed(*seed);
  } else {
    std::random_device device;
    Seed((static_cast<uint64_t>(device()) << 32) ^ device());
  }
}

void Random::Seed(uint64_t seed) {
  seed_ = seed;
  engine_.seed(seed);
}

uint64_t Random::Next() { return engine_(); }

// Our own reductions instead of <random>'s distributions, whose sequences differ between
// standard libraries: a seed must replay the same match everywhere.
int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection sampling removes the modulo bias.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t x;
  do {
    x = Next();
  } while (x >= limit);
  return static_cast<int32_t>(min + static_cast<int64_t>(x % span));
}

float Random::Value() {
  // 24 random bits over [0, 2^24] inclusive, so both ends can come up.
  const uint64_t x = Next() % ((1u << 24) + 1);
  return static_cast<float>(x) / static_cast<float>(1u << 24);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

Vector2 Random::InsideUnitCircle() {
  for (;;) {
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    if (x * x + y * y <= 1.0f) return {x, y};
  }
}

}  // namespace platform
