/*
 * Pins down the conventions that the math helpers must keep: x right, y up, z forward, angles in
 * degrees, and tolerances around one hundred-thousandth. Rotations are mostly checked by what they
 * do to direction vectors, since two quaternions of opposite sign turn a vector the same way.
 */
#include "platform/math/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Vectors, EqualityWithinOneHundredThousandth) {
  struct Case {
    Vector3 a, b;
    bool equal;
  };
  // The limit applies to the length of the difference, not to each component: 0.000008 in both x
  // and y is under the limit per axis, yet the pair must compare unequal.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, true},
      {{1, 2, 3}, {1, 2, 3.000009f}, true},
      {{1, 2, 3}, {1, 2, 3.00002f}, false},
      {{0, 0, 0}, {0.000007f, 0.000007f, 0}, true},   // length ~0.0000099
      {{0, 0, 0}, {0.000008f, 0.000008f, 0}, false},  // length ~0.0000113
  };
  for (const Case& c : cases) EXPECT_EQ(Approximately(c.a, c.b), c.equal) << c.b.z;
}

TEST(Vectors, NormalizingTooShortVectorGivesZero) {
  // The lengths sit on both sides of the cutoff: 0.000009 collapses to zero, while 0.00002 must
  // still scale up to full unit length.
  EXPECT_EQ(Normalized(Vector3(0.000009f, 0, 0)), vec::Zero);
  ExpectNear(Normalized(Vector3(0.00002f, 0, 0)), vec::Right);
  ExpectNear(Normalized(Vector3(3, 0, 4)), {0.6f, 0, 0.8f});
  EXPECT_EQ(Normalized(Vector2(0.000001f, 0)), Vector2(0.0f));
}

TEST(Vectors, CrossOfUpAndLeftIsForward) {
  ExpectNear(Cross(vec::Up, vec::Left), vec::Forward);
  ExpectNear(Cross(Vector3(1, 2, 3), Vector3(4, 5, 6)), {2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4});
}

TEST(Rotations, LookRotationPointsForwardAndKeepsUpClose) {
  struct Case {
    Vector3 forward, up;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 1, 0}},  {{1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
      {{1, 1, 0}, {0, 1, 0}},  {{0, 1, 0}, {0, 0, 1}},  {{0.3f, -0.2f, 0.9f}, {0.1f, 1, 0.2f}},
  };
  for (const Case& c : cases) {
    const Quaternion q = LookRotation(c.forward, c.up);
    ExpectNear(q * vec::Forward, Normalized(c.forward));
    // Up lies in the plane of forward and the hint, on the hint's side.
    const Vector3 up = q * vec::Up;
    EXPECT_NEAR(glm::dot(up, Normalized(c.forward)), 0.0f, 1e-4f);
    EXPECT_GT(glm::dot(up, c.up), 0.0f);
  }
}

TEST(Rotations, LookRotationDegenerateInputsStayValid) {
  EXPECT_EQ(LookRotation(vec::Zero, vec::Up), IdentityRotation());
  // With a parallel hint no up direction is defined, so just the forward direction and the unit
  // length are checked.
  const Quaternion q = LookRotation(vec::Up, vec::Up);  // hint parallel to forward
  ExpectNear(q * vec::Forward, vec::Up);
  EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
}

TEST(Rotations, NlerpClampsItsParameter) {
  const Quaternion a = IdentityRotation();
  const Quaternion b = Euler({0, 90, 0});
  // Parameters outside 0 to 1 act as the nearest end: -3 gives a, 7 gives b.
  EXPECT_EQ(Nlerp(a, b, -3.0f), a);
  ExpectNear(Nlerp(a, b, 7.0f) * vec::Forward, b * vec::Forward);
  const Vector3 half = Nlerp(a, b, 0.5f) * vec::Forward;
  ExpectNear(half, Normalized({1, 0, 1}));
  // The shorter arc is taken even when the quaternions have opposite signs.
  ExpectNear(Nlerp(a, -b, 0.5f) * vec::Forward, Normalized({1, 0, 1}));
}

TEST(Rotations, EulerTurnsZThenXThenY) {
  ExpectNear(Euler({0, 90, 0}) * vec::Forward, vec::Right);
  ExpectNear(Euler({90, 0, 0}) * vec::Forward, vec::Down);
  ExpectNear(Euler({0, 0, 90}) * vec::Right, vec::Up);
  // z first, then x: right turns up by z, then up turns to forward by x.
  ExpectNear(Euler({90, 0, 90}) * vec::Right, vec::Forward);
}

TEST(Rotations, EulerAnglesRoundTrip) {
  const Vector3 cases[] = {{10, 20, 30}, {0, 270, 0}, {300, 45, 123}, {89, 10, 0}, {0, 0, 0}};
  // The angles themselves are not compared, because different triples can describe one rotation:
  // an x of 300 equals -60.
  for (const Vector3& e : cases) {
    const Quaternion q = Euler(e);
    const Quaternion back = Euler(EulerAngles(q));
    // Opposite signs mean the same rotation, hence the absolute value of the dot product.
    EXPECT_GT(std::fabs(glm::dot(q, back)), 0.99999f) << e.x << " " << e.y << " " << e.z;
  }
  ExpectNear(EulerAngles(Euler({10, 20, 30})), {10, 20, 30}, 1e-2f);
}

TEST(Rotations, FromToRotationTurnsOneDirectionOntoAnother) {
  // Up to down is the hard pair: the cross product of opposite directions is zero and gives no
  // turning axis.
  const Vector3 pairs[][2] = {{vec::Up, vec::Right}, {vec::Up, vec::Down}, {{1, 2, 3}, {-3, 1, 0.5f}}};
  for (const auto& p : pairs) ExpectNear(FromToRotation(p[0], p[1]) * Normalized(p[0]), Normalized(p[1]));
}

TEST(Numbers, RoundToEvenBreaksTiesToTheEvenNeighbour) {
  const std::pair<float, int> cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {2.51f, 3}, {19.7f, 20}, {-0.5f, 0}};
  for (auto [v, expected] : cases) EXPECT_EQ(RoundToEven(v), expected) << v;
}

TEST(Colors, LerpClampsAndBytesMapToUnitRange) {
  // Unclamped, a parameter of 2 would overshoot white.
  const Color c = Lerp(Color::Black(), Color::White(), 2.0f);
  EXPECT_EQ(c, Color::White());
  // 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(Color::FromBytes(255, 0, 51).b, 0.2f);
}

}  // namespace
}  // namespace platform
