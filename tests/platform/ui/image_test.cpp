// Images: the fill amount stays in 0..1, and the painted part of a filled image.

#include "platform/ui/ui_test_support.h"
#include "support/write_one_float.h"

#include <cmath>
#include <limits>

namespace platform::ui::test {
namespace {

// Runs each input through both ways in, the setter and the field visitor, so neither can skip the
// clamp. The comparison is exact: NaN must come out as 0, not merely as something in range, and
// infinity as 1.
TEST(ImageFill, FillAmountIsKeptInZeroToOneWhetherSetOrLoaded) {
  const struct {
    float in, out;
  } cases[] = {{0.3f, 0.3f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f}, {1.7f, 1.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {std::numeric_limits<float>::infinity(), 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Image set;
    set.SetFillAmount(c.in);
    EXPECT_EQ(set.FillAmount(), c.out);
    Image loaded;
    testing_support::WriteOneFloat w("fillAmount", c.in);
    loaded.VisitFields(w);
    EXPECT_EQ(loaded.FillAmount(), c.out);
  }
}

// Shoelace formula: sums the cross products of neighbouring corners and halves the result. The
// absolute value makes the winding irrelevant, so clockwise and counter-clockwise fills compare
// alike. A 100×100 square sums to ±20000 and gives 10000; a shape with no points gives 0.
float Area(const FillShape& s) {
  float twice = 0.0f;
  for (int i = 0; i < s.count; ++i) {
    const Vector2 a = s.points[i], b = s.points[(i + 1) % s.count];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) * 0.5f;
}

// Takes the side of each edge that p lies on and rejects p only when the signs are mixed. That
// works for either winding, and a point exactly on an edge counts as inside.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  auto side = [](Vector2 p, Vector2 a, Vector2 b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
  const float d1 = side(p, a, b), d2 = side(p, b, c), d3 = side(p, c, a);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// Reads the points as a triangle fan around points[0], so their order matters. Fewer than three
// points contain nothing.
bool FanContains(const FillShape& s, Vector2 p) {
  for (int i = 1; i + 1 < s.count; ++i)
    if (InTriangle(p, s.points[0], s.points[i], s.points[i + 1])) return true;
  return false;
}

// One fill and what it must paint. The area alone cannot tell a left fill from a right one, so
// each case also names a point that must be painted and one that must not.
struct FillCase {
  const char* name;
  Rect rect;
  FillMethod method;
  int32_t origin;
  float amount;
  bool clockwise;
  float area;
  Vector2 inside, outside;
};

constexpr Rect kSquare{{0, 0}, {100, 100}};
constexpr Rect kWide{{0, 0}, {200, 100}};

// Example: a quarter of the 200×100 rect is 5000, and from the left it spans x 0 to 50, so (40,
// 50) is painted and (60, 50) is not.
const FillCase kFills[] = {
    {"horizontal from the left", kWide, FillMethod::Horizontal, 0, 0.25f, true, 5000, {40, 50}, {60, 50}},
    {"horizontal from the right", kWide, FillMethod::Horizontal, 1, 0.25f, true, 5000, {160, 50}, {140, 50}},
    {"vertical from the bottom", kWide, FillMethod::Vertical, 0, 0.5f, true, 10000, {100, 40}, {100, 60}},
    {"vertical from the top", kWide, FillMethod::Vertical, 1, 0.5f, true, 10000, {100, 60}, {100, 40}},
    {"full turn from the bottom, clockwise", kSquare, FillMethod::Radial360, 0, 0.25f, true, 2500, {25, 25}, {75, 25}},
    {"full turn from the bottom, counter-clockwise", kSquare, FillMethod::Radial360, 0, 0.25f, false, 2500, {75, 25},
     {25, 25}},
    {"full turn from the top, clockwise", kSquare, FillMethod::Radial360, 2, 0.25f, true, 2500, {75, 75}, {25, 75}},
    {"half of a full turn of a wide rect", kWide, FillMethod::Radial360, 1, 0.5f, false, 10000, {100, 90}, {100, 10}},
    {"whole full turn", kSquare, FillMethod::Radial360, 0, 1.0f, true, 10000, {99, 1}, {101, 50}},
    {"quarter turn about the bottom-left, clockwise", kSquare, FillMethod::Radial90, 0, 0.5f, true, 5000, {10, 90},
     {90, 10}},
    {"quarter turn about the bottom-left, counter-clockwise", kSquare, FillMethod::Radial90, 0, 0.5f, false, 5000,
     {90, 10}, {10, 90}},
    {"quarter turn about the top-right", kSquare, FillMethod::Radial90, 2, 1.0f, true, 10000, {1, 1}, {101, 101}},
    {"half turn on the bottom edge, clockwise", kSquare, FillMethod::Radial180, 0, 0.5f, true, 5000, {25, 50},
     {75, 50}},
    {"half turn on the left edge, counter-clockwise", kSquare, FillMethod::Radial180, 1, 0.5f, false, 5000, {50, 25},
     {50, 75}},
    {"unknown origin counts as the first", kWide, FillMethod::Horizontal, 7, 0.25f, true, 5000, {40, 50}, {60, 50}},
};

TEST(ImageFill, FilledPartFollowsMethodOriginAmountAndDirection) {
  for (const FillCase& c : kFills) {
    SCOPED_TRACE(c.name);
    const FillShape s = ComputeFill(c.rect, c.method, c.origin, c.amount, c.clockwise);
    // Fewer than three points enclose no area, so the checks below would mean nothing.
    ASSERT_GE(s.count, 3);
    EXPECT_NEAR(Area(s), c.area, 0.5f);
    EXPECT_TRUE(FanContains(s, c.inside));
    EXPECT_FALSE(FanContains(s, c.outside));
  }
  // A zero amount must give no points at all, not a flat polygon.
  EXPECT_EQ(ComputeFill(kSquare, FillMethod::Radial360, 0, 0.0f, true).count, 0) << "nothing painted";
}

TEST(ImageFill, RadialAreaGrowsWithTheAmount) {
  // A sweep that passes corners one by one must never lose area (corners in order).
  for (FillMethod m : {FillMethod::Radial90, FillMethod::Radial180, FillMethod::Radial360}) {
    for (int32_t origin = 0; origin < 4; ++origin) {
      for (bool cw : {true, false}) {
        float last = 0.0f;
        // Starts at 1/40 and ends at exactly 1, so the last area is the whole 200×100 rect.
        for (int step = 1; step <= 40; ++step) {
          const float area = Area(ComputeFill(kWide, m, origin, step / 40.0f, cw));
          // The small slack absorbs float rounding between steps.
          ASSERT_GE(area + 1e-2f, last) << "method " << int(m) << " origin " << origin << " step " << step;
          last = area;
        }
        EXPECT_NEAR(last, 20000.0f, 0.5f);
      }
    }
  }
}

}  // namespace
}  // namespace platform::ui::test
