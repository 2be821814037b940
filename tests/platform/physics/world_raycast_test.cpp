/*
 * Fires rays at a physics World and compares the body, point, distance, normal and triangle index
 * of the nearest hit with values worked out from the geometry. Bodies are described by two small
 * builders, added on a layer and queried straight away; only one test runs a simulation step
 * first, so queries must not depend on stepping. Mesh faces count from their outer side only,
 * which decides what a ray that starts inside a mesh can hit. The last test leaves the World out
 * and checks which meshes shape creation rejects and what the error says.
 */
#include "platform/physics/mesh_shape.h"
#include "platform/physics/world.h"

#include "platform/physics/test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace platform::physics {
namespace {

using testing::Icosphere;
using testing::Triangle;

constexpr int kGround = 3;
constexpr LayerMask kGroundMask = LayerBit(kGround);

// The tolerance holds for each axis on its own, so the two points may lie up to about 1.7 * eps
// apart.
void ExpectNear(const Vector3& a, const Vector3& b, float eps, const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Motion and trigger flag keep the BodyDesc defaults; the default layer is the one kGroundMask
// selects.
BodyDesc MeshBody(MeshShapeRef shape, Pose pose = {}, int layer = kGround) {
  BodyDesc d;
  d.shape = std::move(shape);
  d.pose = pose;
  d.layer = layer;
  return d;
}

// Sets the position only: rotation and scale stay at the Pose defaults.
BodyDesc Primitive(Shape shape, Vector3 position, int layer, Motion motion = Motion::Static, bool trigger = false) {
  BodyDesc d;
  d.shape = std::move(shape);
  d.pose.position = position;
  d.layer = layer;
  d.motion = motion;
  d.isTrigger = trigger;
  return d;
}

// Bullet's triangle test must agree with our winding: counter-clockwise seen from outside
// is the front. Checked with and without scale (the scaled shape takes another path).
TEST(WorldRaycast, CounterClockwiseTrianglesFaceOutward) {
  // Edges along +x and then +y have the cross product +z, so the front of this triangle looks
  // towards +z.
  const MeshShapeRef tri = MeshShape::Create(Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), "triangle");
  for (const Vector3 scale : {Vector3(1), Vector3(2, 3, 0.5f)}) {
    World world;
    Pose pose;
    pose.scale = scale;
    const BodyId id = world.Add(MeshBody(tri, pose));
    // The point is scaled with the shape so that it stays inside the triangle: (2, 3, 0.5) moves
    // it to (0.4, 0.6, 0).
    const Vector3 target = Vector3(0.2f, 0.2f, 0) * scale;
    const auto front = world.Raycast(target + Vector3(0, 0, 1), {0, 0, -1}, 5, kGroundMask);
    ASSERT_TRUE(front) << "scale " << scale.x;
    EXPECT_EQ(front->body, id);
    EXPECT_EQ(front->triangleIndex, 0);
    EXPECT_NEAR(front->distance, 1.0f, 1e-5f);
    ExpectNear(front->normal, {0, 0, 1}, 1e-5f);
    ExpectNear(front->point, target, 1e-5f);
    // The same point approached from behind: it lies 1 away, well within the range of 5, so only
    // the facing can rule it out.
    EXPECT_FALSE(world.Raycast(target - Vector3(0, 0, 1), {0, 0, 1}, 5, kGroundMask)) << "back face, scale " << scale.x;
  }
}

TEST(WorldRaycast, MeshNormalsAreInterpolatedFromTheVertices) {
  // A coarse sphere (80 faces): the flat face normal is far from the smooth one.
  const Mesh mesh = Icosphere(1, 10.0f);
  const MeshShapeRef shape = MeshShape::Create(mesh, "ball");
  struct Case {
    const char* name;
    Pose pose;
  };
  Pose turned;
  turned.position = {5, -2, 1};
  turned.rotation = glm::angleAxis(0.7f, glm::normalize(Vector3(1, 2, 3)));
  Pose squashed = turned;
  squashed.scale = {2, 0.5f, 1.5f};
  const Case cases[] = {{"identity", {}}, {"turned", turned}, {"turned and squashed", squashed}};
  for (const Case& c : cases) {
    World world;
    world.Add(MeshBody(shape, c.pose));
    // Every seventh of the 80 faces, 0 to 77, gives 12 rays for each pose.
    for (size_t t = 0; t < mesh.TriangleCount(); t += 7) {
      // Aim at a point inside the face with uneven barycentric weights.
      const float w[3] = {0.5f, 0.3f, 0.2f};
      Vector3 local(0), localNormal(0);
      for (int k = 0; k < 3; ++k) {
        local += mesh.positions[mesh.indices[3 * t + k]] * w[k];
        localNormal += mesh.normals[mesh.indices[3 * t + k]] * w[k];
      }
      // Scale is applied first, then rotation, then translation; another order would miss the face
      // in the squashed pose.
      const Vector3 target = c.pose.position + c.pose.rotation * (local * c.pose.scale);
      // Normals are divided by the scale, not multiplied, to stay perpendicular to a stretched
      // surface. With scale (2, 0.5, 1.5) the direction (1, 1, 0) becomes (0.5, 2, 0) before it is
      // rotated and normalized.
      const Vector3 expected = glm::normalize(c.pose.rotation * (localNormal / c.pose.scale));
      // Starts two units out along the expected normal and runs back through the target, so the
      // hit must be the target itself.
      const auto hit = world.Raycast(target + expected * 2.0f, -expected, 5, kGroundMask);
      ASSERT_TRUE(hit) << c.name << " triangle " << t;
      // The index counts triangles in the order of the source mesh, so the shape must not expose a
      // reordering of its own.
      EXPECT_EQ(hit->triangleIndex, int32_t(t)) << c.name;
      ExpectNear(hit->point, target, 1e-3f, c.name);
      ExpectNear(hit->normal, expected, 1e-4f, c.name);
      EXPECT_NEAR(glm::length(hit->normal), 1.0f, 1e-5f);
    }
  }
}

// Both spheres are centred on the origin with their faces outward, so a ray from the centre meets
// back faces only.
TEST(WorldRaycast, RaysFromInsideAClosedMeshDoNotHitItsInside) {
  World world;
  const MeshShapeRef inner = MeshShape::Create(Icosphere(2, 5.0f), "inner");
  const MeshShapeRef outer = MeshShape::Create(Icosphere(2, 8.0f), "outer");
  world.Add(MeshBody(inner));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 1, 0}, 100, kAllLayers));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0.3f, -0.2f, 0.9f}, 100, kAllLayers));
  // Inside two nested shells a ray sees only back faces: still nothing.
  const BodyId outerId = world.Add(MeshBody(outer));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 1, 0}, 100, kAllLayers));
  // From outside both, the outer shell is the first front face.
  const auto hit = world.Raycast({0, 20, 0}, {0, -1, 0}, 100, kAllLayers);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, outerId);
  // Top of the outer sphere at y = 8: 20 - 8 = 12.
  EXPECT_NEAR(hit->distance, 12.0f, 1e-3f);
  // Between the shells, looking in: the inner sphere's outside.
  const auto between = world.Raycast({0, 6.5f, 0}, {0, -1, 0}, 100, kAllLayers);
  ASSERT_TRUE(between);
  // 6.5 - 5 = 1.5, measured from a start inside the outer shell.
  EXPECT_NEAR(between->distance, 1.5f, 1e-3f);
}

TEST(WorldRaycast, PrimitivesInTheGridAndMoving) {
  // Origins are relative to the body, and directions need not have unit length. The distance is in
  // world units: the sphere rays have direction length 2 but still travel 5 - 1 = 4.
  struct Case {
    const char* name;
    Shape shape;
    Motion motion;
    Vector3 origin, direction;
    float distance;
    Vector3 normal;
  };
  // The numbers fix what the shape sizes mean. The box is hit at y = 9 - 7 = 2, so its sizes are
  // half extents. The capsule tip is hit at 4 - 2.5 = 1.5, so its length of 3 includes the round
  // caps.
  const Case cases[] = {
      {"static sphere", SphereShape{1}, Motion::Static, {0, 0, -5}, {0, 0, 2}, 4, {0, 0, -1}},
      {"moving sphere", SphereShape{1}, Motion::Moving, {0, 0, -5}, {0, 0, 2}, 4, {0, 0, -1}},
      {"static box", BoxShape{{1, 2, 3}}, Motion::Static, {0, 9, 0}, {0, -1, 0}, 7, {0, 1, 0}},
      {"moving box", BoxShape{{1, 2, 3}}, Motion::Moving, {0, 9, 0}, {0, -1, 0}, 7, {0, 1, 0}},
      {"static capsule side", CapsuleShape{0.5f, 3, Axis::Z}, Motion::Static, {4, 0, 0.5f}, {-1, 0, 0}, 3.5f, {1, 0, 0}},
      {"static capsule tip", CapsuleShape{0.5f, 3, Axis::Z}, Motion::Static, {0, 0, -4}, {0, 0, 1}, 2.5f, {0, 0, -1}},
      {"moving capsule tip", CapsuleShape{0.5f, 3, Axis::Z}, Motion::Moving, {0, 0, 4}, {0, 0, -1}, 2.5f, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    // Cells much smaller than the bodies make each shape span several of them; the sphere is 2
    // wide, or 8 cells.
    World world({.cellSize = 0.25f});
    // Kept away from the origin so that mixing up local and world coordinates shows in the hit
    // point.
    const BodyId id = world.Add(Primitive(c.shape, {2, 1, 0}, 7, c.motion));
    const Vector3 origin = c.origin + Vector3(2, 1, 0);
    const auto hit = world.Raycast(origin, c.direction, 20, LayerBit(7));
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->body, id) << c.name;
    // Primitives have no triangles and report -1.
    EXPECT_EQ(hit->triangleIndex, -1) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
    ExpectNear(hit->normal, c.normal, 1e-4f, c.name);
    ExpectNear(hit->point, origin + glm::normalize(c.direction) * c.distance, 1e-4f, c.name);
    // Stopping 0.01 short must miss. If the limit were counted in multiples of the direction, the
    // sphere rays would reach 3.99 * 2 and still hit.
    EXPECT_FALSE(world.Raycast(origin, c.direction, c.distance - 0.01f, LayerBit(7))) << c.name << " max distance";
    EXPECT_FALSE(world.Raycast(origin, c.direction, 20, ~LayerBit(7))) << c.name << " masked out";
  }
}

// The ray falls from y = 12 through three bodies: the blade's top at 11.2 (distance 0.8), the
// hair's at 10.45 (1.55) and the ground's at 10 (2). Mask, trigger setting and reach then decide
// which one is reported.
TEST(WorldRaycast, MaskTriggersAndDistanceChooseTheHit) {
  World world;
  const MeshShapeRef ground = MeshShape::Create(Icosphere(2, 10.0f), "ground");
  const BodyId groundId = world.Add(MeshBody(ground));
  BodyDesc hair = Primitive(CapsuleShape{0.1f, 0.5f, Axis::Y}, {0, 10.2f, 0}, 8, Motion::Static, true);
  hair.userValue = 42;
  const BodyId hairId = world.Add(hair);
  const BodyId blade = world.Add(Primitive(SphereShape{0.2f}, {0, 11.0f, 0}, 9, Motion::Moving));

  struct Case {
    const char* name;
    LayerMask mask;
    TriggerQuery triggers;
    float maxDistance;
    // A null id means that no hit is expected.
    BodyId expected;
  };
  const Case cases[] = {
      {"everything: the blade is first", kAllLayers, TriggerQuery::Collide, 5, blade},
      {"ground only", kGroundMask, TriggerQuery::Collide, 5, groundId},
      {"hair and ground", kGroundMask | LayerBit(8), TriggerQuery::Collide, 5, hairId},
      {"hair and ground, triggers ignored", kGroundMask | LayerBit(8), TriggerQuery::Ignore, 5, groundId},
      {"hair only, triggers ignored", LayerBit(8), TriggerQuery::Ignore, 5, {}},
      {"ground out of reach", kGroundMask, TriggerQuery::Collide, 1.9f, {}},
      {"no layers", 0, TriggerQuery::Collide, 5, {}},
  };
  for (const Case& c : cases) {
    const auto hit = world.Raycast({0, 12, 0}, {0, -1, 0}, c.maxDistance, c.mask, c.triggers);
    ASSERT_EQ(hit.has_value(), !c.expected.IsNull()) << c.name;
    if (hit) {
      EXPECT_EQ(hit->body, c.expected) << c.name;
    }
  }
  // No trigger argument is passed, so this also pins the default: triggers are hit.
  const auto onHair = world.Raycast({0, 12, 0}, {0, -1, 0}, 5, LayerBit(8));
  ASSERT_TRUE(onHair);
  EXPECT_EQ(onHair->userValue, 42u);
  EXPECT_NEAR(onHair->distance, 12 - (10.2f + 0.25f), 1e-4f);

  // Degenerate queries answer "no hit" instead of failing.
  EXPECT_FALSE(world.Raycast({0, 12, 0}, {0, 0, 0}, 5));
  // A valid ray from here would meet the bodies below, so the miss comes from the query itself.
  EXPECT_FALSE(world.Raycast({0, 12, 0}, {0, -1, 0}, 0));
  EXPECT_FALSE(world.Raycast({0, 12, 0}, {0, -1, 0}, std::nanf("")));
  EXPECT_FALSE(world.Raycast({0, 12, 0}, {0, std::nanf(""), 0}, 5));
  // An infinite ray is fine. (The icosphere has a vertex at its pole, (0, 10, 0).)
  const auto far = world.Raycast({0, 1000, 0}, {0, -1, 0}, std::numeric_limits<float>::infinity(), kGroundMask);
  ASSERT_TRUE(far);
  EXPECT_NEAR(far->distance, 990.0f, 1e-3f);
}

// After the single step at the start, each change is followed directly by a query, which must
// already see it. The hair is static and the blade moving, so both kinds are covered.
TEST(WorldRaycast, MovedAndRemovedBodiesAreSeenAtOnce) {
  World world;
  const MeshShapeRef ground = MeshShape::Create(Icosphere(2, 2.0f), "ground");
  const BodyId mesh = world.Add(MeshBody(ground));
  const BodyId hair = world.Add(Primitive(SphereShape{0.5f}, {10, 0, 0}, 8));
  const BodyId blade = world.Add(Primitive(SphereShape{0.5f}, {-10, 0, 0}, 9, Motion::Moving));
  std::vector<ContactPair> begun;
  world.Step(begun);

  Pose p;
  p.position = {0, 5, 0};
  // The hair's top is now at 5.5, above the ground's at 2, so it is hit first.
  world.SetPose(hair, p);
  auto hit = world.Raycast({0, 9, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, hair);
  p.position = {0, 7, 0};
  // With its top at 7.5 the blade now covers the hair.
  world.SetPose(blade, p);
  hit = world.Raycast({0, 9, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, blade);
  world.Remove(blade);
  world.Remove(hair);
  hit = world.Raycast({0, 9, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, mesh);
  p.position = {0, -3, 0};
  world.SetPose(mesh, p);
  hit = world.Raycast({0, 9, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  // Centre at -3 and radius 2 put the top at -1, and 9 - (-1) = 10.
  EXPECT_NEAR(hit->distance, 10.0f, 1e-3f);
  world.Remove(mesh);
  EXPECT_FALSE(world.Raycast({0, 9, 0}, {0, -1, 0}, 20));
}

TEST(MeshShapeTest, BadMeshesAreRefusedWithTheirName) {
  struct Case {
    const char* name;
    Mesh mesh;
    // A part of the error text, beginning with the quoted shape name so that a bad asset can be
    // found.
    const char* message;
  };
  const Mesh good = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  Mesh noNormals = good;
  noNormals.normals.clear();
  // Each mesh breaks one rule. Having some normals but too few is an error, while having none is
  // allowed, as the end of this test shows.
  const Case cases[] = {
      {"empty", Mesh{}, "'empty': has no triangles"},
      {"ragged", Mesh{good.positions, good.normals, {0, 1}}, "'ragged': index count 2 is not a multiple of 3"},
      {"past end", Mesh{good.positions, good.normals, {0, 1, 3}}, "'past end': index 2 of triangle 0 refers to vertex 3, but the mesh has 3 vertices"},
      {"normals", Mesh{good.positions, {good.normals[0]}, good.indices}, "'normals': has 1 normals for 3 positions"},
      {"nan", Mesh{{{0, 0, 0}, {1, std::nanf(""), 0}, {0, 1, 0}}, {}, {0, 1, 2}}, "'nan': position 1 is not finite"},
  };
  for (const Case& c : cases) {
    try {
      MeshShape::Create(c.mesh, c.name);
      // Reached only when Create returns. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Missing normals are made from the faces.
  const MeshShapeRef made = MeshShape::Create(noNormals, "made");
  // The edges run along +x and +y, so the face normal, and with it that of vertex 1, is +z.
  ExpectNear(made->Normals()[1], {0, 0, 1}, 1e-6f);
}

}  // namespace
}  // namespace platform::physics
