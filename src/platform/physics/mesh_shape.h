#pragma once
/// A triangle mesh prepared once for ray casts (its bounding-volume tree is built here)
/// and shared by every mesh body that uses it.

#include "platform/math/math.h"
#include "platform/mesh/mesh.h"
#include "platform/physics/shapes.h"
#include "platform/physics/spatial_grid.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::physics {

namespace detail {
struct MeshShapeBackend;

/// A triangle set up once for the ray grid's quick test: its first corner, unit face
/// normal (of the corners' winding), and the two gradients whose products with a point of
/// the face less the first corner are the barycentric weights of the second and third
/// corners.
struct RayTriangle {
  Vector3 corner{0.0f};
  Vector3 normal{0.0f};
  Vector3 second{0.0f};
  Vector3 third{0.0f};
};
static_assert(sizeof(RayTriangle) == 48);

/// The triangles filed by their padded bounds in a uniform grid of the mesh's frame: an
/// open-addressing table of the non-empty cells, each a run of triangle numbers.
struct MeshRayGrid {
  struct Cell {
    uint64_t key = ~0ull;  ///< empty slot: all ones
    uint32_t begin = 0;
    uint32_t count = 0;
  };
  static constexpr int32_t kCoordLimit = 1 << 20;  ///< cell coordinates are clamped to ±this

  float cellSize = 0.0f;
  float inverseCell = 0.0f;
  Aabb bounds;  ///< of the filed (padded) triangle boxes
  Aabb clip;    ///< `bounds` widened by the walk's margin for rounding: what rays clip to
  std::vector<Cell> table;
  int shift = 64;
  size_t cellCount = 0;
  std::vector<uint32_t> entries;

  static uint64_t Key(int32_t x, int32_t y, int32_t z) {
    return (uint64_t(uint32_t(x + kCoordLimit)) << 42) | (uint64_t(uint32_t(y + kCoordLimit)) << 21) |
           uint64_t(uint32_t(z + kCoordLimit));
  }
  /// The cell's run, or null when nothing is filed there.
  const Cell* Find(int32_t x, int32_t y, int32_t z) const {
    const uint64_t key = Key(x, y, z);
    const size_t mask = table.size() - 1;
    for (size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> shift);; i = (i + 1) & mask) {
      const Cell& c = table[i];
      if (c.key == key) return &c;
      if (c.key == ~0ull) return nullptr;
    }
  }
  /// floor(v / cellSize), clamped to the coordinate limit.
  int32_t Coord(float v) const { return ClampedCell(v, inverseCell, kCoordLimit); }
  size_t MemoryBytes() const { return table.capacity() * sizeof(Cell) + entries.capacity() * sizeof(uint32_t); }
};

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
  /// The blend of the triangle's vertex normals at `local` (a point of its plane in the
  /// mesh's frame), by its corners' weights clamped to the triangle and summing to one;
  /// false for a triangle of no area. Not normalised: the caller carries it out of the
  /// mesh's frame first. (A division by one changes no bit: weights that already sum to
  /// one skip theirs, which stand in a chain of dependent divisions on every ground ray.)
  bool BlendNormals(uint32_t triangle, const Vector3& local, Vector3& blend) const {
    const uint32_t* idx = &indices_[size_t(triangle) * 3];
    const Vector3 a = positions_[idx[0]], b = positions_[idx[1]], c = positions_[idx[2]];
    const Vector3 ab = b - a, ac = c - a, ap = local - a;
    const float d00 = glm::dot(ab, ab), d01 = glm::dot(ab, ac), d11 = glm::dot(ac, ac);
    const float d20 = glm::dot(ap, ab), d21 = glm::dot(ap, ac);
    const float denom = d00 * d11 - d01 * d01;
    if (!(denom > 0.0f)) return false;
    float v = std::max(0.0f, (d11 * d20 - d01 * d21) / denom);
    float w = std::max(0.0f, (d00 * d21 - d01 * d20) / denom);
    float u = std::max(0.0f, 1.0f - v - w);
    const float sum = u + v + w;
    if (sum != 1.0f) {
      u /= sum;
      v /= sum;
      w /= sum;
    }
    blend = normals_[idx[0]] * u + normals_[idx[1]] * v + normals_[idx[2]] * w;
    return true;
  }
  /// The triangle's face normal direction (not normalised), in the mesh's frame.
  Vector3 FaceCross(uint32_t triangle) const {
    const uint32_t* idx = &indices_[size_t(triangle) * 3];
    const Vector3 a = positions_[idx[0]];
    return Cross(positions_[idx[1]] - a, positions_[idx[2]] - a);
  }
  /// Bounds of the positions in the mesh's own frame.
  const Vector3& LocalMin() const { return min_; }
  const Vector3& LocalMax() const { return max_; }
  /// Bytes held: vertex and index copies, the tree, the ray grid and its triangle planes.
  size_t MemoryBytes() const;

  /// The triangles filed by their bounds in a uniform grid of the mesh's own frame (cell
  /// about a triangle's size): a short ray visits the few cells it crosses, nearest first,
  /// instead of descending the tree. Null when the triangles are too uneven for one cell
  /// size, or lie too far out (then every ray uses the tree).
  const detail::MeshRayGrid* RayGrid() const { return rayGrid_.get(); }
  /// Triangles too large for the grid, tested by every grid ray.
  const std::vector<uint32_t>& LargeTriangles() const { return largeTriangles_; }
  /// The planes of every triangle for the grid's quick test (empty without a grid).
  const std::vector<detail::RayTriangle>& RayTriangles() const { return rayTriangles_; }
  /// Clearance of the grid cell (x, y, z): 0 when triangles may be filed there, else k
  /// when the nearest such cell is k cells away (chessboard), so that no triangle lies
  /// within k - 1 cells of any point of this one. 0 everywhere without the field.
  uint8_t Clearance(int32_t x, int32_t y, int32_t z) const {
    if (clearCells_.empty()) return 0;
    x -= clearOrigin_[0];
    y -= clearOrigin_[1];
    z -= clearOrigin_[2];
    // Outside the field's box (which has a cell of margin): empty, distance unknown.
    if (uint32_t(x) >= uint32_t(clearSize_[0]) || uint32_t(y) >= uint32_t(clearSize_[1]) ||
        uint32_t(z) >= uint32_t(clearSize_[2])) {
      return 1;
    }
    return clearCells_[(static_cast<size_t>(z) * clearSize_[1] + y) * clearSize_[0] + x];
  }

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
  std::unique_ptr<detail::MeshRayGrid> rayGrid_;
  std::vector<uint32_t> largeTriangles_;
  std::vector<detail::RayTriangle> rayTriangles_;
  // Per cell of the grid's box, the distance in cells to the nearest cell with a triangle
  // (capped at 255): a byte a cell, so a level's planet takes a few hundred kilobytes.
  std::vector<uint8_t> clearCells_;
  int32_t clearOrigin_[3] = {0, 0, 0};
  int32_t clearSize_[3] = {0, 0, 0};

  void BuildRayGrid();
  void BuildClearCells(float cellSize);
};

}  // namespace platform::physics
