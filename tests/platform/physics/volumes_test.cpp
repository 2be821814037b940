/*
 * Tests overlaps, bounds, segment distances, raycasts and the building of volumes from a shape and
 * a pose. Hand-worked tables pin down pairs that just touch or just miss, and seeded random tests
 * compare Overlaps with a slower answer. The checks build on each other: the segment distances are
 * first compared with sampled points, then SegmentBoxDistanceSquared serves as the reference for
 * capsule-box and box-box overlap. Random cases too near the border are skipped, and counters make
 * sure that plenty of both outcomes remain.
 */
#include "platform/physics/volumes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace platform::physics {
namespace {

// How far a box with half extents of 1 reaches along x once it is turned 45 degrees about z: half
// the diagonal of a 2 by 2 square.
constexpr float kRoot2 = 1.41421356f;
constexpr float kInf = std::numeric_limits<float>::infinity();

void ExpectNear(const Vector3& a, const Vector3& b, float eps, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

SphereVolume Sphere(Vector3 c, float r) { return {c, r}; }
// `half` runs from the center to one end of the inner segment, and the radius comes on top: half
// (0, 1, 0) with radius 0.5 puts the tip at y = 1.5.
CapsuleVolume Capsule(Vector3 c, Vector3 half, float r) { return {c, half, r}; }
// The volume is filled as center, rotation, half extents, while this helper takes the rotation
// last so that it can be left out.
BoxVolume Box(Vector3 c, Vector3 half, const Quaternion& q = IdentityRotation()) { return {c, q, half}; }
Quaternion AboutY(float deg) { return glm::angleAxis(glm::radians(deg), Vector3(0, 1, 0)); }
Quaternion AboutZ(float deg) { return glm::angleAxis(glm::radians(deg), Vector3(0, 0, 1)); }

TEST(Volumes, OverlapTable) {
  const Vector3 up(0, 1, 0);
  struct Case {
    const char* name;
    Volume a, b;
    bool overlap;
  };
  // Touching counts as overlap. Distances near a corner are diagonal: a sphere center at (1.3,
  // 1.3) is 0.3 × √2 = 0.42 from the box edge and within radius 0.5, while at (1.4, 1.4) it is
  // 0.57 away and misses. In the edge-edge rows each box reaches √2 along x, so they meet at a
  // center distance of 2√2, and the two rows lie 0.05 to either side of it.
  const Case cases[] = {
      {"spheres touching", Sphere({0, 0, 0}, 1), Sphere({2, 0, 0}, 1), true},
      {"spheres apart", Sphere({0, 0, 0}, 1), Sphere({2.01f, 0, 0}, 1), false},
      {"sphere inside sphere", Sphere({0, 0, 0}, 3), Sphere({0.5f, 0, 0}, 0.1f), true},

      {"sphere touching box face", Sphere({1.5f, 0, 0}, 0.5f), Box({}, {1, 1, 1}), true},
      {"sphere off box face", Sphere({1.51f, 0, 0}, 0.5f), Box({}, {1, 1, 1}), false},
      {"sphere near box corner", Sphere({1.3f, 1.3f, 0}, 0.5f), Box({}, {1, 1, 1}), true},
      {"sphere off box corner", Sphere({1.4f, 1.4f, 0}, 0.5f), Box({}, {1, 1, 1}), false},
      {"sphere at rotated box corner", Sphere({kRoot2 + 0.49f, 0, 0}, 0.5f), Box({}, {1, 1, 1}, AboutZ(45)), true},
      {"sphere off rotated box corner", Sphere({kRoot2 + 0.52f, 0, 0}, 0.5f), Box({}, {1, 1, 1}, AboutZ(45)), false},
      {"sphere inside box", Sphere({0.2f, 0, 0}, 0.1f), Box({}, {1, 1, 1}), true},

      {"sphere touching capsule tip", Sphere({0, 2, 0}, 0.5f), Capsule({}, up, 0.5f), true},
      {"sphere off capsule tip", Sphere({0, 2.02f, 0}, 0.5f), Capsule({}, up, 0.5f), false},
      {"sphere touching capsule side", Sphere({1, 0, 0}, 0.5f), Capsule({}, up, 0.5f), true},
      {"sphere near capsule end cap", Sphere({0.7f, 1.7f, 0}, 0.5f), Capsule({}, up, 0.5f), true},
      {"sphere off capsule end cap", Sphere({0.72f, 1.72f, 0}, 0.5f), Capsule({}, up, 0.5f), false},
      // Inside the infinite cylinder's radius but beyond the rounded cap.
      {"sphere beside cap rim", Sphere({0.5f, 1.4f, 0}, 0.1f), Capsule({}, up, 0.5f), false},

      {"capsules side by side", Capsule({0, 0, 0}, up, 0.5f), Capsule({1, 0, 0}, up, 0.5f), true},
      {"capsules apart", Capsule({0, 0, 0}, up, 0.5f), Capsule({1.02f, 0, 0}, up, 0.5f), false},
      {"capsules crossing", Capsule({0, 0, 0}, {1, 0, 0}, 0.5f), Capsule({0, 0.99f, 0}, {0, 0, 1}, 0.5f), true},
      {"capsules crossing apart", Capsule({0, 0, 0}, {1, 0, 0}, 0.5f), Capsule({0, 1.02f, 0}, {0, 0, 1}, 0.5f), false},
      {"capsules end to end", Capsule({0, 0, 0}, up, 0.5f), Capsule({0, 3, 0}, up, 0.5f), true},
      {"capsules end to end apart", Capsule({0, 0, 0}, up, 0.5f), Capsule({0, 3.02f, 0}, up, 0.5f), false},
      {"capsules caps diagonal", Capsule({0, 0, 0}, up, 0.5f), Capsule({0.7f, 2.7f, 0}, up, 0.5f), true},
      {"capsules caps diagonal apart", Capsule({0, 0, 0}, up, 0.5f), Capsule({0.72f, 2.72f, 0}, up, 0.5f), false},

      {"capsule on box top", Capsule({0, 1.5f, 0}, {1, 0, 0}, 0.5f), Box({}, {1, 1, 1}), true},
      {"capsule above box top", Capsule({0, 1.52f, 0}, {1, 0, 0}, 0.5f), Box({}, {1, 1, 1}), false},
      {"capsule along box edge", Capsule({1.3f, 1.3f, 0}, {0, 0, 1}, 0.5f), Box({}, {1, 1, 1}), true},
      {"capsule off box edge", Capsule({1.4f, 1.4f, 0}, {0, 0, 1}, 0.5f), Box({}, {1, 1, 1}), false},
      {"capsule cap touching box face", Capsule({3, 0, 0}, {1.5f, 0, 0}, 0.5f), Box({}, {1, 1, 1}), true},
      {"capsule cap off box face", Capsule({3.02f, 0, 0}, {1.5f, 0, 0}, 0.5f), Box({}, {1, 1, 1}), false},
      {"capsule through box", Capsule({0, 0, 0}, {0, 5, 0}, 0.1f), Box({}, {1, 1, 1}), true},
      {"capsule at rotated box corner", Capsule({kRoot2 + 0.49f, 0, 0}, up, 0.5f), Box({}, {1, 1, 1}, AboutZ(45)), true},
      {"capsule off rotated box corner", Capsule({kRoot2 + 0.52f, 0, 0}, up, 0.5f), Box({}, {1, 1, 1}, AboutZ(45)), false},

      {"boxes touching", Box({}, {1, 1, 1}), Box({2, 0, 0}, {1, 1, 1}), true},
      {"boxes apart", Box({}, {1, 1, 1}), Box({2.01f, 0, 0}, {1, 1, 1}), false},
      {"box inside box", Box({}, {2, 2, 2}), Box({0.5f, 0, 0}, {0.1f, 0.2f, 0.3f}, AboutZ(30)), true},
      {"rotated box corner on face", Box({}, {1, 1, 1}), Box({1 + kRoot2 - 0.01f, 0, 0}, {1, 1, 1}, AboutZ(45)), true},
      {"rotated box corner off face", Box({}, {1, 1, 1}), Box({1 + kRoot2 + 0.02f, 0, 0}, {1, 1, 1}, AboutZ(45)), false},
      // Only an edge-edge cross axis (world x = y-edge × z-edge) separates these.
      {"edges crossing", Box({}, {1, 1, 1}, AboutY(45)), Box({2 * kRoot2 - 0.05f, 0, 0}, {1, 1, 1}, AboutZ(45)), true},
      {"edges apart", Box({}, {1, 1, 1}, AboutY(45)), Box({2 * kRoot2 + 0.05f, 0, 0}, {1, 1, 1}, AboutZ(45)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Overlaps(c.a, c.b), c.overlap) << c.name;
    // The table lists mixed pairs in one order only, such as sphere then box, so the swap is what
    // covers the other argument order.
    EXPECT_EQ(Overlaps(c.b, c.a), c.overlap) << c.name << " (swapped)";
  }
}

TEST(Volumes, BoundsContainTheVolume) {
  // The turn widens x and y from 1 to √2, but z is the rotation axis and keeps its half extent of
  // 1, giving 2 to 4.
  const Aabb box = Bounds(Box({1, 2, 3}, {1, 1, 1}, AboutZ(45)));
  ExpectNear(box.min, {1 - kRoot2, 2 - kRoot2, 2}, 1e-5f, "rotated box");
  ExpectNear(box.max, {1 + kRoot2, 2 + kRoot2, 4}, 1e-5f, "rotated box");
  // One component of the half segment is negative, so the bounds have to use its absolute value:
  // along y, 2 + 0.5 = 2.5 on both sides.
  const Aabb cap = Bounds(Capsule({0, 0, 0}, {1, -2, 0}, 0.5f));
  ExpectNear(cap.min, {-1.5f, -2.5f, -0.5f}, 1e-6f, "capsule");
  ExpectNear(cap.max, {1.5f, 2.5f, 0.5f}, 1e-6f, "capsule");
}

// Segment distances checked against dense sampling of the first segment: the exact
// value may not exceed the sampled minimum, nor undercut it by more than the spacing.
TEST(Volumes, SegmentDistancesMatchSampling) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  auto vec = [&] { return Vector3(u(rng), u(rng), u(rng)); };
  constexpr int kSamples = 2000;
  for (int iter = 0; iter < 300; ++iter) {
    // In every tenth round the first segment shrinks to a point, which gives a direction of zero
    // length.
    const Vector3 a = vec(), b = iter % 10 == 0 ? a : vec();
    // In every seventh round the second segment is nearly or exactly a point. Adding 1e-8 to a
    // coordinate near 1 is lost to float rounding, so d then usually equals c.
    const Vector3 c = vec(), d = iter % 7 == 0 ? c + Vector3(0, 0, 1e-8f) : vec();
    const BoxVolume box = Box(vec() * 0.5f, glm::abs(vec()) * 0.5f, glm::normalize(Quaternion(u(rng), u(rng), u(rng), u(rng))));
    float segSampled = 1e30f, boxSampled = 1e30f;
    for (int i = 0; i <= kSamples; ++i) {
      // The loop includes i = kSamples, so both ends of the segment are sampled. The nearest point
      // is often an end.
      const Vector3 p = a + (b - a) * (float(i) / kSamples);
      segSampled = std::min(segSampled, std::sqrt(PointSegmentDistanceSquared(p, c, d)));
      boxSampled = std::min(boxSampled, std::sqrt(PointBoxDistanceSquared(p, box)));
    }
    // A distance changes no faster than the point moves, so the sampled minimum is off by less
    // than one spacing. A segment of length 4 gives 4 / 2000 + 0.0001 = 0.0021.
    const float tolerance = glm::length(b - a) / kSamples + 1e-4f;
    // Roots are taken before comparing because the tolerance is a length, not a squared length.
    const float seg = std::sqrt(SegmentSegmentDistanceSquared(a, b, c, d));
    const float toBox = std::sqrt(SegmentBoxDistanceSquared(a, b, box));
    // Sampled points lie on the segment, so the exact minimum can exceed the sampled one only by
    // rounding, whatever the spacing.
    EXPECT_LE(seg, segSampled + 1e-4f) << iter;
    EXPECT_GE(seg, segSampled - tolerance) << iter;
    EXPECT_LE(toBox, boxSampled + 1e-4f) << iter;
    EXPECT_GE(toBox, boxSampled - tolerance) << iter;
  }
}

// The capsule-box test settles most pairs by clipping against two boxes and leaves only
// the rest to the exact distance; both routes must give the exact answer.
TEST(Volumes, CapsuleBoxShortcutsAgreeWithTheDistance) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  int overlapping = 0, separated = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    // The 0.05 keeps the box from becoming flat, and the center stays within 0.3 of the origin on
    // each axis, so that the capsules below both hit and miss it often.
    const BoxVolume box = Box(Vector3(u(rng), u(rng), u(rng)) * 0.3f, Vector3(0.05f) + glm::abs(Vector3(u(rng), u(rng), u(rng))) * 0.5f,
                              glm::normalize(Quaternion(u(rng), u(rng), u(rng), u(rng))));
    Vector3 half(u(rng), u(rng), u(rng));
    if (iter % 5 == 0) half = Vector3(0, half.y, 0);  // parallel to a world axis
    if (iter % 11 == 0) half = Vector3(0);            // a sphere
    // The radius runs from 0.05 to 0.45, so it is never zero, even when the segment is.
    const CapsuleVolume cap = Capsule(Vector3(u(rng), u(rng), u(rng)) * 1.5f, half, 0.05f + 0.4f * std::fabs(u(rng)));
    // A capsule is the set of points within its radius of the segment from A to B, so it meets the
    // box exactly when the segment is no farther away than the radius. Squares compare the same
    // way and need no root.
    const float d2 = SegmentBoxDistanceSquared(cap.A(), cap.B(), box);
    const float r2 = cap.radius * cap.radius;
    // The band is on squared distances. For a radius of 0.25 it amounts to about 0.0001 / (2 ×
    // 0.25) = 0.0002 of distance.
    if (std::fabs(d2 - r2) < 1e-4f) continue;  // too close to call
    EXPECT_EQ(Overlaps(cap, box), d2 <= r2) << iter;
    (d2 <= r2 ? overlapping : separated)++;
  }
  // Changing the random ranges above can starve one outcome, and these two limits turn that into a
  // failure instead of a test that checks little.
  EXPECT_GT(overlapping, 2000);
  EXPECT_GT(separated, 2000);
}

// Two solid boxes meet exactly when one of the 24 edges touches the other box (an edge
// pierces a face, or one box holds the other). That independent rule checks the SAT on
// random boxes, away from the borderline.
TEST(Volumes, BoxSeparatingAxesAgreeWithEdgeTest) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  auto randomBox = [&] {
    return Box(Vector3(u(rng), u(rng), u(rng)) * 1.5f, Vector3(0.2f) + glm::abs(Vector3(u(rng), u(rng), u(rng))),
               glm::normalize(Quaternion(u(rng), u(rng), u(rng), u(rng))));
  };
  // Returns the smallest distance from the 12 edges of `from` to the solid box `to`, which is zero
  // as soon as one edge touches or enters it. It is one-sided, so callers need it both ways round.
  auto edgeDistance = [](const BoxVolume& from, const BoxVolume& to) {
    const glm::mat3 m = glm::mat3_cast(from.rotation);
    float best = 1e30f;
    for (int axis = 0; axis < 3; ++axis) {
      // The two signs pick one of the four edges parallel to `axis`; three axes times four edges
      // gives all 12.
      for (int s1 : {-1, 1}) {
        for (int s2 : {-1, 1}) {
          // This leads from the box center to the middle of the edge. The columns of m are the
          // box's axes in world space, and the modulo wraps the other two indices: axis 2 uses 0
          // and 1.
          Vector3 offset = m[(axis + 1) % 3] * (from.halfExtents[(axis + 1) % 3] * s1) +
                           m[(axis + 2) % 3] * (from.halfExtents[(axis + 2) % 3] * s2);
          const Vector3 along = m[axis] * from.halfExtents[axis];
          const Vector3 p = from.center + offset;
          best = std::min(best, std::sqrt(SegmentBoxDistanceSquared(p - along, p + along, to)));
        }
      }
    }
    return best;
  };
  int overlapping = 0, separated = 0;
  for (int iter = 0; iter < 3000; ++iter) {
    const BoxVolume a = randomBox(), b = randomBox();
    // Both directions are needed when one box holds the other. The outer box's edges may stay
    // clear of the inner one, but the inner box's edges lie inside the outer, at distance zero.
    const float gap = std::min(edgeDistance(a, b), edgeDistance(b, a));
    // Rounding can turn a touch into a tiny positive gap, so those pairs are dropped. An exact
    // zero is kept and counts as contact.
    if (gap > 0.0f && gap < 1e-3f) continue;  // too close to call either way
    const bool expected = gap == 0.0f;
    EXPECT_EQ(Overlaps(a, b), expected) << iter << " gap " << gap;
    (expected ? overlapping : separated)++;
  }
  // Both outcomes must have been exercised for the check to mean anything.
  EXPECT_GT(overlapping, 300);
  EXPECT_GT(separated, 300);
}

TEST(Volumes, RaycastTable) {
  const Vector3 up(0, 1, 0);
  struct Case {
    const char* name;
    Volume v;
    Vector3 origin, direction;
    float maxDistance;
    bool hit;
    // Distance and normal are compared only for rows that expect a hit; rows that miss leave them
    // zero.
    float distance;
    Vector3 normal;
  };
  // A unit direction, so the hit distance is in world units: the rotated box row starts 5√2 from
  // the center and meets the face 1 before it.
  const Vector3 diag = glm::normalize(Vector3(1, 1, 0));
  // Rays that start inside a volume are expected to miss. For the sphere off center, x = 0.6
  // leaves √(1 - 0.36) = 0.8 in z, so a start at z = -5 travels 4.2. For the box turned about y,
  // the half extent of 3 ends up along x, so the face is at -3, 2 from the start. For the end cap
  // from the side, y = 1.3 is 0.3 above the segment's end, leaving √(0.25 - 0.09) = 0.4, hence
  // 4.6.
  const Case cases[] = {
      {"sphere head on", Sphere({}, 1), {0, 0, -5}, {0, 0, 1}, 10, true, 4, {0, 0, -1}},
      {"sphere off center", Sphere({}, 1), {0.6f, 0, -5}, {0, 0, 1}, 10, true, 4.2f, {0.6f, 0, -0.8f}},
      {"sphere beyond max distance", Sphere({}, 1), {0, 0, -5}, {0, 0, 1}, 3.9f, false, 0, {}},
      {"sphere behind the ray", Sphere({}, 1), {0, 0, -5}, {0, 0, -1}, 10, false, 0, {}},
      {"sphere missed", Sphere({}, 1), {1.01f, 0, -5}, {0, 0, 1}, 10, false, 0, {}},
      {"sphere from inside", Sphere({}, 1), {0, 0.5f, 0}, {0, 0, 1}, 10, false, 0, {}},

      {"box face", Box({}, {1, 2, 3}, AboutY(90)), {-5, 0, 0}, {1, 0, 0}, 10, true, 2, {-1, 0, 0}},
      {"rotated box face", Box({}, {1, 1, 1}, AboutZ(45)), {-5, -5, 0}, diag, 10, true, 5 * kRoot2 - 1, -diag},
      {"box from inside", Box({}, {1, 1, 1}), {0.5f, 0, 0}, {1, 0, 0}, 10, false, 0, {}},
      {"box parallel outside", Box({}, {1, 1, 1}), {-5, 1.01f, 0}, {1, 0, 0}, 10, false, 0, {}},
      {"box beyond max distance", Box({}, {1, 1, 1}), {-5, 0, 0}, {1, 0, 0}, 3.9f, false, 0, {}},

      {"capsule side", Capsule({}, up, 0.5f), {-5, 0.5f, 0}, {1, 0, 0}, 10, true, 4.5f, {-1, 0, 0}},
      {"capsule tip", Capsule({}, up, 0.5f), {0, 5, 0}, {0, -1, 0}, 10, true, 3.5f, {0, 1, 0}},
      {"capsule end cap from the side", Capsule({}, up, 0.5f), {-5, 1.3f, 0}, {1, 0, 0}, 10, true, 4.6f, {-0.8f, 0.6f, 0}},
      {"capsule end cap along the axis", Capsule({}, up, 0.5f), {0.3f, 5, 0}, {0, -1, 0}, 10, true, 3.6f, {0.6f, 0.8f, 0}},
      {"capsule lower cap", Capsule({}, up, 0.5f), {0, -5, 0}, {0, 1, 0}, 10, true, 3.5f, {0, -1, 0}},
      {"capsule missed above", Capsule({}, up, 0.5f), {-5, 1.51f, 0}, {1, 0, 0}, 10, false, 0, {}},
      {"capsule from inside", Capsule({}, up, 0.5f), {0, 1.2f, 0}, {1, 0, 0}, 10, false, 0, {}},
      {"capsule of zero length", Capsule({}, {}, 1), {0, 0, -5}, {0, 0, 1}, 10, true, 4, {0, 0, -1}},
      // A miss stays a miss when the ray is unlimited.
      {"sphere missed, unlimited", Sphere({}, 1), {1.01f, 0, -5}, {0, 0, 1}, kInf, false, 0, {}},
      {"box missed, unlimited", Box({}, {1, 1, 1}), {1.01f, 0, -5}, {0, 0, 1}, kInf, false, 0, {}},
      {"capsule missed, unlimited", Capsule({}, up, 0.5f), {-5, 1.51f, 0}, {1, 0, 0}, kInf, false, 0, {}},
      {"capsule hit, unlimited", Capsule({}, up, 0.5f), {-5, 0, 0}, {1, 0, 0}, kInf, true, 4.5f, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto hit = Raycast(c.v, c.origin, c.direction, c.maxDistance);
    // Stops the test on a mismatch, because the lines below read the hit and trust that the row
    // expects one.
    ASSERT_EQ(hit.has_value(), c.hit) << c.name;
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
    ExpectNear(hit->normal, glm::normalize(c.normal), 1e-4f, c.name);
  }
}

TEST(Volumes, ScaleAndCenterFollowThePose) {
  Pose pose;
  pose.position = {1, 2, 3};
  pose.rotation = AboutY(90);  // local +x turns to world −z
  pose.scale = {2, -3, 0.5f};

  // The shape's center (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2), then moved by the
  // position to (1, 2, 1). Scaling after the turn would stretch z by 0.5 instead.
  const SphereVolume s = MakeVolume(SphereShape{0.5f, {1, 0, 0}}, pose);
  EXPECT_FLOAT_EQ(s.radius, 1.5f);  // largest |scale|
  ExpectNear(s.center, {1, 2, 1}, 1e-5f, "sphere center scaled then turned");

  // A negative scale must not give a negative half extent, so -3 becomes 3.
  const BoxVolume b = MakeVolume(BoxShape{{1, 1, 1}, {}}, pose);
  ExpectNear(b.halfExtents, {2, 3, 0.5f}, 1e-6f, "box half extents");

  // Along x: full height 4 × 2 = 8, radius 0.5 × max(3, 0.5) = 1.5, so the segment is
  // 2 × (4 − 1.5) long, turned to world z.
  const CapsuleVolume c = MakeVolume(CapsuleShape{0.5f, 4, Axis::X, {}}, pose);
  EXPECT_FLOAT_EQ(c.radius, 1.5f);
  // The sign is dropped because a capsule is the same whichever end the half segment points to.
  ExpectNear(glm::abs(c.halfSegment), {0, 0, 2.5f}, 1e-5f, "capsule segment");

  // A capsule shorter than its diameter is a sphere.
  const CapsuleVolume round = MakeVolume(CapsuleShape{1, 1.5f, Axis::Y, {}}, Pose{});
  EXPECT_EQ(round.halfSegment, Vector3(0.0f));
}

}  // namespace
}  // namespace platform::physics
