/*
 * Draws from seeded and unseeded random sources and checks that sequences repeat for equal seeds
 * and that values keep to their bounds.
 */
#include "platform/random/random.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(RandomSource, SameSeedSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    // Two seeds may agree on single draws, so one difference in the hundred is enough.
    differs |= x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(RandomSource, IntegerRangeIsHalfOpenAndCoversEveryValue) {
  Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  // The values -2, -1, 0, 1 and 2; the upper bound 3 is left out.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its minimum";
}

TEST(RandomSource, FloatRangeIsClosedAndDiscPointsStayInside) {
  Random r(9);
  float lo = 10, hi = -10;
  for (int i = 0; i < 20000; ++i) {
    const float v = r.Range(0.5f, 3.0f);
    ASSERT_GE(v, 0.5f);
    ASSERT_LE(v, 3.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    const Vector2 p = r.InsideUnitCircle();
    ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
  }
  // Staying in bounds is not enough: the draws must also come close to both ends.
  EXPECT_LT(lo, 0.51f);
  EXPECT_GT(hi, 2.99f);
}

TEST(RandomSource, UnseededSourcesReportTheirSeedSoARunCanBeRepeated) {
  Random a;
  Random b(a.SeedValue());
  EXPECT_EQ(a.Range(0, 1 << 30), b.Range(0, 1 << 30));
}

}  // namespace
}  // namespace platform
