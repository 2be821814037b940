// Short rays against meshes walk the mesh's triangle grid; long ones, rays along an axis,
// and worlds that turn the grid off descend the tree (directly when only one mesh can be
// met). Every way must find the same hit, to the bit: a seeded match must play the same
// whichever way its rays go.

#include "platform/mesh/procedural.h"
#include "platform/physics/mesh_shape.h"
#include "platform/physics/mesh_world.h"
#include "platform/physics/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace platform::physics {
namespace {

constexpr int kGround = 3;
constexpr LayerMask kGroundMask = LayerBit(kGround);

struct SurfaceCase {
  std::string name;
  Mesh mesh;
  Pose pose;
};

std::vector<SurfaceCase> Surfaces() {
  Pose turnedAndStretched;
  turnedAndStretched.position = {1.0f, -2.0f, 0.5f};
  turnedAndStretched.rotation = glm::angleAxis(0.7f, glm::normalize(Vector3(1.0f, 2.0f, 0.5f)));
  turnedAndStretched.scale = {1.5f, 1.0f, 0.8f};
  return {
      {"sphere", meshes::Sphere({8.0f, 32}), {}},
      {"ellipsoid", meshes::Ellipsoid({{8.0f, 6.0f, 7.0f}, 32}), {}},
      {"noisy blob", meshes::Blob({8.0f, 1.5f, 1.2f, 1, 32}), {}},
      {"noisy blob, turned and stretched", meshes::Blob({8.0f, 1.5f, 2.5f, 7, 24}), turnedAndStretched},
      {"rounded box", meshes::RoundedBox({{12.0f, 10.0f, 12.0f}, 3.0f, 32}), {}},
      {"capsule", meshes::Capsule({8.0f, 6.0f, 32}), {}},
      {"torus", meshes::Torus({9.0f, 4.0f, 32}), {}},
  };
}

Vector3 RandomUnit(std::mt19937& rng) {
  std::normal_distribution<float> n(0.0f, 1.0f);
  for (;;) {
    const Vector3 v(n(rng), n(rng), n(rng));
    if (glm::length(v) > 1e-3f) return glm::normalize(v);
  }
}

struct Ray {
  Vector3 origin, direction;
  float length;
};

// A player's ground rays (one unit above a surface point, five long, a little tilted),
// rays from anywhere near the body in any direction (misses, grazes, back faces, rays
// through folds of the blob and the torus' hole) and a few long ones.
std::vector<Ray> RaysFor(const SurfaceCase& s, std::mt19937& rng) {
  auto world = [&](const Vector3& local) { return s.pose.position + s.pose.rotation * (s.pose.scale * local); };
  std::vector<Ray> rays;
  std::uniform_int_distribution<size_t> vertex(0, s.mesh.positions.size() - 1);
  for (int i = 0; i < 1500; ++i) {
    const size_t v = vertex(rng);
    const Vector3 p = world(s.mesh.positions[v]);
    const Vector3 n = glm::normalize(s.pose.rotation * (s.mesh.normals[v] / s.pose.scale));
    rays.push_back({p + n, glm::normalize(-n + 0.3f * RandomUnit(rng)), 5.0f});
  }
  std::uniform_real_distribution<float> coord(-16.0f, 16.0f);
  for (int i = 0; i < 1500; ++i) {
    rays.push_back({world({coord(rng), coord(rng), coord(rng)}), RandomUnit(rng), 7.0f});
  }
  for (int i = 0; i < 50; ++i) rays.push_back({40.0f * RandomUnit(rng), RandomUnit(rng), 100.0f});
  // The snaps' rays: along the world axes, through vertices and edges of flat faces.
  const Vector3 axes[] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  for (int i = 0; i < 300; ++i) {
    const Vector3 p = world(s.mesh.positions[vertex(rng)]);
    const Vector3& axis = axes[i % 3];
    rays.push_back({p - 2.0f * axis, axis, 7.0f});
    rays.push_back({p + 2.0f * axis, -axis, 7.0f});
  }
  return rays;
}

// A grid world and a tree world holding `s`, each with a shape of its own (so that what
// the grid world builds can be told apart).
struct TwoWorlds {
  explicit TwoWorlds(const SurfaceCase& s)
      : gridShape(MeshShape::Create(s.mesh, s.name)), treeShape(MeshShape::Create(s.mesh, s.name)) {
    BodyDesc d;
    d.pose = s.pose;
    d.layer = kGround;
    d.shape = gridShape;
    grid.Add(d);
    d.shape = treeShape;
    tree.Add(d);
  }
  // Casts every ray in both; the hits must be the same to the bit. Returns the grid's hits.
  int Compare(const std::string& name, const std::vector<Ray>& rays) {
    int hits = 0;
    for (const Ray& r : rays) {
      const auto a = grid.Raycast(r.origin, r.direction, r.length, kGroundMask);
      const auto b = tree.Raycast(r.origin, r.direction, r.length, kGroundMask);
      const auto where = [&] {
        return testing::Message() << name << ": ray from (" << r.origin.x << ", " << r.origin.y << ", " << r.origin.z
                                  << ") along (" << r.direction.x << ", " << r.direction.y << ", " << r.direction.z
                                  << ")";
      };
      EXPECT_EQ(a.has_value(), b.has_value()) << where();
      if (!a || !b) continue;
      ++hits;
      EXPECT_EQ(a->distance, b->distance) << where();
      EXPECT_EQ(a->triangleIndex, b->triangleIndex) << where();
      EXPECT_TRUE(a->normal == b->normal && a->point == b->point) << where();
    }
    return hits;
  }
  MeshShapeRef gridShape, treeShape;
  World grid{WorldSettings{0.5f, true}};
  World tree{WorldSettings{0.5f, false}};
};

TEST(MeshRayGrid, RaysThroughTheGridHitWhatTheTreeHitsOnEverySurface) {
  std::mt19937 rng(11);
  for (const SurfaceCase& s : Surfaces()) {
    const MeshShapeRef shape = MeshShape::Create(s.mesh, s.name);
    ASSERT_NE(shape->RayGrid(), nullptr) << s.name << ": a procedural surface is even enough for a grid";
    World grid(WorldSettings{0.5f, true});
    World tree(WorldSettings{0.5f, false});
    for (World* w : {&grid, &tree}) {
      BodyDesc d;
      d.shape = shape;
      d.pose = s.pose;
      d.layer = kGround;
      w->Add(d);
    }
    int hits = 0;
    for (const Ray& r : RaysFor(s, rng)) {
      const auto a = grid.Raycast(r.origin, r.direction, r.length, kGroundMask);
      const auto b = tree.Raycast(r.origin, r.direction, r.length, kGroundMask);
      ASSERT_EQ(a.has_value(), b.has_value()) << s.name << ": ray from (" << r.origin.x << ", " << r.origin.y
                                              << ", " << r.origin.z << ")";
      if (!a) continue;
      ++hits;
      EXPECT_EQ(a->distance, b->distance) << s.name;
      EXPECT_EQ(a->triangleIndex, b->triangleIndex) << s.name;
      EXPECT_TRUE(a->normal == b->normal && a->point == b->point) << s.name;
    }
    EXPECT_GT(hits, 1500) << s.name << ": the ground rays hit";
  }
}

// Rays with a fixed coordinate (the snaps cast along the axes; a player standing on an
// axis casts across one) meet the back end's box tests edge-on and run along edges,
// through vertices and in the planes of flat faces, where the triangle test rests on
// rounding: they must still come out as the tree's, and they need no tree.
TEST(MeshRayGrid, RaysAlongAndAcrossTheAxesHitWhatTheTreeHitsOnEverySurface) {
  std::mt19937 rng(5);
  const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const SurfaceCase& s : Surfaces()) {
    auto world = [&](const Vector3& local) { return s.pose.position + s.pose.rotation * (s.pose.scale * local); };
    const std::vector<Vector3>& v = s.mesh.positions;
    const std::vector<uint32_t>& idx = s.mesh.indices;
    std::uniform_int_distribution<size_t> vertex(0, v.size() - 1), triangle(0, idx.size() / 3 - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), angle(0.0f, 6.2831853f);
    // Along each axis both ways, and across it (in the plane that keeps that coordinate).
    auto raysThrough = [&](const Vector3& p, int k, std::vector<Ray>& rays) {
      const Vector3& axis = axes[k];
      rays.push_back({p - 2.0f * axis, axis, 7.0f});
      rays.push_back({p + 2.0f * axis, -axis, 7.0f});
      const float phi = angle(rng);
      Vector3 across(0.0f);
      across[(k + 1) % 3] = std::cos(phi);
      across[(k + 2) % 3] = std::sin(phi);
      rays.push_back({p - 2.0f * across, across, 5.0f});
    };
    // Through points well inside triangles: no two triangles are hit at the same
    // distance, so no ray needs the tree.
    std::vector<Ray> inside;
    for (int i = 0; i < 1500; ++i) {
      const size_t t = 3 * triangle(rng);
      const float wa = 0.2f + unit(rng), wb = 0.2f + unit(rng), wc = 0.2f + unit(rng);
      const Vector3 p = (wa * v[idx[t]] + wb * v[idx[t + 1]] + wc * v[idx[t + 2]]) / (wa + wb + wc);
      raysThrough(world(p), i % 3, inside);
    }
    // Through vertices and edge midpoints, along edges and in the planes of flat faces, and
    // from the axes' ends at the centre (a spawn point; a pole's vertex is hit there, by
    // several triangles at the same distance: those rays are the tree's).
    std::vector<Ray> onEdges;
    for (int k = 0; k < 3; ++k) {
      float extent = 0.0f;
      for (const Vector3& p : v) extent = std::max(extent, std::abs(world(p)[k]));
      for (const float side : {1.0f, -1.0f}) onEdges.push_back({side * (extent + 1.0f) * axes[k], -side * axes[k], 5.0f});
    }
    for (int i = 0; i < 1500; ++i) {
      raysThrough(world(v[vertex(rng)]), i % 3, onEdges);
      const size_t t = 3 * triangle(rng);
      raysThrough(world(0.5f * (v[idx[t]] + v[idx[t + 1]])), (i + 1) % 3, onEdges);
    }
    TwoWorlds w(s);
    const size_t before = w.gridShape->MemoryBytes();
    EXPECT_GT(w.Compare(s.name, inside), static_cast<int>(inside.size() / 3)) << s.name;
    EXPECT_EQ(w.gridShape->MemoryBytes(), before) << s.name << ": a ray through a triangle needed the tree";
    EXPECT_GT(w.Compare(s.name, onEdges), static_cast<int>(onEdges.size() / 3)) << s.name;
  }
}

// The walk's answer for `r` against every triangle's, to the bit; returns the latter.
std::optional<MeshWorld::Hit> ExpectSameHit(const MeshWorld& walk, const MeshWorld& every, const Ray& r,
                                            const std::string& name) {
  const auto a = walk.Raycast(r.origin, r.direction, r.length, kGroundMask, false);
  const auto b = every.Raycast(r.origin, r.direction, r.length, kGroundMask, false);
  EXPECT_EQ(a.has_value(), b.has_value())
      << name << ": ray from (" << r.origin.x << ", " << r.origin.y << ", " << r.origin.z << ")";
  if (a && b) {
    EXPECT_EQ(a->distance, b->distance) << name;
    EXPECT_EQ(a->triangle, b->triangle) << name;
    EXPECT_TRUE(a->normal == b->normal) << name;
  }
  return b;
}

// Players crawl: each ray one unit above the last hit, a fraction of a triangle on. Other
// rays pass within a hair of a triangle's edge or corner, where the quick test's margin
// and the exact test's edge tolerance decide. The walk must find, to the bit, what putting
// every triangle through the exact test finds (which is not always the tree's answer: its
// boxes cull a triangle hit a hair past its corner).
TEST(MeshRayGrid, CrawlingRaysAndRaysByEdgesAndCornersHitWhatEveryTriangleGives) {
  std::mt19937 rng(23);
  for (const SurfaceCase& s : Surfaces()) {
    auto world = [&](const Vector3& local) { return s.pose.position + s.pose.rotation * (s.pose.scale * local); };
    const MeshShapeRef shape = MeshShape::Create(s.mesh, s.name);
    MeshWorld walk, every;
    every.SetEveryTriangle(true);
    for (MeshWorld* w : {&walk, &every}) w->Add(0, shape, s.pose, kGround, false);
    std::uniform_int_distribution<size_t> vertex(0, s.mesh.positions.size() - 1);
    int hits = 0;
    for (int player = 0; player < 3; ++player) {
      const size_t v = vertex(rng);
      Vector3 at = world(s.mesh.positions[v]);
      Vector3 up = glm::normalize(s.pose.rotation * (s.mesh.normals[v] / s.pose.scale));
      Vector3 heading = RandomUnit(rng);
      for (int frame = 0; frame < 150; ++frame) {
        const Ray r{at + up, glm::normalize(-up + 0.05f * RandomUnit(rng)), 5.0f};
        if (const auto hit = ExpectSameHit(walk, every, r, s.name)) {
          ++hits;
          at = r.origin + r.direction * hit->distance;
          up = hit->normal;
        }
        heading = glm::normalize(heading - up * glm::dot(heading, up) + 0.2f * RandomUnit(rng));
        at += 0.03f * heading;
      }
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(hits, 400) << s.name << ": the crawling rays hit";

    std::uniform_int_distribution<size_t> triangle(0, s.mesh.TriangleCount() - 1);
    const float offsets[] = {-2e-4f, -5e-5f, 0.0f, 5e-5f, 2e-4f, 1e-3f};
    int edgeHits = 0;
    for (int i = 0; i < 360; ++i) {
      const size_t t = triangle(rng);
      const Vector3 a = s.mesh.positions[s.mesh.indices[3 * t]];
      const Vector3 b = s.mesh.positions[s.mesh.indices[3 * t + 1]];
      const Vector3 c = s.mesh.positions[s.mesh.indices[3 * t + 2]];
      const float e = offsets[i % 6];
      // On edge ab, pushed out across it by e of its length, or by corner a, pushed out
      // along both its edges.
      const Vector3 onEdge = a + std::uniform_real_distribution<float>(0.0f, 1.0f)(rng) * (b - a);
      const Vector3 target = i % 12 < 6 ? onEdge - e * glm::length(b - a) * glm::normalize(c - onEdge)
                                        : a - e * ((b - a) + (c - a));
      const Vector3 n = glm::cross(b - a, c - a);
      const Vector3 dir = glm::normalize(-glm::normalize(n) + 0.4f * RandomUnit(rng));
      const Vector3 wd = glm::normalize(s.pose.rotation * (dir / s.pose.scale));
      edgeHits += ExpectSameHit(walk, every, {world(target) - 2.0f * wd, wd, 5.0f}, s.name).has_value();
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(edgeHits, 300) << s.name << ": the rays by edges and corners hit";
  }
}

// Odd meshes: one far from its frame's origin (its cells past what the grid's keys hold:
// no grid), one with triangles of no area, and two balls far apart (a box too large for
// the dense count while the grid is built). Rays keep the answer every triangle gives.
TEST(MeshRayGrid, FarOutSpreadOutAndNoAreaMeshesKeepTheExactAnswer) {
  Mesh far = meshes::Sphere({2.0f, 8});
  for (Vector3& p : far.positions) p += Vector3(3.0e5f, 0.0f, 0.0f);
  Mesh flat = meshes::Sphere({2.0f, 8});
  // Collapse every fourth triangle to a point, and another to a line.
  for (size_t t = 0; t + 2 < flat.indices.size(); t += 12) flat.indices[t + 1] = flat.indices[t + 2] = flat.indices[t];
  flat.indices[7] = flat.indices[6];
  Mesh pair = meshes::Sphere({2.0f, 8});
  const Vector3 away(100.0f, 90.0f, 110.0f);
  {
    const Mesh second = pair;
    const auto base = static_cast<uint32_t>(pair.positions.size());
    for (const Vector3& p : second.positions) pair.positions.push_back(p + away);
    for (const Vector3& n : second.normals) pair.normals.push_back(n);
    for (uint32_t i : second.indices) pair.indices.push_back(base + i);
  }
  struct Case {
    const char* name;
    const Mesh* mesh;
    std::vector<Vector3> centers;
  };
  const Case cases[] = {{"far out", &far, {Vector3(3.0e5f, 0.0f, 0.0f)}},
                        {"no area", &flat, {Vector3(0.0f)}},
                        {"spread out", &pair, {Vector3(0.0f), away}}};
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    const MeshShapeRef shape = MeshShape::Create(*c.mesh, c.name);
    EXPECT_EQ(shape->RayGrid() != nullptr, c.mesh != &far) << c.name << ": a grid only for cells the keys hold";
    MeshWorld walk, every;
    every.SetEveryTriangle(true);
    for (MeshWorld* w : {&walk, &every}) w->Add(0, shape, Pose{}, kGround, false);
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
      const Vector3 n = RandomUnit(rng);
      const Vector3 from = c.centers[static_cast<size_t>(i) % c.centers.size()] + 3.0f * n;
      hits += ExpectSameHit(walk, every, {from, glm::normalize(-n + 0.3f * RandomUnit(rng)), 4.0f}, c.name).has_value();
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(hits, 300) << c.name;
  }
}

// Rays along an axis meet the tree's box tests edge-on, where it culls triangles its own
// triangle test would take; these, from the cube level's snaps, once came out otherwise.
TEST(MeshRayGrid, AxisRaysOnAFlatFacedSurfaceKeepTheTreesAnswer) {
  const MeshShapeRef shape = MeshShape::Create(meshes::RoundedBox({{14.0f, 11.9f, 14.0f}, 3.5f, 32}), "cube");
  World grid(WorldSettings{0.5f, true});
  World tree(WorldSettings{0.5f, false});
  for (World* w : {&grid, &tree}) {
    BodyDesc d;
    d.shape = shape;
    d.layer = kGround;
    w->Add(d);
  }
  const Ray rays[] = {
      {{-6.27815247f, -2.92387342f, -2.95487142f}, {0, 1, 0}, 7.0f},
      {{-6.27815247f, -2.92387486f, -2.95487142f}, {0, 1, 0}, 7.0f},
      {{-2.95487142f, -8.27815247f, 0.923870444f}, {0, 1, 0}, 7.0f},
      {{7.00000048f, -1.73296463f, -3.38864303f}, {0, 0, 1}, 2.5f},
      {{7.0f, -1.38637173f, -3.38864303f}, {0, 0, 1}, 2.5f},
  };
  for (const Ray& r : rays) {
    const auto a = grid.Raycast(r.origin, r.direction, r.length, kGroundMask);
    const auto b = tree.Raycast(r.origin, r.direction, r.length, kGroundMask);
    ASSERT_EQ(a.has_value(), b.has_value()) << r.origin.x << ", " << r.origin.y << ", " << r.origin.z;
    if (!a) continue;
    EXPECT_EQ(a->distance, b->distance);
    EXPECT_EQ(a->triangleIndex, b->triangleIndex);
  }
}

// A ray that can meet only one mesh goes to that mesh's tree directly, past the collision
// world's broadphase walk; one that can meet several takes the walk. A second mesh on
// another layer, far away, lets the same ray go either way: the hits must be the same bits,
// including the axis rays in the plane of a flat face that the broadphase box culls.
TEST(MeshRayGrid, ATreeRayToTheOnlyMeshHitsWhatTheCollisionWorldsWalkHits) {
  std::mt19937 rng(23);
  std::vector<SurfaceCase> surfaces = Surfaces();
  surfaces.push_back({"cube", meshes::RoundedBox({{14.0f, 11.9f, 14.0f}, 3.5f, 32}), {}});
  constexpr int kFarLayer = 4;
  for (const SurfaceCase& s : surfaces) {
    const MeshShapeRef shape = MeshShape::Create(s.mesh, s.name);
    World w(WorldSettings{0.5f, false});
    BodyDesc d;
    d.shape = shape;
    d.pose = s.pose;
    d.layer = kGround;
    w.Add(d);
    BodyDesc far = d;
    far.layer = kFarLayer;
    far.pose.position += Vector3(1000.0f, 0.0f, 0.0f);
    w.Add(far);
    std::vector<Ray> rays = RaysFor(s, rng);
    if (s.name == "cube") {
      // Along a face's plane (x = 7 is the box's side): the broadphase culls these.
      rays.push_back({{7.0f, -1.38637173f, -3.38864303f}, {0, 0, 1}, 2.5f});
      rays.push_back({{7.00000048f, -1.73296463f, -3.38864303f}, {0, 0, 1}, 2.5f});
      rays.push_back({{7.0f, 1.0f, -4.0f}, {0, 0, 1}, 8.0f});
      rays.push_back({{-7.0f, 1.0f, 4.0f}, {0, 0, -1}, 8.0f});
    }
    int hits = 0;
    for (const Ray& r : rays) {
      const auto direct = w.Raycast(r.origin, r.direction, r.length, kGroundMask);
      const auto walked = w.Raycast(r.origin, r.direction, r.length, kGroundMask | LayerBit(kFarLayer));
      ASSERT_EQ(direct.has_value(), walked.has_value())
          << s.name << ": ray from (" << r.origin.x << ", " << r.origin.y << ", " << r.origin.z << ")";
      if (!direct) continue;
      ++hits;
      EXPECT_EQ(direct->body, walked->body) << s.name;
      EXPECT_EQ(direct->distance, walked->distance) << s.name;
      EXPECT_EQ(direct->triangleIndex, walked->triangleIndex) << s.name;
      EXPECT_TRUE(direct->normal == walked->normal && direct->point == walked->point) << s.name;
    }
    EXPECT_GT(hits, 1500) << s.name << ": the ground rays hit";
  }
}

TEST(MeshRayGrid, LayerMaskAndTriggerMeshesFilterGridRaysAsTreeRays) {
  const MeshShapeRef shape = MeshShape::Create(meshes::Sphere({5.0f, 16}), "sphere");
  for (const bool useGrid : {true, false}) {
    World w(WorldSettings{0.5f, useGrid});
    BodyDesc trigger;
    trigger.shape = shape;
    trigger.layer = kGround;
    trigger.isTrigger = true;
    w.Add(trigger);
    BodyDesc solid = trigger;
    solid.isTrigger = false;
    solid.layer = 4;
    solid.pose.scale = Vector3(0.5f);
    const BodyId inner = w.Add(solid);
    const Vector3 from(0.0f, 7.0f, 0.0f), down(0.0f, -1.0f, 0.0f);
    const auto any = w.Raycast(from, down, 10.0f, kAllLayers);
    ASSERT_TRUE(any) << "grid " << useGrid;
    EXPECT_NEAR(any->distance, 2.0f, 0.05f) << "the outer trigger mesh comes first";
    const auto solidOnly = w.Raycast(from, down, 10.0f, kAllLayers, TriggerQuery::Ignore);
    ASSERT_TRUE(solidOnly);
    EXPECT_EQ(solidOnly->body, inner);
    EXPECT_NEAR(solidOnly->distance, 4.5f, 0.05f);
    EXPECT_FALSE(w.Raycast(from, down, 10.0f, LayerBit(7))) << "no mesh on layer 7";
    EXPECT_FALSE(w.Raycast(from, down, 1.9f, kAllLayers)) << "too short to reach the surface";
  }
}

}  // namespace
}  // namespace platform::physics
