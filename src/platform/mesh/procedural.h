#pragma once
/// Procedural closed meshes for match surfaces.
///
/// Every generator returns a closed surface centred on the origin: positions are shared
/// between triangles and every edge is used by exactly two triangles, once in each
/// direction. Normals are unit, outward and smooth (exact surface normals where the shape
/// has them). Vertices are spread as evenly over the surface as the construction allows,
/// because hair placement takes vertices as hair sites and hair density follows them; each
/// generator states how even its spacing is.
///
/// Sizes are in world units. `detail` is an integer that sets the vertex count; each
/// parameter block states the exact relation and its range, and `Counts` gives the numbers
/// without building the mesh. Invalid parameters (non-positive or non-finite sizes, shapes
/// that cannot exist, detail out of range) throw std::invalid_argument whose message names
/// the generator and the parameter, e.g. "meshes::Torus: minorRadius (2) must be below
/// majorRadius (1)".
///
/// Generation allocates and is meant for level load or authoring, not for per-frame use.
/// Safe to call from any thread (no shared state).

#include <cstddef>
#include <cstdint>

#include "platform/mesh/mesh.h"

namespace platform::meshes {

/// Vertex and triangle counts a generator will produce for given parameters.
struct MeshCounts {
  size_t vertices = 0;
  size_t triangles = 0;
  friend bool operator==(const MeshCounts&, const MeshCounts&) = default;
};

/// No generator makes more vertices than this; parameters asking for more throw.
inline constexpr size_t kMaxVertices = size_t{1} << 24;

// --- Geodesic sphere family -------------------------------------------------------------
// Sphere, ellipsoid and blob start from an icosahedron whose every edge is cut into
// `detail` segments; the points are spread over the sphere with spherical (not flat)
// interpolation, which keeps the longest edge within about 1.18× the shortest and the
// triangle areas within about 1.19× of each other at every detail.
//   vertices = 10·detail² + 2, triangles = 20·detail²   (detail 64: 40,962 / 81,920)

inline constexpr int kMinGeodesicDetail = 1;
inline constexpr int kMaxGeodesicDetail = 1024;

struct SphereParams {
  float radius = 1.0f;  ///< > 0
  int detail = 16;      ///< segments per icosahedron edge, kMinGeodesicDetail..kMaxGeodesicDetail
};

/// The three semi-axes along x, y and z. Spacing is stretched with the axes: edges along
/// the longest axis are up to (largest radius / smallest radius) times those along the
/// shortest, and vertex density varies by the same factor.
struct EllipsoidParams {
  Vector3 radii{1.0f, 1.0f, 1.0f};  ///< each > 0
  int detail = 16;                  ///< as for the sphere
};

/// A sphere pushed in and out along its radius by smooth gradient noise: the surface
/// point in direction d lies at radius + amplitude · noise(d · frequency + offset(seed)),
/// with noise in [−1, 1]. Because every direction from the centre meets the surface once
/// and amplitude < radius keeps that distance positive, the surface never intersects
/// itself, whatever the amplitude below the radius. Lumps stay smooth while frequency is
/// small against detail (about detail ≥ 16·frequency). Normals are area-weighted vertex
/// normals. The same parameters give the same mesh on every run of a build.
struct BlobParams {
  float radius = 1.0f;     ///< mean radius, > 0
  float amplitude = 0.2f;  ///< largest radial push in or out, 0 ≤ amplitude < radius
  float frequency = 1.5f;  ///< noise cells per radius, > 0; 1..3 give a handful of lumps
  uint64_t seed = 0;       ///< selects the lump pattern
  int detail = 16;         ///< as for the sphere
};

// --- Rounded-box family -----------------------------------------------------------------
// A rounded box is a cube whose faces are cut into a grid and wrapped onto the box: flat
// parts are spaced evenly, rounded edges evenly by arc length, rounded corners by equal
// angles. Along each axis the profile length is L = (side − 2·cornerRadius) + π/2 ·
// cornerRadius; the axis with the longest profile gets `detail` segments and the others
// n = max(2, round(detail · L / L_longest)), so cells are close to square everywhere
// except in the corner patches, where grid lines along the cube's edges close up to 0.71
// of the nominal spacing (longest edge over shortest: at most about 2, a cell diagonal
// being √2 of its side).
//   vertices  = 2·(nx·ny + ny·nz + nz·nx) + 2
//   triangles = 4·(nx·ny + ny·nz + nz·nx)          (a cube with detail 82: 80,688)
// A capsule is the rounded box whose corner radius is half its width.

inline constexpr int kMinBoxDetail = 2;
inline constexpr int kMaxBoxDetail = 1024;

struct RoundedBoxParams {
  Vector3 size{1.0f, 1.0f, 1.0f};  ///< full extents along x, y, z, each > 0
  float cornerRadius = 0.1f;       ///< > 0 and at most half the smallest side
  int detail = 16;                 ///< segments along the longest profile, kMinBoxDetail..kMaxBoxDetail
};

/// A cylinder along y capped with half spheres: extents 2·radius across and
/// cylinderHeight + 2·radius along y. A zero cylinderHeight gives a sphere.
struct CapsuleParams {
  float radius = 0.5f;          ///< > 0
  float cylinderHeight = 1.0f;  ///< length of the straight part, ≥ 0
  int detail = 16;              ///< segments along the y profile, kMinBoxDetail..kMaxBoxDetail
};

// --- Torus ------------------------------------------------------------------------------
// The ring lies in the xz plane around the y axis. A staggered grid: 2·detail rings of
// vertices around the tube, each with n vertices around the y axis and every second ring
// turned by half a step, so triangles are near-equilateral on the top and bottom of the
// tube. Vertices around the axis are k = (major + minor) / (major − minor) times further
// apart on the outside than on the inside; rings are spaced closer on the outside (as
// sqrt(1 + minor/major · cos v), v = 0 outside) so vertex density varies by √k instead of
// k, at the cost of triangles stretched along the tube on the inside. Longest edge over
// shortest: k.
//   n = max(3, round(√3/2 · 2·detail · majorRadius / (minorRadius · m))), m the mean of
//       sqrt(1 + minor/major · cos v) over the tube (0.990 for minor/major 0.4)
//   vertices = 2·detail·n, triangles = 4·detail·n
//   (major 1, minor 0.4, detail 68: n = 298, 40,528 / 81,056)

inline constexpr int kMinTorusDetail = 2;
inline constexpr int kMaxTorusDetail = 1024;

struct TorusParams {
  float majorRadius = 1.0f;  ///< from the centre to the middle of the tube, > minorRadius
  float minorRadius = 0.4f;  ///< of the tube, > 0
  int detail = 16;           ///< half the number of vertex rings around the tube
};

/// Builders. Each throws std::invalid_argument for invalid parameters (see above).
Mesh Sphere(const SphereParams& params);
Mesh Ellipsoid(const EllipsoidParams& params);
Mesh Blob(const BlobParams& params);
Mesh RoundedBox(const RoundedBoxParams& params);
Mesh Capsule(const CapsuleParams& params);
Mesh Torus(const TorusParams& params);

/// The counts the matching builder produces, without building; throws as it would.
MeshCounts Counts(const SphereParams& params);
MeshCounts Counts(const EllipsoidParams& params);
MeshCounts Counts(const BlobParams& params);
MeshCounts Counts(const RoundedBoxParams& params);
MeshCounts Counts(const CapsuleParams& params);
MeshCounts Counts(const TorusParams& params);

}  // namespace platform::meshes
