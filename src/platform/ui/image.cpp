/*
 * Turns a rectangle, fill method, origin and amount into the polygon to paint, and keeps an
 * Image's fill amount within 0..1 both when set and when loaded. Linear fills shrink the
 * rectangle. Radial fills choose a centre and a start angle, and Radial then collects rim points
 * in sweep order, so the result can be drawn as a fan from its first point. Angles are radians,
 * counter-clockwise from the x axis, with y up.
 */
#include "platform/ui/image.h"

#include <cmath>
#include <numbers>

SHEARBALL_COMPONENT(platform::ui::Image)

namespace platform::ui {

namespace {
float SafeClamp01(float v) { return std::isnan(v) ? 0.0f : Clamp01(v); }
}  // namespace

void Image::SetFillAmount(float amount) { fillAmount_ = SafeClamp01(amount); }

void Image::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("sprite", sprite);
  v.Field("preserveAspect", preserveAspect);
  v.Field("type", type, Range{ImageType::Simple, ImageType::Filled});
  v.Field("fillMethod", fillMethod, Range{FillMethod::Horizontal, FillMethod::Radial360});
  v.Field("fillOrigin", fillOrigin, Range{0, 3});
  v.Field("fillAmount", fillAmount_);
  v.Field("fillClockwise", fillClockwise);
  fillAmount_ = SafeClamp01(fillAmount_);  // a loaded value obeys the same rule as a set one
}

// ---------------------------------------------------------------------------
// [SECTION] Fill geometry
// ---------------------------------------------------------------------------

FillShape WholeRect(const Rect& r) {
  // The corners run counter-clockwise from the minimum, so the fan splits the rectangle into two
  // triangles along its diagonal.
  FillShape s;
  s.points[0] = r.min;
  s.points[1] = {r.max.x, r.min.y};
  s.points[2] = r.max;
  s.points[3] = {r.min.x, r.max.y};
  s.count = 4;
  return s;
}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kAngleEpsilon = 1e-5f;

// Where a ray from `c` (inside or on the edge of `r`) along `angle` leaves the rectangle.
Vector2 RimPoint(const Rect& r, Vector2 c, float angle) {
  Vector2 d(std::cos(angle), std::sin(angle));
  // cos(pi/2) is not exactly 0: a ray along an edge must not see a crossing behind it.
  if (std::abs(d.x) < 1e-6f) d.x = 0.0f;
  if (std::abs(d.y) < 1e-6f) d.y = 0.0f;
  // The direction has length 1, so t is a distance and the nearest side ahead wins. From the
  // centre of a 100 by 50 rectangle at angle 0, t is 50 and the point is the middle of the right
  // side.
  float t = INFINITY;
  if (d.x > 0.0f) t = std::min(t, (r.max.x - c.x) / d.x);
  if (d.x < 0.0f) t = std::min(t, (r.min.x - c.x) / d.x);
  if (d.y > 0.0f) t = std::min(t, (r.max.y - c.y) / d.y);
  if (d.y < 0.0f) t = std::min(t, (r.min.y - c.y) / d.y);
  // A centre on an edge can give a t of zero or, through rounding, slightly below; the floor keeps
  // the point from landing behind the centre.
  return c + d * std::max(t, 0.0f);
}

float Wrap(float a) {
  // fmod keeps the sign of its input, so a negative angle is lifted by a full turn: -pi/2 becomes
  // 3pi/2.
  a = std::fmod(a, kTwoPi);
  return a < 0.0f ? a + kTwoPi : a;
}

// A turn about `c` from `from` by `sweep` radians (signed), cut to the rectangle.
FillShape Radial(const Rect& r, Vector2 c, float from, float sweep) {
  // At most seven points are stored: the centre, two rim ends and four corners, which fits the
  // eight slots of FillShape.
  FillShape s;
  s.points[0] = c;
  s.points[1] = RimPoint(r, c, from);
  s.count = 2;
  const float span = std::abs(sweep);
  struct Corner {
    float along;
    Vector2 p;
  } inside[4];
  int n = 0;
  for (const Vector2 p : {r.min, Vector2(r.max.x, r.min.y), r.max, Vector2(r.min.x, r.max.y)}) {
    const Vector2 d = p - c;
    if (std::abs(d.x) < 1e-6f && std::abs(d.y) < 1e-6f) continue;  // the centre itself
    const float a = std::atan2(d.y, d.x);
    // Measured in the direction of the sweep, so for both directions a smaller value means the
    // corner is reached earlier.
    const float along = sweep < 0.0f ? Wrap(from - a) : Wrap(a - from);
    // A corner lying on either end of the sweep is dropped, because RimPoint already supplies that
    // point and a second copy would add an empty triangle.
    if (along > kAngleEpsilon && along < span - kAngleEpsilon) {
      int i = n++;
      // Insertion sort by distance along the sweep. The fan joins neighbouring points, so corners
      // out of order would make its triangles overlap.
      for (; i > 0 && inside[i - 1].along > along; --i) inside[i] = inside[i - 1];
      inside[i] = {along, p};
    }
  }
  for (int i = 0; i < n; ++i) s.points[s.count++] = inside[i].p;
  s.points[s.count++] = RimPoint(r, c, from + sweep);
  return s;
}

}  // namespace

FillShape ComputeFill(const Rect& rect, FillMethod method, int32_t origin, float amount, bool clockwise) {
  // Clamped again because the amount may come from a caller other than Image; NaN becomes 0 and
  // gives the empty shape.
  amount = SafeClamp01(amount);
  if (amount <= 0.0f || rect.Width() <= 0.0f || rect.Height() <= 0.0f) return {};
  const Rect& r = rect;
  const Vector2 mid = r.Center();
  switch (method) {
    case FillMethod::Horizontal: {
      Rect s = r;
      const float w = r.Width() * amount;
      // With x from 0 to 200 and amount 0.25 the strip is 50 wide: 150..200 from the right, 0..50
      // for any other origin.
      if (origin == static_cast<int32_t>(OriginHorizontal::Right)) s.min.x = r.max.x - w;
      else s.max.x = r.min.x + w;
      return WholeRect(s);
    }
    case FillMethod::Vertical: {
      Rect s = r;
      const float h = r.Height() * amount;
      if (origin == static_cast<int32_t>(OriginVertical::Top)) s.min.y = r.max.y - h;
      else s.max.y = r.min.y + h;
      return WholeRect(s);
    }
    case FillMethod::Radial90:
    case FillMethod::Radial180: {
      // Centre of the turn and the counter-clockwise start of its span, per origin.
      Vector2 c;
      float low;
      float span;
      if (method == FillMethod::Radial90) {
        span = kPi * 0.5f;
        switch (origin) {
          case 1: c = {r.min.x, r.max.y}; low = -kPi * 0.5f; break;  // top-left
          case 2: c = r.max; low = kPi; break;                         // top-right
          case 3: c = {r.max.x, r.min.y}; low = kPi * 0.5f; break;   // bottom-right
          default: c = r.min; low = 0.0f; break;                       // bottom-left
        }
      } else {
        span = kPi;
        switch (origin) {
          case 1: c = {r.min.x, mid.y}; low = -kPi * 0.5f; break;  // left
          case 2: c = {mid.x, r.max.y}; low = kPi; break;          // top
          case 3: c = {r.max.x, mid.y}; low = kPi * 0.5f; break;   // right
          default: c = {mid.x, r.min.y}; low = 0.0f; break;        // bottom
        }
      }
      // Clockwise starts at the far end of the span and turns back. About the bottom-left corner
      // at amount 0.5 that sweeps from pi/2 down to pi/4, and the other way from 0 up to pi/4.
      if (clockwise) return Radial(r, c, low + span, -span * amount);
      return Radial(r, c, low, span * amount);
    }
    case FillMethod::Radial360: {
      float start;
      switch (origin) {
        case 1: start = 0.0f; break;         // right
        case 2: start = kPi * 0.5f; break;   // top
        case 3: start = kPi; break;          // left
        default: start = -kPi * 0.5f; break; // bottom
      }
      // On a square, a clockwise quarter from the top sweeps from pi/2 to 0. The top-right corner
      // lies pi/4 along, so the points are centre, top middle, top-right corner, right middle.
      return Radial(r, mid, start, (clockwise ? -kTwoPi : kTwoPi) * amount);
    }
  }
  // Reached only when the method holds none of the listed values; the whole rectangle is then
  // painted.
  return WholeRect(r);
}

}  // namespace platform::ui
