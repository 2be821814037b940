// Procedural match surfaces: every generator case goes through the same checkers.
//
// [SECTION] Measurements on a mesh
// [SECTION] The generator table and its checker
// [SECTION] Blob: seeds, bounds of the noise, no folding
// [SECTION] Parameter errors

#include "platform/mesh/procedural.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/mesh/mesh_checks.h"

namespace platform::meshes {
namespace {

using std::numbers::pi;

//----------------------------------------------------------------------------------------
// [SECTION] Measurements on a mesh
//----------------------------------------------------------------------------------------

struct EdgeStats {
  double shortest = 1e30;
  double longest = 0.0;
  double Ratio() const { return longest / shortest; }
  // Largest angle between the normals at the two ends of an edge, in degrees.
  double largestNormalTurn = 0.0;
};

EdgeStats MeasureEdges(const Mesh& mesh) {
  EdgeStats s;
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = mesh.indices[t + k], b = mesh.indices[t + (k + 1) % 3];
      const double length = glm::length(glm::dvec3(mesh.positions[a]) - glm::dvec3(mesh.positions[b]));
      s.shortest = std::min(s.shortest, length);
      s.longest = std::max(s.longest, length);
      const double cosine = std::clamp(static_cast<double>(glm::dot(mesh.normals[a], mesh.normals[b])), -1.0, 1.0);
      s.largestNormalTurn = std::max(s.largestNormalTurn, std::acos(cosine) * 180.0 / pi);
    }
  }
  return s;
}

double AngleDegrees(const Vector3& a, const Vector3& b) {
  const double cosine = std::clamp(
      glm::dot(glm::dvec3(a), glm::dvec3(b)) / (glm::length(glm::dvec3(a)) * glm::length(glm::dvec3(b))), -1.0, 1.0);
  return std::acos(cosine) * 180.0 / pi;
}

//----------------------------------------------------------------------------------------
// Exact surfaces: a function that is zero on the surface, grows outwards with unit-ish
// slope, and whose gradient is the surface normal.
//----------------------------------------------------------------------------------------

using Implicit = std::function<double(const glm::dvec3&)>;

Implicit SphereSurface(double r) {
  return [r](const glm::dvec3& p) { return glm::length(p) - r; };
}
Implicit EllipsoidSurface(glm::dvec3 radii) {
  const double scale = std::min({radii.x, radii.y, radii.z});
  return [radii, scale](const glm::dvec3& p) { return (glm::length(p / radii) - 1.0) * scale; };
}
Implicit RoundedBoxSurface(glm::dvec3 inner, double radius) {
  return [inner, radius](const glm::dvec3& p) {
    const glm::dvec3 q = glm::abs(p) - inner;
    return glm::length(glm::max(q, 0.0)) + std::min(std::max({q.x, q.y, q.z}), 0.0) - radius;
  };
}
Implicit TorusSurface(double major, double minor) {
  return [major, minor](const glm::dvec3& p) {
    return glm::length(glm::dvec2(glm::length(glm::dvec2(p.x, p.z)) - major, p.y)) - minor;
  };
}

glm::dvec3 Gradient(const Implicit& f, const glm::dvec3& p) {
  const double h = 1e-6;
  return glm::normalize(glm::dvec3(f(p + glm::dvec3(h, 0, 0)) - f(p - glm::dvec3(h, 0, 0)),
                                   f(p + glm::dvec3(0, h, 0)) - f(p - glm::dvec3(0, h, 0)),
                                   f(p + glm::dvec3(0, 0, h)) - f(p - glm::dvec3(0, 0, h))));
}

//----------------------------------------------------------------------------------------
// [SECTION] The generator table and its checker
//----------------------------------------------------------------------------------------

// A builder and its own count prediction, bound to one parameter block.
struct Generator {
  std::function<Mesh()> build;
  std::function<MeshCounts()> counts;
};

template <class Params>
Generator Bind(Mesh (*build)(const Params&), const Params& p) {
  return {[build, p] { return build(p); }, [p] { return Counts(p); }};
}

struct Range {
  double min, max;
};

Range Within(double exact, double fraction) { return {exact * (1 - fraction), exact * (1 + fraction)}; }

MeshBounds Box(Vector3 half) { return {-half, half}; }

struct SurfaceCase {
  std::string name;
  Generator generator;
  MeshCounts expected;          // worked out by hand from the header's formula
  int eulerCharacteristic = 2;  // 2 for a sphere, 0 for a torus
  // The point inside the body that the normal at p must face away from.
  std::function<Vector3(const Vector3&)> interior = [](const Vector3&) { return vec::Zero; };
  Implicit surface;  // empty where there is no closed form (blob)
  Range volume;
  MeshBounds bounds;         // of the exact shape
  float boundsInset;         // how far inside `bounds` the mesh's extremes may fall
  double maxEdgeRatio;       // longest over shortest edge
  double maxNormalTurn;      // degrees between normals across one edge
  double maxNormalOffFaces;  // degrees between a vertex normal and the area-weighted one
};

const double kUnitBall = 4.0 / 3.0 * pi;

// The exact volume of a box of inner sides a, b, c grown by r (Steiner's formula).
double RoundedBoxVolume(double a, double b, double c, double r) {
  return a * b * c + 2 * r * (a * b + b * c + c * a) + pi * r * r * (a + b + c) + kUnitBall * r * r * r;
}

std::vector<SurfaceCase> SurfaceCases() {
  return {
      // Geodesic spacing: the construction keeps edges within 1.18× at every detail (see
      // the header); 1.25 leaves room for float rounding but fails flat subdivision's 1.47.
      {.name = "Sphere",
       .generator = Bind(&Sphere, {.radius = 2.5f, .detail = 16}),
       .expected = {2562, 5120},
       .surface = SphereSurface(2.5),
       .volume = Within(kUnitBall * 2.5 * 2.5 * 2.5, 0.01),
       .bounds = Box(Vector3(2.5f)),
       .boundsInset = 0.03f,
       .maxEdgeRatio = 1.25,
       .maxNormalTurn = 6.0,
       .maxNormalOffFaces = 1.0},
      // Stretching by radii up to 3 : 1 stretches chords at most 3×: 1.18 × 3 = 3.54.
      {.name = "Ellipsoid",
       .generator = Bind(&Ellipsoid, {.radii = {3.0f, 1.0f, 2.0f}, .detail = 24}),
       .expected = {5762, 11520},
       .surface = EllipsoidSurface({3, 1, 2}),
       .volume = Within(kUnitBall * 3 * 1 * 2, 0.01),
       .bounds = Box({3, 1, 2}),
       .boundsInset = 0.03f,
       .maxEdgeRatio = 3.6,
       .maxNormalTurn = 12.0,
       .maxNormalOffFaces = 1.5},
      // Profiles: x 2·0.6 + π/2·0.4 = 1.828 → 20 segments; y 2·0.3 + 0.628 = 1.228 →
      // round(13.43) = 13; z 2·0.5 + 0.628 = 1.628 → round(17.8) = 18. pairs = 20·13 +
      // 13·18 + 18·20 = 854 → 1710 vertices, 3416 triangles.
      // Edges: a split cell's diagonal is √2 of its side, and inside the corner patches
      // the equal-angle grid packs lines along the cube's edges to 0.71 of the nominal
      // spacing (that arc is 35° long against 45° across a face): √2 / 0.71 = 2.0, plus
      // 5% for the rounding of segment counts. Normals turn by the arc step 0.093 / 0.4 =
      // 13.3°, √2 of it along a diagonal; the area-weighted normal at the end of a flat
      // part is off by at most half an arc step.
      {.name = "RoundedBox",
       .generator = Bind(&RoundedBox, {.size = {2.0f, 1.4f, 1.8f}, .cornerRadius = 0.4f, .detail = 20}),
       .expected = {1710, 3416},
       .surface = RoundedBoxSurface({0.6, 0.3, 0.5}, 0.4),
       .volume = Within(RoundedBoxVolume(1.2, 0.6, 1.0, 0.4), 0.01),
       .bounds = Box({1.0f, 0.7f, 0.9f}),
       .boundsInset = 0.01f,
       .maxEdgeRatio = 2.1,
       .maxNormalTurn = 20.0,
       .maxNormalOffFaces = 7.0},
      // Corner radius at the limit, half of every side: the box is a sphere of radius 1.
      // Profiles are all π/2 → 12 segments each, pairs 432 → 866 vertices, 1728 triangles.
      {.name = "RoundedBoxAllCorner",
       .generator = Bind(&RoundedBox, {.size = {2.0f, 2.0f, 2.0f}, .cornerRadius = 1.0f, .detail = 12}),
       .expected = {866, 1728},
       .surface = SphereSurface(1.0),
       .volume = Within(kUnitBall, 0.02),
       .bounds = Box(Vector3(1.0f)),
       .boundsInset = 0.03f,
       .maxEdgeRatio = 2.1,
       .maxNormalTurn = 12.0,
       .maxNormalOffFaces = 2.0},
      // y profile 2 + π/2·0.5 = 2.785 → 24 segments; x, z: 0.785 → round(6.77) = 7.
      // pairs = 7·24 + 24·7 + 7·7 = 385 → 772 vertices, 1540 triangles. Arc step
      // 2.785 / 24 / 0.5 = 13.3°, √2 of it along a diagonal.
      {.name = "Capsule",
       .generator = Bind(&Capsule, {.radius = 0.5f, .cylinderHeight = 2.0f, .detail = 24}),
       .expected = {772, 1540},
       .surface = RoundedBoxSurface({0.0, 1.0, 0.0}, 0.5),
       .volume = Within(RoundedBoxVolume(0.0, 2.0, 0.0, 0.5), 0.02),
       .bounds = Box({0.5f, 1.5f, 0.5f}),
       .boundsInset = 0.02f,
       .maxEdgeRatio = 2.1,
       .maxNormalTurn = 20.0,
       .maxNormalOffFaces = 4.0},
      // No cylinder: a sphere made by the capsule; all profiles π/2·0.75 → 10 segments,
      // pairs 300 → 602 vertices, 1200 triangles.
      {.name = "CapsuleNoCylinder",
       .generator = Bind(&Capsule, {.radius = 0.75f, .cylinderHeight = 0.0f, .detail = 10}),
       .expected = {602, 1200},
       .surface = SphereSurface(0.75),
       .volume = Within(kUnitBall * 0.75 * 0.75 * 0.75, 0.03),
       .bounds = Box(Vector3(0.75f)),
       .boundsInset = 0.03f,
       .maxEdgeRatio = 2.1,
       .maxNormalTurn = 14.0,
       .maxNormalOffFaces = 2.0},
      // 2·12 = 24 rings; ratio 0.5, mean sqrt(1 + 0.5 cos v) = 0.9833, columns =
      // round(0.8660 · 24 / (0.5 · 0.9833)) = round(42.27) = 42 → 1008 vertices, 2016
      // triangles. Edges around the axis are k = 3 / 1 = 3 times longer outside than
      // inside, and they are the longest and shortest edges. Rings on the inside are
      // 2π/24 · 0.9833 / sqrt(0.5) = 20.9° apart.
      {.name = "Torus",
       .generator = Bind(&Torus, {.majorRadius = 2.0f, .minorRadius = 1.0f, .detail = 12}),
       .expected = {1008, 2016},
       .eulerCharacteristic = 0,
       .interior =
           [](const Vector3& q) {
             // The nearest point of the tube's centre circle.
             const Vector2 flat(q.x, q.z);
             const Vector2 c = 2.0f * flat / glm::length(flat);
             return Vector3(c.x, 0.0f, c.y);
           },
       .surface = TorusSurface(2.0, 1.0),
       .volume = Within(2 * pi * pi * 2.0, 0.02),
       .bounds = Box({3.0f, 1.0f, 3.0f}),
       .boundsInset = 0.03f,
       .maxEdgeRatio = 3.1,
       .maxNormalTurn = 22.0,
       .maxNormalOffFaces = 2.0},
      // Lumps within ±0.3 of radius 1.5: volume and bounds between the inner and outer
      // spheres. The radius varies by 1.8 / 1.2, which alone allows 1.18 × 1.5 = 1.77;
      // slopes of the lumps add a little. Neighbouring normals differ by the sphere's 3°
      // per edge plus the lumps' curvature; a spike or a seam in the noise shows far more.
      {.name = "Blob",
       .generator = Bind(&Blob, {.radius = 1.5f, .amplitude = 0.3f, .frequency = 1.5f, .seed = 42, .detail = 24}),
       .expected = {5762, 11520},
       .volume = {kUnitBall * 1.2 * 1.2 * 1.2, kUnitBall * 1.8 * 1.8 * 1.8},
       .bounds = Box(Vector3(1.8f)),
       .boundsInset = 0.6f,
       .maxEdgeRatio = 1.9,
       .maxNormalTurn = 16.0,
       .maxNormalOffFaces = 0.0},
  };
}

TEST(ProceduralMeshes, EveryGeneratorMakesTheSurfaceItPromises) {
  for (const SurfaceCase& c : SurfaceCases()) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = c.generator.build();
    EXPECT_EQ(mesh.VertexCount(), c.expected.vertices);
    EXPECT_EQ(mesh.TriangleCount(), c.expected.triangles);
    EXPECT_EQ(c.generator.counts(), c.expected);

    ExpectClosedAndConsistent(mesh, c.eulerCharacteristic);

    // Normals: unit, outward, on the exact surface equal to its gradient.
    const MeshBounds box = ComputeBounds(mesh);
    const float scale = glm::length(box.Size());
    const std::vector<Vector3> fromFaces = ComputeSmoothNormals(mesh.positions, mesh.indices);
    size_t inward = 0, notUnit = 0, offSurface = 0, offGradient = 0, offFaces = 0;
    for (size_t i = 0; i < mesh.VertexCount(); ++i) {
      const Vector3& p = mesh.positions[i];
      const Vector3& n = mesh.normals[i];
      if (std::fabs(glm::length(n) - 1.0f) > 1e-5f) ++notUnit;
      if (glm::dot(n, p - c.interior(p)) <= 0.0f) ++inward;
      if (c.surface) {
        if (std::fabs(c.surface(glm::dvec3(p))) > 2e-6 * scale) ++offSurface;
        if (AngleDegrees(n, Vector3(Gradient(c.surface, glm::dvec3(p)))) > 0.05) ++offGradient;
      }
      if (AngleDegrees(n, fromFaces[i]) > c.maxNormalOffFaces + 1e-3) ++offFaces;
    }
    EXPECT_EQ(notUnit, 0u) << "normals not of unit length";
    EXPECT_EQ(inward, 0u) << "normals facing into the body";
    EXPECT_EQ(offSurface, 0u) << "vertices off the exact surface";
    EXPECT_EQ(offGradient, 0u) << "normals differing from the exact surface normal";
    EXPECT_EQ(offFaces, 0u) << "normals disagreeing with the triangles around them";

    const double volume = EnclosedVolume(mesh);
    EXPECT_GE(volume, c.volume.min);
    EXPECT_LE(volume, c.volume.max);

    // Vertices lie on the surface, so the mesh never pokes out of the exact bounds and
    // reaches them up to the sag between vertices.
    for (int a = 0; a < 3; ++a) {
      const float slack = 1e-5f * scale;
      EXPECT_LE(box.max[a], c.bounds.max[a] + slack) << "axis " << a;
      EXPECT_GE(box.max[a], c.bounds.max[a] - c.boundsInset) << "axis " << a;
      EXPECT_GE(box.min[a], c.bounds.min[a] - slack) << "axis " << a;
      EXPECT_LE(box.min[a], c.bounds.min[a] + c.boundsInset) << "axis " << a;
    }

    const EdgeStats edges = MeasureEdges(mesh);
    EXPECT_LE(edges.Ratio(), c.maxEdgeRatio) << "longest " << edges.longest << ", shortest " << edges.shortest;
    EXPECT_LE(edges.largestNormalTurn, c.maxNormalTurn) << "normals jump across an edge";
  }
}

// Spacing must not depend on detail: a construction that crowds corners or poles gets
// worse as it is refined (flat icosahedron subdivision goes from 1.28 to 1.47).
TEST(ProceduralMeshes, SpacingStaysEvenAsDetailGrows) {
  struct Case {
    std::string name;
    std::function<Mesh(int)> build;
    std::vector<int> details;
    double maxEdgeRatio;
  };
  const Case cases[] = {
      {"Sphere", [](int d) { return Sphere({.radius = 1.0f, .detail = d}); }, {2, 8, 32, 64}, 1.25},
      {"RoundedBox",
       [](int d) {
         return RoundedBox({.size = {1.0f, 1.0f, 1.0f}, .cornerRadius = 0.25f, .detail = d});
       },
       {4, 16, 64},
       2.1},
      // k = (3 + 1) / (3 − 1) = 2, the torus's edge ratio.
      {"Torus", [](int d) { return Torus({.majorRadius = 3.0f, .minorRadius = 1.0f, .detail = d}); }, {4, 16, 48}, 2.1},
  };
  for (const Case& c : cases) {
    for (int d : c.details) {
      SCOPED_TRACE(c.name + " detail " + std::to_string(d));
      EXPECT_LE(MeasureEdges(c.build(d)).Ratio(), c.maxEdgeRatio);
    }
  }
}

// The smallest detail of each generator still gives a closed, outward surface.
TEST(ProceduralMeshes, SmallestDetailIsStillClosed) {
  const std::pair<std::string, Mesh> cases[] = {
      {"Sphere", Sphere({.radius = 1.0f, .detail = kMinGeodesicDetail})},
      {"Blob", Blob({.radius = 1.0f, .amplitude = 0.5f, .frequency = 2.0f, .seed = 3, .detail = kMinGeodesicDetail})},
      {"RoundedBox", RoundedBox({.size = {4.0f, 1.0f, 1.0f}, .cornerRadius = 0.1f, .detail = kMinBoxDetail})},
      {"Capsule", Capsule({.radius = 1.0f, .cylinderHeight = 5.0f, .detail = kMinBoxDetail})},
  };
  for (const auto& [name, mesh] : cases) {
    SCOPED_TRACE(name);
    ExpectClosedAndConsistent(mesh, 2);
    EXPECT_GT(EnclosedVolume(mesh), 0.0);
  }
  const Mesh icosahedron = Sphere({.radius = 1.0f, .detail = 1});
  EXPECT_EQ(icosahedron.VertexCount(), 12u);
  const Mesh torus = Torus({.majorRadius = 1.0f, .minorRadius = 0.9f, .detail = kMinTorusDetail});
  ExpectClosedAndConsistent(torus, 0);
  EXPECT_GT(EnclosedVolume(torus), 0.0);
}

//----------------------------------------------------------------------------------------
// [SECTION] Blob: seeds, bounds of the noise, no folding
//----------------------------------------------------------------------------------------

TEST(ProceduralMeshes, BlobIsDeterministicPerSeedAndDiffersAcrossSeeds) {
  const BlobParams p{.radius = 2.0f, .amplitude = 0.4f, .frequency = 1.2f, .seed = 7, .detail = 20};
  const Mesh a = Blob(p);
  const Mesh again = Blob(p);
  EXPECT_EQ(a.positions, again.positions);
  EXPECT_EQ(a.normals, again.normals);
  EXPECT_EQ(a.indices, again.indices);

  for (uint64_t seed : {uint64_t{8}, uint64_t{1} << 40, ~uint64_t{0}}) {
    BlobParams other = p;
    other.seed = seed;
    const Mesh b = Blob(other);
    double largest = 0.0;
    for (size_t i = 0; i < a.VertexCount(); ++i) {
      largest =
          std::max(largest, static_cast<double>(std::fabs(glm::length(a.positions[i]) - glm::length(b.positions[i]))));
    }
    // A different pattern, not a rounding-level change.
    EXPECT_GT(largest, 0.25 * p.amplitude) << "seed " << seed;
  }
}

TEST(ProceduralMeshes, BlobLumpsSpanTheAmplitudeAndNeverFold) {
  struct Case {
    float amplitude, frequency;
    uint64_t seed;
  };
  const float radius = 1.0f;
  const Case cases[] = {{0.3f, 1.0f, 1}, {0.6f, 2.0f, 2}, {0.95f, 3.0f, 3}, {0.99f, 1.5f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("amplitude " + std::to_string(c.amplitude) + " seed " + std::to_string(c.seed));
    const Mesh mesh =
        Blob({.radius = radius, .amplitude = c.amplitude, .frequency = c.frequency, .seed = c.seed, .detail = 32});
    double lowest = 1e9, highest = 0.0;
    for (const Vector3& p : mesh.positions) {
      const double r = glm::length(glm::dvec3(p));
      lowest = std::min(lowest, r);
      highest = std::max(highest, r);
    }
    EXPECT_GE(lowest, radius - c.amplitude - 1e-5);
    EXPECT_LE(highest, radius + c.amplitude + 1e-5);
    // Lumps of a real height: the noise is scaled to its range, not far below it.
    EXPECT_GT(highest - lowest, 0.8 * c.amplitude);

    // Every triangle seen from the centre winds the same way: the surface is a single
    // layer over the directions from the centre and cannot cross itself.
    size_t folded = 0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      const glm::dvec3 a(mesh.positions[mesh.indices[t]]), b(mesh.positions[mesh.indices[t + 1]]),
          d(mesh.positions[mesh.indices[t + 2]]);
      if (glm::dot(a, glm::cross(b, d)) <= 0.0) ++folded;
    }
    EXPECT_EQ(folded, 0u);
    ExpectClosedAndConsistent(mesh, 2);
  }
}

TEST(ProceduralMeshes, BlobWithoutAmplitudeIsTheSphere) {
  const Mesh blob = Blob({.radius = 1.5f, .amplitude = 0.0f, .frequency = 2.0f, .seed = 5, .detail = 9});
  const Mesh sphere = Sphere({.radius = 1.5f, .detail = 9});
  EXPECT_EQ(blob.positions, sphere.positions);
  EXPECT_EQ(blob.indices, sphere.indices);
  for (size_t i = 0; i < blob.VertexCount(); ++i) {
    // Area-weighted normals of the polyhedron versus the exact ones.
    EXPECT_LT(AngleDegrees(blob.normals[i], sphere.normals[i]), 1.0) << "vertex " << i;
  }
}

//----------------------------------------------------------------------------------------
// [SECTION] Parameter errors
//----------------------------------------------------------------------------------------

TEST(ProceduralMeshes, InvalidParametersNameGeneratorAndParameter) {
  using testing::HasSubstr;
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    std::function<void()> call;
    std::string generator, parameter;
  };
  const Case cases[] = {
      {[] { Sphere({.radius = 0.0f}); }, "meshes::Sphere", "radius"},
      {[&] { Sphere({.radius = nan}); }, "meshes::Sphere", "radius"},
      {[] { Sphere({.radius = 1.0f, .detail = 0}); }, "meshes::Sphere", "detail"},
      {[] { Sphere({.radius = 1.0f, .detail = kMaxGeodesicDetail + 1}); }, "meshes::Sphere", "detail"},
      {[] {
         Ellipsoid({.radii = {1.0f, -2.0f, 1.0f}});
       },
       "meshes::Ellipsoid", "radii.y"},
      {[] {
         Ellipsoid({.radii = {1.0f, 1.0f, 0.0f}});
       },
       "meshes::Ellipsoid", "radii.z"},
      {[&] { Blob({.radius = inf}); }, "meshes::Blob", "radius"},
      {[] { Blob({.radius = 1.0f, .amplitude = 1.0f}); }, "meshes::Blob", "amplitude"},
      {[] { Blob({.radius = 1.0f, .amplitude = -0.1f}); }, "meshes::Blob", "amplitude"},
      {[] { Blob({.radius = 1.0f, .amplitude = 0.1f, .frequency = 0.0f}); }, "meshes::Blob", "frequency"},
      {[] { Blob({.detail = -3}); }, "meshes::Blob", "detail"},
      {[] {
         RoundedBox({.size = {1.0f, 1.0f, -1.0f}});
       },
       "meshes::RoundedBox", "size.z"},
      {[] {
         RoundedBox({.size = {1.0f, 1.0f, 1.0f}, .cornerRadius = 0.0f});
       },
       "meshes::RoundedBox", "cornerRadius"},
      {[] {
         RoundedBox({.size = {4.0f, 1.0f, 2.0f}, .cornerRadius = 0.51f});
       },
       "meshes::RoundedBox", "half the smallest side"},
      {[] { RoundedBox({.detail = 1}); }, "meshes::RoundedBox", "detail"},
      {[] { Capsule({.radius = 0.0f}); }, "meshes::Capsule", "radius"},
      {[] { Capsule({.radius = 1.0f, .cylinderHeight = -0.5f}); }, "meshes::Capsule", "cylinderHeight"},
      {[] { Capsule({.detail = kMaxBoxDetail + 1}); }, "meshes::Capsule", "detail"},
      {[] { Torus({.majorRadius = 1.0f, .minorRadius = 1.0f}); }, "meshes::Torus", "minorRadius (1) must be below"},
      {[] { Torus({.majorRadius = 1.0f, .minorRadius = 2.0f}); }, "meshes::Torus", "majorRadius"},
      {[] { Torus({.majorRadius = 0.0f, .minorRadius = 0.5f}); }, "meshes::Torus", "majorRadius"},
      {[] { Torus({.majorRadius = 1.0f, .minorRadius = -0.5f}); }, "meshes::Torus", "minorRadius"},
      {[] { Torus({.detail = 1}); }, "meshes::Torus", "detail"},
      // A hair-thin tube needs more columns than any mesh may have.
      {[] { Torus({.majorRadius = 1000.0f, .minorRadius = 0.001f, .detail = 64}); }, "meshes::Torus", "detail 64"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.generator << " " << c.parameter;
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.generator));
      EXPECT_THAT(e.what(), HasSubstr(c.parameter));
    }
  }
  // Counts checks exactly as the builder does.
  EXPECT_THROW(Counts(TorusParams{.majorRadius = 1.0f, .minorRadius = 1.5f}), std::invalid_argument);
  EXPECT_THROW(Counts(RoundedBoxParams{.cornerRadius = 2.0f}), std::invalid_argument);
}

}  // namespace
}  // namespace platform::meshes
