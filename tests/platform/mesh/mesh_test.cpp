// Mesh helpers: bounds, area-weighted normals, welding.

#include "platform/mesh/mesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/mesh/mesh_checks.h"

namespace platform::meshes {
namespace {

using testing::HasSubstr;

void ExpectNear(const Vector3& actual, const Vector3& expected, float eps = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// Runs the call and requires an exception of the given type whose message contains the text.
// Returning normally is recorded as a failure; an exception of another type is not caught here and
// passes on to the test framework.
template <class Exception>
void ExpectThrowWith(const std::function<void()>& call, const std::string& text) {
  try {
    call();
    ADD_FAILURE() << "no error; expected one containing \"" << text << "\"";
  } catch (const Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr(text));
  }
}

TEST(MeshBounds, EnclosePositionsAndAreZeroForAnEmptyMesh) {
  Mesh mesh;
  // The minimum of each axis comes from a different vertex, so a result taken from one vertex
  // cannot pass.
  mesh.positions = {{1, -2, 3}, {-4, 5, 0.5f}, {2, 0, -6}};
  const MeshBounds b = ComputeBounds(mesh);
  ExpectNear(b.min, {-4, -2, -6});
  ExpectNear(b.max, {2, 5, 3});
  ExpectNear(b.Center(), {-1, 1.5f, -1.5f});
  ExpectNear(b.Size(), {6, 7, 9});

  const MeshBounds empty = ComputeBounds(Mesh{});
  EXPECT_EQ(empty.min, vec::Zero);
  EXPECT_EQ(empty.max, vec::Zero);
}

TEST(SmoothNormals, WeightFacesByArea) {
  // Vertex 0 is shared by a triangle of area 2 facing +z and one of area 0.5 facing +x:
  // area weighting gives (1, 0, 4), equal weighting would give (1, 0, 1).
  const std::vector<Vector3> positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 1}, {7, 7, 7}};
  // The cross products carry the area as twice their length: (2,0,0) × (0,2,0) = (0,0,4) and
  // (0,1,0) × (0,0,1) = (1,0,0), which add up to the expected direction.
  const std::vector<uint32_t> indices = {0, 1, 2, 0, 3, 4};
  const std::vector<Vector3> n = ComputeSmoothNormals(positions, indices);
  ASSERT_EQ(n.size(), positions.size());
  ExpectNear(n[0], glm::normalize(Vector3(1, 0, 4)));
  ExpectNear(n[1], vec::Forward);
  ExpectNear(n[3], vec::Right);
  ExpectNear(n[5], vec::Up);  // a vertex no triangle uses
}

TEST(SmoothNormals, StayUnitForTinyAndDegenerateTriangles) {
  // A millimetre-scale triangle has a cross product far below the normalising epsilon.
  const std::vector<Vector3> tiny = {{0, 0, 0}, {1e-4f, 0, 0}, {0, 1e-4f, 0}};
  // Here the cross product is just 1e-8 long, so it must not be treated as zero.
  ExpectNear(ComputeSmoothNormals(tiny, {0, 1, 2})[2], vec::Forward);

  const std::vector<Vector3> collinear = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  // Collinear corners give a zero cross product, and the normals fall back to up as for an unused
  // vertex.
  for (const Vector3& n : ComputeSmoothNormals(collinear, {0, 1, 2})) ExpectNear(n, vec::Up);
}

TEST(SmoothNormals, RejectBadIndices) {
  const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Index 3 is one past the last position; triangles are counted from 0, so the second one is
  // named.
  ExpectThrowWith<std::out_of_range>([&] { ComputeSmoothNormals(positions, {0, 1, 2, 0, 2, 3}); }, "triangle 1");
  ExpectThrowWith<std::invalid_argument>([&] { ComputeSmoothNormals(positions, {0, 1, 2, 0}); }, "4 indices");
}

// A unit cube stored the way flat-shaded exports come: every face with its own corners.
Mesh CubeWithSeparateFaces() {
  Mesh mesh;
  for (int axis = 0; axis < 3; ++axis) {
    // The cyclic order makes a × b point along +axis: for axis 1, a is z and b is x, and z × x =
    // y.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (float side : {-1.0f, 1.0f}) {
      const auto base = static_cast<uint32_t>(mesh.positions.size());
      for (auto [u, v] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
        Vector3 p;
        p[axis] = side * 0.5f;
        p[a] = u * 0.5f;
        p[b] = v * 0.5f;
        mesh.positions.push_back(p);
        Vector3 n(0.0f);
        n[axis] = side;
        mesh.normals.push_back(n);
      }
      // The corners run counterclockwise seen from +axis, so this order faces outwards on the
      // positive side. The negative side swaps two corners of each triangle to face outwards as
      // well.
      if (side > 0) {
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      } else {
        mesh.indices.insert(mesh.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
      }
    }
  }
  return mesh;
}

TEST(Weld, JoinsSeparateFacesIntoAClosedSurface) {
  Mesh cube = CubeWithSeparateFaces();
  // The result counts the vertices removed: 6 faces × 4 corners = 24, less the 8 that remain.
  EXPECT_EQ(WeldVertices(cube, 1e-4f), 16u);
  EXPECT_EQ(cube.VertexCount(), 8u);
  EXPECT_EQ(cube.TriangleCount(), 12u);
  // 8 vertices - 18 edges + 12 triangles = 2.
  ExpectClosedAndConsistent(cube, 2);
  EXPECT_NEAR(EnclosedVolume(cube), 1.0, 1e-6);
  // Each corner averages the normals of its three faces.
  for (size_t i = 0; i < cube.VertexCount(); ++i) {
    // The three face normals at a corner sum to ±1 on each axis, which is the sign of its
    // position.
    ExpectNear(cube.normals[i], glm::normalize(glm::sign(cube.positions[i])));
  }
}

TEST(Weld, MergesWithinToleranceIntoTheLowestKeptVertex) {
  struct Case {
    std::string name;
    std::vector<Vector3> positions;
    float tolerance;
    std::vector<uint32_t> expectedRemap;  // where each input vertex ends up
  };
  // In the border case the points are 0.0002 apart but on either side of a multiple of the
  // tolerance, so a search of a single grid cell would miss the match. With two candidates, vertex
  // 2 is 0.5 from vertex 0 and 0.3 from vertex 1, so the lower index wins over the nearer one.
  const Case cases[] = {
      {"just inside", {{0, 0, 0}, {0.0999f, 0, 0}}, 0.1f, {0, 0}},
      {"just outside", {{0, 0, 0}, {0.1001f, 0, 0}}, 0.1f, {0, 1}},
      {"across a cell border", {{0.0999f, 0, 0}, {0.1001f, 0, 0}}, 0.1f, {0, 0}},
      // Vertex 2 is near both kept vertices; the lower index wins.
      {"two candidates", {{0, 0, 0}, {0.8f, 0, 0}, {0.5f, 0, 0}}, 0.6f, {0, 1, 0}},
      {"zero tolerance merges only exact copies", {{1, 2, 3}, {1, 2, 3.000001f}, {1, 2, 3}}, 0.0f, {0, 1, 0}},
      {"negative zero is zero", {{0.0f, 0, 0}, {-0.0f, 0, 0}}, 0.0f, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One triangle per input vertex with two far corners, to read where each one went.
    Mesh mesh;
    mesh.positions = c.positions;
    const auto farA = static_cast<uint32_t>(mesh.positions.size());
    mesh.positions.push_back({100, 0, 0});
    mesh.positions.push_back({0, 100, 0});
    // The far corners stay distinct, so no triangle collapses and triangle i keeps its place in
    // the index list.
    for (uint32_t i = 0; i < c.positions.size(); ++i) mesh.indices.insert(mesh.indices.end(), {i, farA, farA + 1});
    WeldVertices(mesh, c.tolerance);
    for (uint32_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_EQ(mesh.indices[3 * i], c.expectedRemap[i]) << "vertex " << i;
      // The remap value serves as an output index and as an input index. That works while the kept
      // vertices of a case come before its merged ones, so new cases must keep that order.
      EXPECT_EQ(mesh.positions[mesh.indices[3 * i]], c.positions[c.expectedRemap[i]]) << "the kept vertex moved";
    }
  }
}

TEST(Weld, DropsCollapsedTrianglesAndAveragesNormals) {
  Mesh mesh;
  mesh.positions = {{0, 0, 0}, {1e-6f, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
  // Vertex 1 merges into 0, which turns the first triangle into 0, 0, 2 and drops it. The second
  // survives, renumbered from 0, 2, 3 to 0, 1, 2.
  mesh.indices = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(WeldVertices(mesh, 1e-3f), 1u);
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
  ASSERT_EQ(mesh.normals.size(), 3u);
  ExpectNear(mesh.normals[0], glm::normalize(Vector3(1, 1, 0)));

  // Opposite normals cancel: the first vertex keeps its own.
  Mesh opposite;
  opposite.positions = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  opposite.normals = {{0, 0, 1}, {0, 0, -1}, {0, 0, 1}, {0, 0, 1}};
  // Vertices 0 and 1 coincide, with the two triangles back to back, so their normals sum to zero
  // and averaging alone would give no direction.
  opposite.indices = {0, 2, 3, 1, 3, 2};
  WeldVertices(opposite, 0.0f);
  ExpectNear(opposite.normals[0], vec::Forward);
}

TEST(Weld, RejectsBadInputAndLeavesTheMeshUntouched) {
  Mesh mesh = CubeWithSeparateFaces();
  const Mesh original = mesh;
  ExpectThrowWith<std::invalid_argument>([&] { WeldVertices(mesh, -1.0f); }, "tolerance");
  ExpectThrowWith<std::invalid_argument>([&] { WeldVertices(mesh, std::nanf("")); }, "tolerance");
  mesh.normals.pop_back();
  ExpectThrowWith<std::invalid_argument>([&] { WeldVertices(mesh, 0.1f); }, "23 normals for 24 positions");
  mesh = original;
  // Three indices are added so that the count stays a multiple of three and the range check is
  // what fails. The cube's own triangles are 0 to 11, which makes this one 12.
  mesh.indices.push_back(99);
  mesh.indices.push_back(0);
  mesh.indices.push_back(1);
  ExpectThrowWith<std::out_of_range>([&] { WeldVertices(mesh, 0.1f); }, "triangle 12 uses vertex 99");
  // Indices are left out of the comparison because the mesh still holds the three added above.
  EXPECT_EQ(mesh.positions, original.positions);
  EXPECT_EQ(mesh.normals, original.normals);
}

}  // namespace
}  // namespace platform::meshes
