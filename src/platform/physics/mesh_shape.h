#pragma once
/// A triangle mesh prepared once for ray casts (its bounding-volume tree is built here)
/// and shared by every mesh body that uses it.

#include "platform/math/math.h"
#include "platform/mesh/mesh.h"
#include "platform/physics/shapes.h"
#include "platform/physics/spatial_grid.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::physics {

namespace detail {
struct MeshShapeBackend;
}  // namespace detail

class MeshShape {
 public:
  /// Copies `mesh` and builds its tree. `name` appears in error messages. Missing normals
  /// (an empty `normals` list) are computed from the faces, area weighted.
  /// Throws std::invalid_argument naming the mesh and what is wrong: no triangles, an
  /// index count that is not a multiple of three, an index past the last vertex, a normal
  /// count that differs from the vertex count, a non-finite position, or more than 2^31
  /// vertices or triangles.
  static MeshShapeRef Create(const Mesh& mesh, std::string_view name = "mesh");

  ~MeshShape();
  MeshShape(const MeshShape&) = delete;
  MeshShape& operator=(const MeshShape&) = delete;

  const std::string& Name() const { return name_; }
  const std::vector<Vector3>& Positions() const { return positions_; }
  /// Unit vertex normals, one per position.
  const std::vector<Vector3>& Normals() const { return normals_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  size_t TriangleCount() const { return indices_.size() / 3; }
  /// Bounds of the positions in the mesh's own frame.
  const Vector3& LocalMin() const { return min_; }
  const Vector3& LocalMax() const { return max_; }
  /// Bytes held: vertex and index copies, the tree and the ray grid.
  size_t MemoryBytes() const;

  /// The triangles filed by their bounds in a uniform grid of the mesh's own frame (cell
  /// about a triangle's size): a short ray visits the few cells it crosses, nearest first,
  /// instead of descending the tree. Null when the triangles are too uneven for one cell
  /// size (then every ray uses the tree).
  const SpatialGrid* RayGrid() const { return rayGrid_.get(); }
  /// Triangles too large for the grid, tested by every grid ray.
  const std::vector<uint32_t>& LargeTriangles() const { return largeTriangles_; }
  /// How far along a ray from `origin` (unit `direction`, mesh frame) no triangle can be:
  /// a ray from above the surface skips the empty cells above it in a jump or two.
  float ClearDistance(const Vector3& origin, const Vector3& direction, float maxDistance) const;

  /// Builds the back end's tree if no ray has needed it yet (the world calls it before a
  /// tree ray; main thread of the world only).
  void EnsureTree() const;

  /// The collision back end's data (used by the world only).
  const detail::MeshShapeBackend& Backend() const { return *backend_; }

 private:
  struct Private {};

 public:
  MeshShape(Private, std::string name, std::vector<Vector3> positions, std::vector<Vector3> normals,
            std::vector<uint32_t> indices);

 private:
  std::string name_;
  std::vector<Vector3> positions_;
  std::vector<Vector3> normals_;
  std::vector<uint32_t> indices_;
  Vector3 min_{0.0f};
  Vector3 max_{0.0f};
  std::unique_ptr<detail::MeshShapeBackend> backend_;
  std::unique_ptr<SpatialGrid> rayGrid_;
  std::vector<uint32_t> largeTriangles_;
  // Per cell of the grid's box, the distance in cells to the nearest cell with a triangle
  // (capped at 255): a byte a cell, so a level's planet takes a few hundred kilobytes.
  std::vector<uint8_t> clearCells_;
  int32_t clearOrigin_[3] = {0, 0, 0};
  int32_t clearSize_[3] = {0, 0, 0};

  void BuildRayGrid();
  void BuildClearCells(const std::vector<SpatialGrid::Item>& items, float cellSize);
};

}  // namespace platform::physics
