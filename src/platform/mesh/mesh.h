#pragma once
/// Triangle meshes: positions, smooth vertex normals and triangle indices.
/// Used both for drawing and as mesh colliders. Triangles wind counter-clockwise seen
/// from outside (from the side the normals point to): for a triangle (a, b, c),
/// Cross(b − a, c − a) points outward.

#include <cstdint>
#include <vector>

#include "platform/math/math.h"

namespace platform {

struct Mesh {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;   ///< one per position, unit length
  std::vector<uint32_t> indices;  ///< three per triangle

  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }
};

/// Axis-aligned box around a set of points.
struct MeshBounds {
  Vector3 min{0.0f};
  Vector3 max{0.0f};

  Vector3 Center() const { return (min + max) * 0.5f; }
  Vector3 Size() const { return max - min; }
};

/// The smallest axis-aligned box holding every position of `mesh`; a zero box at the
/// origin for a mesh without positions.
MeshBounds ComputeBounds(const Mesh& mesh);

/// Smooth vertex normals: each vertex gets the sum of the face normals of its triangles,
/// weighted by triangle area, normalised. A vertex that no triangle of non-zero area uses
/// gets the up vector, so the result is always unit length. Throws std::out_of_range
/// naming the triangle when an index is not below positions.size(), and
/// std::invalid_argument when indices.size() is not a multiple of three.
std::vector<Vector3> ComputeSmoothNormals(const std::vector<Vector3>& positions, const std::vector<uint32_t>& indices);

/// Replaces `mesh.normals` with `ComputeSmoothNormals(mesh.positions, mesh.indices)`.
void RecomputeNormals(Mesh& mesh);

/// Merges vertices lying within `tolerance` (world units, ≥ 0; 0 merges exact copies) of
/// an earlier kept vertex, so a mesh whose faces were stored with their own copies of each
/// corner becomes one connected surface. Vertices are visited in index order; each one
/// merges into the lowest-numbered kept vertex within reach, or is kept (so kept vertices
/// are more than `tolerance` apart, and a chain of points each close to the next is not
/// collapsed into one). Merged normals are averaged (call RecomputeNormals for
/// area-weighted ones); `normals` may be empty. Triangles that collapse (two corners
/// merged) are dropped; vertices no triangle uses any more are kept. Returns how many
/// vertices were removed. Throws std::invalid_argument for a negative or non-finite
/// tolerance, an index count that is not a multiple of three or a normal count that
/// differs from the position count, and std::out_of_range for an index past the
/// positions; the mesh is unchanged when it throws. Allocates: for load time and tools.
size_t WeldVertices(Mesh& mesh, float tolerance);

}  // namespace platform
