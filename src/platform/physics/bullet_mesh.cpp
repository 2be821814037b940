// The only place that talks to Bullet: mesh shapes (triangle arrays and their BVH) and the
// collision world that holds the mesh bodies.
//
// [SECTION] MeshShape
// [SECTION] MeshWorld: bodies
// [SECTION] MeshWorld: ray casts

#include "platform/physics/mesh_shape.h"
#include "platform/physics/mesh_world.h"
#include "platform/physics/volumes.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace platform::physics {

namespace detail {

struct MeshShapeBackend {
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  std::unique_ptr<btBvhTriangleMeshShape> bvh;
  // The lattice the tree's boxes are quantized to (the tree itself is built lazily): set
  // from the same bounds the tree's build takes.
  btQuantizedBvh lattice;
};

}  // namespace detail

namespace {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btTransform ToBt(const Pose& pose) {
  const Quaternion& q = pose.rotation;
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(pose.position));
}

bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] MeshShape

MeshShapeRef MeshShape::Create(const Mesh& mesh, std::string_view name) {
  const auto fail = [&](const std::string& what) {
    throw std::invalid_argument(fmt::format("physics::MeshShape '{}': {}", name, what));
  };
  constexpr size_t kLimit = static_cast<size_t>(std::numeric_limits<int32_t>::max());
  if (mesh.indices.empty()) fail("has no triangles");
  if (mesh.indices.size() % 3 != 0) {
    fail(fmt::format("index count {} is not a multiple of 3", mesh.indices.size()));
  }
  if (mesh.positions.size() > kLimit || mesh.TriangleCount() > kLimit) {
    fail(fmt::format("{} vertices and {} triangles exceed the limit of {}", mesh.positions.size(),
                     mesh.TriangleCount(), kLimit));
  }
  if (!mesh.normals.empty() && mesh.normals.size() != mesh.positions.size()) {
    fail(fmt::format("has {} normals for {} positions", mesh.normals.size(), mesh.positions.size()));
  }
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    if (!IsFinite(mesh.positions[i])) fail(fmt::format("position {} is not finite", i));
  }
  for (size_t i = 0; i < mesh.indices.size(); ++i) {
    if (mesh.indices[i] >= mesh.positions.size()) {
      fail(fmt::format("index {} of triangle {} refers to vertex {}, but the mesh has {} vertices",
                       i % 3, i / 3, mesh.indices[i], mesh.positions.size()));
    }
  }

  std::vector<Vector3> normals = mesh.normals;
  if (normals.empty()) {
    normals.assign(mesh.positions.size(), Vector3(0.0f));
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
      // Unnormalised: the cross product's length weighs each face by its area.
      const Vector3 n = Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
      normals[a] += n;
      normals[b] += n;
      normals[c] += n;
    }
  }
  for (Vector3& n : normals) n = IsFinite(n) ? Normalized(n) : Vector3(0.0f);

  return std::make_shared<MeshShape>(Private{}, std::string(name), mesh.positions, std::move(normals),
                                     mesh.indices);
}

MeshShape::MeshShape(Private, std::string name, std::vector<Vector3> positions,
                     std::vector<Vector3> normals, std::vector<uint32_t> indices)
    : name_(std::move(name)),
      positions_(std::move(positions)),
      normals_(std::move(normals)),
      indices_(std::move(indices)),
      backend_(std::make_unique<detail::MeshShapeBackend>()) {
  min_ = max_ = positions_.front();
  for (const Vector3& p : positions_) {
    min_ = glm::min(min_, p);
    max_ = glm::max(max_, p);
  }
  static_assert(sizeof(Vector3) == 3 * sizeof(btScalar), "vertices are read in place");
  // Bullet reads our arrays in place: they must not move while the shape lives (they
  // don't; MeshShape is neither copied nor moved).
  backend_->triangles = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(TriangleCount()),
      reinterpret_cast<int*>(indices_.data()), static_cast<int>(3 * sizeof(uint32_t)),
      static_cast<int>(positions_.size()), const_cast<btScalar*>(&positions_.data()->x),
      static_cast<int>(sizeof(Vector3)));
  // The tree is built on the first ray that needs it: with a ray grid, only long rays do.
  backend_->bvh = std::make_unique<btBvhTriangleMeshShape>(backend_->triangles.get(), true, false);
  backend_->lattice.setQuantizationValues(backend_->bvh->getLocalAabbMin(), backend_->bvh->getLocalAabbMax());
  BuildRayGrid();
  if (!rayGrid_) EnsureTree();
}

void MeshShape::EnsureTree() const {
  if (!backend_->bvh->getOptimizedBvh()) backend_->bvh->buildOptimizedBvh();
}

void MeshShape::BuildRayGrid() {
  const size_t count = TriangleCount();
  std::vector<SpatialGrid::Item> items(count);
  double extent = 0.0;
  for (size_t t = 0; t < count; ++t) {
    const Vector3& a = positions_[indices_[3 * t]];
    const Vector3& b = positions_[indices_[3 * t + 1]];
    const Vector3& c = positions_[indices_[3 * t + 2]];
    const Aabb box{glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c))};
    items[t] = {static_cast<uint32_t>(t), box};
    const Vector3 size = box.max - box.min;
    extent += std::max(size.x, std::max(size.y, size.z));
  }
  // A cell about as wide as a triangle: each triangle covers a few cells and a cell holds
  // a few triangles. Meshes whose triangles are mostly far larger than that use the tree.
  const float size = std::max(static_cast<float>(extent / static_cast<double>(count)),
                              1e-4f * std::max(1.0f, glm::length(max_ - min_)));
  if (!(size > 0.0f) || !std::isfinite(size)) return;
  // The triangle test accepts points a hair outside a triangle's edges: widen the boxes so
  // that the grid never misses a triangle the test would take.
  const Vector3 pad(1e-3f * size);
  for (SpatialGrid::Item& item : items) {
    item.bounds.min -= pad;
    item.bounds.max += pad;
  }
  auto grid = std::make_unique<detail::MeshRayGrid>();
  grid->cellSize = size;
  grid->inverseCell = 1.0f / size;
  struct Range {
    int32_t lo[3], hi[3];
  };
  auto rangeOf = [&](const Aabb& b) {
    Range r;
    for (int i = 0; i < 3; ++i) {
      r.lo[i] = grid->Coord(b.min[i]);
      r.hi[i] = grid->Coord(b.max[i]);
    }
    return r;
  };
  auto forEachCell = [](const Range& r, auto&& f) {
    for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
      for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) f(x, y, z);
  };
  // A triangle over more than this many cells is tested by every ray instead.
  constexpr uint64_t kMaxCellsPerTriangle = 64;
  std::vector<uint32_t> refused;
  std::vector<uint8_t> filed(count, 0);
  rayTriangles_.resize(count);
  bool any = false;
  for (size_t t = 0; t < count; ++t) {
    const Range r = rangeOf(items[t].bounds);
    const uint64_t cells = uint64_t(r.hi[0] - r.lo[0] + 1) * uint64_t(r.hi[1] - r.lo[1] + 1) *
                           uint64_t(r.hi[2] - r.lo[2] + 1);
    const Vector3& a = positions_[indices_[3 * t]];
    const Vector3& b = positions_[indices_[3 * t + 1]];
    const Vector3& c = positions_[indices_[3 * t + 2]];
    // The tree's test takes no triangle whose (float) normal is zero: such need no place.
    if (glm::cross(b - a, c - a) == Vector3(0.0f)) continue;
    if (cells > kMaxCellsPerTriangle) {
      refused.push_back(static_cast<uint32_t>(t));
    } else {
      filed[t] = 1;
    }
    // The planes in double, rounded once: the quick test's own error stays far below its
    // margin.
    const glm::dvec3 da(a), ab = glm::dvec3(b) - da, ac = glm::dvec3(c) - da;
    const glm::dvec3 n = glm::cross(ab, ac);
    const double nn = glm::dot(n, n);
    detail::RayTriangle& rt = rayTriangles_[t];
    rt.corner = a;
    rt.normal = Vector3(n / std::sqrt(nn));
    rt.second = Vector3(glm::cross(ac, n) / nn);
    rt.third = Vector3(glm::cross(n, ab) / nn);
    const Aabb& box = items[t].bounds;
    if (any) {
      grid->bounds.Merge(box);
    } else {
      grid->bounds = box;
      any = true;
    }
  }
  // Cells far out would share the clamped border cells, which the walk cannot step through.
  const Vector3 far = glm::max(glm::abs(grid->bounds.min), glm::abs(grid->bounds.max));
  const float reach = std::max(far.x, std::max(far.y, far.z));
  if (refused.size() * 16 > count || !any || !(reach * grid->inverseCell < float(detail::MeshRayGrid::kCoordLimit / 2))) {
    // Too uneven (every ray would test the big ones), or too far out.
    rayTriangles_.clear();
    rayTriangles_.shrink_to_fit();
    return;
  }

  std::vector<detail::MeshRayGrid::Cell>& table = grid->table;
  auto resize = [&](size_t slots) {
    std::vector<detail::MeshRayGrid::Cell> old = std::move(table);
    table.assign(slots, detail::MeshRayGrid::Cell{});
    grid->shift = 64 - std::countr_zero(slots);
    for (const detail::MeshRayGrid::Cell& c : old) {
      if (c.key == ~0ull) continue;
      size_t i = size_t((c.key * 0x9E3779B97F4A7C15ull) >> grid->shift);
      while (table[i].key != ~0ull) i = (i + 1) & (slots - 1);
      table[i] = c;
    }
  };
  auto findOrAdd = [&](uint64_t key) -> detail::MeshRayGrid::Cell& {
    if ((grid->cellCount + 1) * 2 > table.size()) resize(std::max<size_t>(64, table.size() * 2));
    const size_t mask = table.size() - 1;
    for (size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> grid->shift);; i = (i + 1) & mask) {
      detail::MeshRayGrid::Cell& c = table[i];
      if (c.key == key) return c;
      if (c.key == ~0ull) {
        c.key = key;
        ++grid->cellCount;
        return c;
      }
    }
  };
  // A triangle is filed only in the cells of its box that its plane passes through (each
  // cell widened by two thousandths of a cell, in double): a hit lies on the plane, well
  // within that of rounding.
  const double cellD = size, reachD = 0.5 * cellD * (1.0 + 4e-3);
  auto crosses = [&](size_t t, int32_t x, int32_t y, int32_t z) {
    const detail::RayTriangle& r = rayTriangles_[t];
    const glm::dvec3 n(r.normal), center(glm::dvec3(x, y, z) + 0.5);
    const double off = glm::dot(n, center * cellD - glm::dvec3(r.corner));
    return std::fabs(off) <= reachD * (std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z));
  };
  // The table ends at most 70 % full.
  auto finalSlots = [&] { return std::max<size_t>(64, std::bit_ceil(grid->cellCount * 10 / 7 + 1)); };
  const Range box = rangeOf(grid->bounds);
  const int64_t nx = box.hi[0] - box.lo[0] + 1, ny = box.hi[1] - box.lo[1] + 1, nz = box.hi[2] - box.lo[2] + 1;
  constexpr int64_t kMaxDenseCells = int64_t(1) << 23;
  if (nx * ny * nz <= kMaxDenseCells) {
    // Counted and laid out in a dense array of the box's cells (a few MB for a while, and
    // no hashing per entry), the runs in the box's order, each in triangle order.
    std::vector<uint32_t> at(static_cast<size_t>(nx * ny * nz), 0);
    auto forEachPlace = [&](size_t t, auto&& f) {
      const Range r = rangeOf(items[t].bounds);
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
          const size_t row = static_cast<size_t>(((z - box.lo[2]) * ny + (y - box.lo[1])) * nx - box.lo[0]);
          for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
            if (crosses(t, x, y, z)) f(row + static_cast<size_t>(x));
        }
    };
    for (size_t t = 0; t < count; ++t) {
      if (filed[t]) forEachPlace(t, [&](size_t i) { ++at[i]; });
    }
    uint32_t entries = 0;
    for (uint32_t& n : at) {
      grid->cellCount += n > 0;
      const uint32_t begin = entries;
      entries += n;
      n = begin;
    }
    grid->entries.resize(entries);
    for (size_t t = 0; t < count; ++t) {
      if (filed[t]) forEachPlace(t, [&](size_t i) { grid->entries[at[i]++] = uint32_t(t); });
    }
    // Now at[i] is where run i ends, and so where run i + 1 begins.
    resize(finalSlots());
    uint32_t begin = 0;
    size_t i = 0;
    for (int32_t z = box.lo[2]; z <= box.hi[2]; ++z)
      for (int32_t y = box.lo[1]; y <= box.hi[1]; ++y)
        for (int32_t x = box.lo[0]; x <= box.hi[0]; ++x, ++i) {
          if (at[i] == begin) continue;
          const uint64_t key = detail::MeshRayGrid::Key(x, y, z);
          size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> grid->shift);
          while (table[slot].key != ~0ull) slot = (slot + 1) & (table.size() - 1);
          table[slot] = {key, begin, at[i] - begin};
          begin = at[i];
        }
  } else {
    // A box too large for that: counted in the table itself, then the runs laid out in
    // the table's order.
    size_t entries = 0;
    for (size_t t = 0; t < count; ++t) {
      if (!filed[t]) continue;
      forEachCell(rangeOf(items[t].bounds), [&](int32_t x, int32_t y, int32_t z) {
        if (!crosses(t, x, y, z)) return;
        ++findOrAdd(detail::MeshRayGrid::Key(x, y, z)).count;
        ++entries;
      });
    }
    resize(finalSlots());
    uint32_t begin = 0;
    for (detail::MeshRayGrid::Cell& c : table) {
      c.begin = begin;
      begin += c.count;
      c.count = 0;
    }
    grid->entries.resize(entries);
    for (size_t t = 0; t < count; ++t) {
      if (!filed[t]) continue;
      forEachCell(rangeOf(items[t].bounds), [&](int32_t x, int32_t y, int32_t z) {
        if (!crosses(t, x, y, z)) return;
        const uint64_t key = detail::MeshRayGrid::Key(x, y, z);
        for (size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> grid->shift);; i = (i + 1) & (table.size() - 1)) {
          detail::MeshRayGrid::Cell& c = table[i];
          if (c.key != key) continue;
          grid->entries[c.begin + c.count++] = static_cast<uint32_t>(t);
          break;
        }
      });
    }
  }
  // Rays clip to the filed boxes widened by a hair for rounding (the boxes themselves are
  // padded by a thousandth of a cell).
  const Vector3 clipMargin = 1e-4f * size + 1e-6f * glm::abs(grid->bounds.max - grid->bounds.min);
  grid->clip = {grid->bounds.min - clipMargin, grid->bounds.max + clipMargin};
  largeTriangles_ = std::move(refused);
  rayGrid_ = std::move(grid);
  if (largeTriangles_.empty()) BuildClearCells(size);
}

namespace {
int32_t FloorCell(float v, float inverseCell) { return static_cast<int32_t>(std::floor(v * inverseCell)); }
// Bigger boxes go without the clearance field (their rays just walk).
constexpr int64_t kMaxClearCells = int64_t(1) << 24;
}  // namespace

void MeshShape::BuildClearCells(float cellSize) {
  const float inv = 1.0f / cellSize;
  int64_t cells = 1;
  for (int i = 0; i < 3; ++i) {
    // One empty cell of margin on every side.
    clearOrigin_[i] = FloorCell(min_[i], inv) - 1;
    clearSize_[i] = FloorCell(max_[i], inv) + 2 - clearOrigin_[i];
    cells *= clearSize_[i];
  }
  if (cells > kMaxClearCells) return;
  const int32_t nx = clearSize_[0], ny = clearSize_[1], nz = clearSize_[2];
  std::vector<uint8_t> d(static_cast<size_t>(cells), 255);
  auto at = [&](int32_t x, int32_t y, int32_t z) -> uint8_t& {
    return d[(static_cast<size_t>(z) * ny + y) * nx + x];
  };
  // Occupied: the grid's cells (every triangle is filed, none being too large, in every
  // cell its plane passes through within the filing's widening).
  for (const detail::MeshRayGrid::Cell& c : rayGrid_->table) {
    if (c.key == ~0ull) continue;
    constexpr uint64_t kMask = (1u << 21) - 1;
    const int32_t x = int32_t((c.key >> 42) & kMask) - detail::MeshRayGrid::kCoordLimit - clearOrigin_[0];
    const int32_t y = int32_t((c.key >> 21) & kMask) - detail::MeshRayGrid::kCoordLimit - clearOrigin_[1];
    const int32_t z = int32_t(c.key & kMask) - detail::MeshRayGrid::kCoordLimit - clearOrigin_[2];
    // (Never outside: the box has a cell of margin around the positions' bounds.)
    if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz) return;
    at(x, y, z) = 0;
  }
  // Chessboard distance transform: a forward and a backward sweep, each over the half of
  // the 26 neighbours already swept. The outermost layer stays at 1 (it borders the
  // unknown outside), so the sweeps need no bounds checks.
  const ptrdiff_t sx = 1, sy = nx, sz = static_cast<ptrdiff_t>(nx) * ny;
  ptrdiff_t before[13];
  int n = 0;
  for (int dz = -1; dz <= 0; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dz < 0 || dy < 0 || (dy == 0 && dx < 0)) before[n++] = dz * sz + dy * sy + dx * sx;
  for (int32_t z = 0; z < nz; ++z)
    for (int32_t y = 0; y < ny; ++y)
      for (int32_t x = 0; x < nx; ++x)
        if (x == 0 || y == 0 || z == 0 || x == nx - 1 || y == ny - 1 || z == nz - 1) at(x, y, z) = std::min<uint8_t>(at(x, y, z), 1);
  auto sweep = [&](int dir) {
    for (int32_t zi = 1; zi < nz - 1; ++zi) {
      const int32_t z = dir > 0 ? zi : nz - 1 - zi;
      for (int32_t yi = 1; yi < ny - 1; ++yi) {
        const int32_t y = dir > 0 ? yi : ny - 1 - yi;
        uint8_t* row = &at(0, y, z);
        for (int32_t xi = 1; xi < nx - 1; ++xi) {
          const int32_t x = dir > 0 ? xi : nx - 1 - xi;
          uint8_t* c = row + x;
          unsigned best = *c;
          for (int k = 0; k < 13; ++k) best = std::min<unsigned>(best, c[dir * before[k]] + 1u);
          *c = static_cast<uint8_t>(best);
        }
      }
    }
  };
  sweep(1);
  sweep(-1);
  clearCells_ = std::move(d);
}

MeshShape::~MeshShape() = default;

size_t MeshShape::MemoryBytes() const {
  size_t bytes = sizeof(MeshShape) + positions_.capacity() * sizeof(Vector3) +
                 normals_.capacity() * sizeof(Vector3) + indices_.capacity() * sizeof(uint32_t) +
                 sizeof(btTriangleIndexVertexArray) + sizeof(btBvhTriangleMeshShape) +
                 largeTriangles_.capacity() * sizeof(uint32_t) +
                 (rayGrid_ ? rayGrid_->MemoryBytes() : 0) + clearCells_.capacity() +
                 rayTriangles_.capacity() * sizeof(detail::RayTriangle);
  if (btOptimizedBvh* tree = backend_->bvh->getOptimizedBvh()) {
    bytes += sizeof(btOptimizedBvh) +
             static_cast<size_t>(tree->getQuantizedNodeArray().capacity()) * sizeof(btQuantizedBvhNode) +
             static_cast<size_t>(tree->getSubtreeInfoArray().capacity()) * sizeof(btBvhSubtreeInfo) +
             static_cast<size_t>(tree->getLeafNodeArray().capacity()) * sizeof(btOptimizedBvhNode);
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------
// [SECTION] MeshWorld: bodies

struct MeshWorld::Impl {
  struct Entry {
    MeshShapeRef shape;
    std::unique_ptr<btScaledBvhTriangleMeshShape> scaled;  // only when the scale is not 1
    std::unique_ptr<btCollisionObject> object;
    Pose pose;
    // The world-to-mesh transform the tree's ray test computes per ray, kept from the pose.
    btTransform toLocal = btTransform::getIdentity();
    int layer = 0;
    bool trigger = false;
  };

  static btDefaultCollisionConstructionInfo SmallPools() {
    // The world never runs narrow-phase collision: keep Bullet's pools (4096 manifolds and
    // algorithms by default, a few MB) down to the minimum.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1;
    return info;
  }

  Impl() : config(SmallPools()), dispatcher(&config), world(&dispatcher, &broadphase, &config) {}

  ~Impl() {
    for (Entry& e : entries) {
      if (e.object) world.removeCollisionObject(e.object.get());
    }
  }

  void ApplyShape(Entry& e) {
    btBvhTriangleMeshShape* bvh = e.shape->Backend().bvh.get();
    const Vector3& s = e.pose.scale;
    if (s == Vector3(1.0f)) {
      e.scaled.reset();
      // Bullet's API is not const-correct; the world never changes the shared shape.
      e.object->setCollisionShape(bvh);
    } else if (e.scaled) {
      e.scaled->setLocalScaling(ToBt(s));
    } else {
      e.scaled = std::make_unique<btScaledBvhTriangleMeshShape>(bvh, ToBt(s));
      e.object->setCollisionShape(e.scaled.get());
    }
  }

  void RecomputeBounds() {
    hasBounds = false;
    for (const Entry& e : entries) {
      if (!e.object) continue;
      btVector3 mn, mx;
      e.object->getCollisionShape()->getAabb(e.object->getWorldTransform(), mn, mx);
      const Aabb box{FromBt(mn), FromBt(mx)};
      if (hasBounds) {
        bounds.Merge(box);
      } else {
        bounds = box;
        hasBounds = true;
      }
    }
    rayBox = RayClipBox(bounds);  // kept here rather than made per ray
  }

  Entry& At(uint32_t slot) {
    if (slot >= entries.size() || !entries[slot].object) {
      throw std::logic_error(fmt::format("physics::MeshWorld: slot {} holds no mesh", slot));
    }
    return entries[slot];
  }

  struct ClosestTriangleCallback;
  struct GridTriangleCallback;
  struct TreeTriangleCallback;

  /// The one mesh a ray with these filters can meet, or null when none or several can.
  const Entry* OnlyMesh(uint32_t layerMask, bool ignoreTriggers) const {
    const Entry* only = nullptr;
    for (const Entry& e : entries) {
      if (!e.object || !(layerMask & (1u << e.layer)) || (ignoreTriggers && e.trigger)) continue;
      if (only) return nullptr;
      only = &e;
    }
    return only;
  }

  /// Our own back-face test in the mesh's frame. Bullet's back-face flag is set as well,
  /// but this stays exact under non-uniform scale, where the normal Bullet reports is the
  /// unscaled face normal turned to world space.
  static Vector3 LocalDirection(const Entry& e, const Vector3& direction) {
    // (A division by one changes no bit: an unscaled mesh skips it.)
    const Vector3 turned = glm::conjugate(e.pose.rotation) * direction;
    return e.scaled ? turned / e.pose.scale : turned;
  }
  /// A world segment in the mesh's frame the way the tree's ray test takes it (and, for a
  /// scaled mesh, divided by the scale), so that the triangle test sees the very same one.
  static void ToMeshFrame(const Entry& e, const btVector3& fromWorld, const btVector3& toWorld, btVector3& from,
                          btVector3& to) {
    from = e.toLocal * fromWorld;
    to = e.toLocal * toWorld;
    if (e.scaled) {
      from = from / ToBt(e.pose.scale);
      to = to / ToBt(e.pose.scale);
    }
  }
  static bool IsBackFace(const Entry& e, const Vector3& localDir, int tri) {
    const auto& pos = e.shape->Positions();
    const uint32_t* idx = &e.shape->Indices()[static_cast<size_t>(tri) * 3];
    // (glm's cross is `Cross` to the bit, and inline.)
    const Vector3 n = glm::cross(pos[idx[1]] - pos[idx[0]], pos[idx[2]] - pos[idx[0]]);
    return glm::dot(n, localDir) >= 0.0f;
  }
  struct GridHit {
    float fraction;  ///< of the segment, as the tree reports it
    uint32_t slot;
    int32_t triangle;
  };
  /// The grid walk of every mesh along the segment `origin` to `origin + direction *
  /// length`; false when one of them needs the tree for this ray.
  /// `everyTriangle`: test all triangles instead of walking (the walk's reference).
  bool GridRaycast(const Vector3& origin, const Vector3& direction, float length, uint32_t layerMask,
                   bool ignoreTriggers, bool everyTriangle, std::optional<GridHit>& best) const;

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;
  std::vector<Entry> entries;
  void RecomputeLayers();

  int layerCount[32] = {};
  int solidLayerCount[32] = {};
  uint32_t layers = 0;       // layers with a mesh, kept for the ray cast's quick exit
  uint32_t solidLayers = 0;  // the same without trigger meshes
  Aabb bounds;
  Aabb rayBox;  // `bounds` widened by the ray clip's margin
  bool hasBounds = false;
};

MeshWorld::MeshWorld() : impl_(std::make_unique<Impl>()) {}
MeshWorld::~MeshWorld() = default;

void MeshWorld::Add(uint32_t slot, MeshShapeRef shape, const Pose& pose, int layer, bool trigger) {
  if (slot >= impl_->entries.size()) impl_->entries.resize(slot + 1);
  Impl::Entry& e = impl_->entries[slot];
  if (e.object) throw std::logic_error(fmt::format("physics::MeshWorld: slot {} is in use", slot));
  e.shape = std::move(shape);
  e.pose = pose;
  e.layer = layer;
  e.trigger = trigger;
  e.object = std::make_unique<btCollisionObject>();
  e.object->setUserIndex(static_cast<int>(slot));
  e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  e.object->setWorldTransform(ToBt(pose));
  e.toLocal = e.object->getWorldTransform().inverse();
  impl_->ApplyShape(e);
  // Filters are two-way: the body's group is its layer bit and it accepts every ray.
  impl_->world.addCollisionObject(e.object.get(), static_cast<int>(1u << layer), -1);
  ++impl_->layerCount[layer];
  if (!trigger) ++impl_->solidLayerCount[layer];
  impl_->RecomputeLayers();
  ++count_;
  impl_->RecomputeBounds();
}

void MeshWorld::Remove(uint32_t slot) {
  Impl::Entry& e = impl_->At(slot);
  impl_->world.removeCollisionObject(e.object.get());
  --impl_->layerCount[e.layer];
  if (!e.trigger) --impl_->solidLayerCount[e.layer];
  impl_->RecomputeLayers();
  e = Impl::Entry{};
  --count_;
  impl_->RecomputeBounds();
}

void MeshWorld::SetPose(uint32_t slot, const Pose& pose) {
  Impl::Entry& e = impl_->At(slot);
  e.pose = pose;
  e.object->setWorldTransform(ToBt(pose));
  e.toLocal = e.object->getWorldTransform().inverse();
  impl_->ApplyShape(e);
  impl_->world.updateSingleAabb(e.object.get());
  impl_->RecomputeBounds();
}

uint32_t MeshWorld::Layers(bool solidOnly) const { return solidOnly ? impl_->solidLayers : impl_->layers; }

void MeshWorld::Impl::RecomputeLayers() {
  layers = solidLayers = 0;
  for (int i = 0; i < 32; ++i) {
    if (layerCount[i] > 0) layers |= 1u << i;
    if (solidLayerCount[i] > 0) solidLayers |= 1u << i;
  }
}

size_t MeshWorld::MemoryBytes() const {
  size_t bytes = sizeof(Impl) + impl_->entries.capacity() * sizeof(Impl::Entry);
  for (const Impl::Entry& e : impl_->entries) {
    if (!e.object) continue;
    // Object, broadphase proxy and tree leaf; approximate but of the right order.
    bytes += sizeof(btCollisionObject) + sizeof(btDbvtProxy) + sizeof(btDbvtNode);
    if (e.scaled) bytes += sizeof(btScaledBvhTriangleMeshShape);
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------
// [SECTION] MeshWorld: ray casts

/// Keeps the closest front-face triangle hit and its triangle index.
struct MeshWorld::Impl::ClosestTriangleCallback final : btCollisionWorld::RayResultCallback {
  ClosestTriangleCallback(const Impl& impl, const Vector3& direction, bool ignoreTriggers)
      : impl(impl), direction(direction), ignoreTriggers(ignoreTriggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!RayResultCallback::needsCollision(proxy)) return false;
    if (!ignoreTriggers) return true;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    const int tri = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const auto slot = static_cast<uint32_t>(r.m_collisionObject->getUserIndex());
    const Entry& e = impl.entries[slot];
    if (tri < 0 || IsBackFace(e, tri)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    triangle = tri;
    return r.m_hitFraction;
  }

  bool IsBackFace(const Entry& e, int tri) const { return Impl::IsBackFace(e, Impl::LocalDirection(e, direction), tri); }

  const Impl& impl;
  Vector3 direction;
  bool ignoreTriggers;
  int triangle = -1;
};

/// The closest front-face hit of one mesh's tree, for a ray sent to that tree directly
/// (as the collision world's ray test does once its broadphase has picked the body).
struct MeshWorld::Impl::TreeTriangleCallback final : btTriangleRaycastCallback {
  TreeTriangleCallback(const btVector3& from, const btVector3& to, const Entry& e, const Vector3& direction)
      : btTriangleRaycastCallback(from, to, kF_FilterBackfaces), entry(e), direction(direction) {}
  btScalar reportHit(const btVector3&, btScalar fraction, int, int tri) override {
    if (tri < 0 || Impl::IsBackFace(entry, Impl::LocalDirection(entry, direction), tri)) return m_hitFraction;
    triangle = tri;
    return fraction;
  }
  const Entry& entry;
  Vector3 direction;
  int triangle = -1;
};

namespace {

/// The back end's box test of a segment, set up as its tree walk and its broadphase set
/// it up: the direction's inverse (a zero component counts as 1e18), its signs and the
/// segment's length along it. Against a box it answers as they do: where the segment
/// grazes a box (a fixed coordinate on or near a face; a hit within the triangle test's
/// tolerance just outside a triangle's box) they cull what the triangle test alone would
/// take, and the grid walk must cull it too.
struct BackEndRay {
  /// The collision world's broadphase normalizes the direction plainly, the tree's walk
  /// safely (a vanishing one becomes the x axis).
  enum class Test { Broadphase, Tree };
  BackEndRay(const btVector3& from, const btVector3& to, Test test) : from(from) {
    btVector3 d = to - from;
    if (test == Test::Broadphase) {
      d.normalize();
    } else {
      d.safeNormalize();
    }
    lambdaMax = d.dot(to - from);
    for (int i = 0; i < 3; ++i) {
      inverse[i] = d[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / d[i];
      sign[i] = inverse[i] < 0.0;
    }
    boxMin = boxMax = from;
    boxMin.setMin(to);
    boxMax.setMax(to);
  }
  bool Meets(const btVector3& min, const btVector3& max) const {
    const btVector3 bounds[2] = {min, max};
    btScalar t = 1.0f;
    return btRayAabb2(from, inverse, sign, bounds, t, 0.0f, lambdaMax);
  }
  btVector3 from, inverse, boxMin, boxMax;
  unsigned int sign[3];
  btScalar lambdaMax;
};

/// Whether the back end's tree walk reaches triangle `tri` of `shape` along `ray` (mesh
/// frame): its leaf box, as the tree's build makes it, passes the walk's two tests. Every
/// box above a leaf holds it, so they pass where the leaf does.
bool TreeReaches(const MeshShape& shape, const btQuantizedBvh& lattice, uint32_t tri, const BackEndRay& ray) {
  const auto& pos = shape.Positions();
  const uint32_t* idx = &shape.Indices()[static_cast<size_t>(tri) * 3];
  btVector3 min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), max(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  for (int k = 0; k < 3; ++k) {
    min.setMin(ToBt(pos[idx[k]]));
    max.setMax(ToBt(pos[idx[k]]));
  }
  // The build widens flat boxes to 0.002 before quantizing them.
  for (int i = 0; i < 3; ++i) {
    if (max[i] - min[i] < btScalar(0.002)) {
      max[i] = max[i] + btScalar(0.001);
      min[i] = min[i] - btScalar(0.001);
    }
  }
  unsigned short leafMin[3], leafMax[3], rayMin[3], rayMax[3];
  lattice.quantize(leafMin, min, 0);
  lattice.quantize(leafMax, max, 1);
  lattice.quantizeWithClamp(rayMin, ray.boxMin, 0);
  lattice.quantizeWithClamp(rayMax, ray.boxMax, 1);
  if (!testQuantizedAabbAgainstQuantizedAabb(rayMin, rayMax, leafMin, leafMax)) return false;
  return ray.Meets(lattice.unQuantize(leafMin), lattice.unQuantize(leafMax));
}

/// Whether `p` lies strictly inside `box`: a segment whose ends both do passes the back
/// end's box test.
bool Holds(const btDbvtVolume& box, const btVector3& p) {
  for (int i = 0; i < 3; ++i)
    if (!(box.Mins()[i] < p[i] && p[i] < box.Maxs()[i])) return false;
  return true;
}

/// The box the back end's broadphase holds for `object` (the boxes above it hold it, so
/// they pass where it does); null when it holds none.
const btDbvtVolume* BroadphaseBox(const btCollisionObject& object) {
  const auto* proxy = static_cast<const btDbvtProxy*>(object.getBroadphaseHandle());
  return proxy && proxy->leaf ? &proxy->leaf->volume : nullptr;
}

/// Whether the collision world's broadphase passes the world segment on to the body whose
/// broadphase box is `box` (the mesh's exact bounds, so a ray along an axis in the plane of
/// a face is culled here). A box that holds this one passes whatever it passes, so the
/// body's own decides. `ray` is the segment's box test, made here the first time a segment
/// does not lie inside a box and kept for the next mesh.
bool BroadphaseReaches(const btDbvtVolume& box, const btVector3& from, const btVector3& to,
                       std::optional<BackEndRay>& ray) {
  if (Holds(box, from) && Holds(box, to)) return true;
  if (!ray) ray.emplace(from, to, BackEndRay::Test::Broadphase);
  return ray->Meets(box.Mins(), box.Maxs());
}

}  // namespace

/// The tree's own triangle test and hit rule, fed with the triangles of the grid cells a
/// ray crosses: the same segment in the same frame gives the same hits, to the bit. Two
/// triangles at exactly the same distance (a ray through an edge of a flat face) are a
/// tie that the tree settles by its own visiting order: such a ray is left to the tree.
struct MeshWorld::Impl::GridTriangleCallback final : btTriangleRaycastCallback {
  /// `best`: the closest fraction found on other meshes (`haveBest`), else 1.
  GridTriangleCallback(const btVector3& from, const btVector3& to, const Entry& e, const Vector3& direction,
                       btScalar best, bool haveBest)
      : btTriangleRaycastCallback(from, to, kF_FilterBackfaces),
        triangles(e.shape->RayTriangles().data()),
        entry(e),
        localDirection(Impl::LocalDirection(e, direction)),
        best(best),
        haveBest(haveBest),
        bound(Bound()) {}
  btScalar reportHit(const btVector3&, btScalar fraction, int, int tri) override {
    return Take(fraction, tri) ? fraction : m_hitFraction;
  }
  /// `normal`: the triangle's unnormalised face normal when the caller has it (the
  /// same bits as `IsBackFace` computes), else null.
  bool Take(btScalar fraction, int tri, const btVector3* normal = nullptr) {
    if (tri < 0 || tri == triangle) return false;
    if (normal ? glm::dot(FromBt(*normal), localDirection) >= 0.0f : Impl::IsBackFace(entry, localDirection, tri))
      return false;
    // A hit within the triangle test's tolerance outside the triangle may lie outside its
    // box, where the tree's walk never reaches it. (A hit well inside is inside the box.)
    if (!wellInside) {
      if (!treeRay) treeRay.emplace(m_from, m_to, BackEndRay::Test::Tree);
      if (!TreeReaches(*entry.shape, entry.shape->Backend().lattice, static_cast<uint32_t>(tri), *treeRay))
        return false;
    }
    // (A triangle filed in several cells is met again: that is no tie.)
    if (haveBest && fraction == best) {
      tie = true;
      return false;
    }
    triangle = tri;
    best = fraction;
    haveBest = true;
    bound = Bound();
    return true;
  }
  /// The fraction a hit must stay below: equal distances pass as well, so that a tie is
  /// seen.
  btScalar Bound() const { return haveBest ? std::nextafter(best, btScalar(2)) : best; }
  /// `o`, `d`: the segment's start and unit direction in the mesh's frame, `span` its
  /// length. A quick, loose test on the triangle's stored planes first: only a triangle
  /// the ray passes through or close by (well within what the tree's test accepts) goes
  /// to the exact test. No division, and one branch, taken by the two or three triangles
  /// a ray passes through or near.
  void Test(uint32_t tri, const Vector3& o, const Vector3& d, float span) {
    const detail::RayTriangle& r = triangles[tri];
    const Vector3 ao = o - r.corner;
    const float den = glm::dot(r.normal, d);
    const float num = -glm::dot(r.normal, ao);  // the plane is at t = num / den
    const float w = -den;                        // > 0 for a face the ray looks at
    // The weights of the second and third corners at the plane, times w.
    const float uw = glm::dot(r.second, ao) * w - num * glm::dot(r.second, d);
    const float vw = glm::dot(r.third, ao) * w - num * glm::dot(r.third, d);
    const float limit = haveBest ? best * span : span;
    const bool facing = (w > kEdgeOn) & (-num >= -kLoose * span * w) & (-num <= (limit + kLoose * span) * w) &
                        (uw >= -kLoose * w) & (vw >= -kLoose * w) & (uw + vw <= (1.0f + kLoose) * w);
    // Within a hair of edge-on the signs above are not to be trusted: the tree decides.
    // A ray with a fixed coordinate runs along the edges and through the corners of
    // flat-faced meshes, nearly in the planes of their faces, where the tree's test rests
    // on rounding that the quick one cannot bound: a wider hair.
    const bool edgeOn = std::fabs(den) < (careful ? kNearlyInPlane : kEdgeOn);
    if (!(facing | edgeOn)) return;
    wellInside = !edgeOn && (uw >= kInside * w) & (vw >= kInside * w) & (uw + vw <= (1.0f - kInside) * w);
    ExactInPlace(tri);
    wellInside = false;
  }
  /// The quick test of `Test` on the triangles `it` to `end`, four at a time: each four's
  /// planes are read as three rows of four floats and turned into twelve columns, so that
  /// one set of vector operations tests all four (where the target has no vector unit,
  /// the compiler writes them out lane by lane). Those that pass go to the exact test in
  /// the run's order. The quick test only chooses what the exact one sees: its lanes may
  /// round differently from `Test` and stay as loose, and a bound lowered by a hit within
  /// the four only leaves the later lanes looser than they could be.
  void TestRun(const uint32_t* it, const uint32_t* end, const Vector3& o, const Vector3& d, float span) {
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    const F4 ox = F4{} + o.x, oy = F4{} + o.y, oz = F4{} + o.z;
    const F4 dx = F4{} + d.x, dy = F4{} + d.y, dz = F4{} + d.z;
    const F4 edgeLimit = F4{} + (careful ? kNearlyInPlane : kEdgeOn);
    const F4 behind = F4{} + (-kLoose * span);
    const I4 absMask = I4{} + 0x7fffffff;
    const I4 lane = {0, 1, 2, 3};
    auto row = [&](uint32_t t, int j) {
      F4 v;
      std::memcpy(&v, reinterpret_cast<const float*>(&triangles[t]) + 4 * j, sizeof(v));
      return v;
    };
    for (; it < end; it += 4) {
      const ptrdiff_t left = end - it;
      const uint32_t tri[4] = {it[0], left > 1 ? it[1] : it[0], left > 2 ? it[2] : it[0], left > 3 ? it[3] : it[0]};
      // Rows: corner.xyz normal.x | normal.yz second.xy | second.z third.xyz.
      F4 col[12];
      for (int j = 0; j < 3; ++j) {
        const F4 r0 = row(tri[0], j), r1 = row(tri[1], j), r2 = row(tri[2], j), r3 = row(tri[3], j);
        const F4 lo01 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
        const F4 lo23 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
        const F4 hi01 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
        const F4 hi23 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
        col[4 * j + 0] = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
        col[4 * j + 1] = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
        col[4 * j + 2] = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
        col[4 * j + 3] = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
      }
      const F4 aox = ox - col[0], aoy = oy - col[1], aoz = oz - col[2];
      const F4 den = col[3] * dx + col[4] * dy + col[5] * dz;
      const F4 num = -(col[3] * aox + col[4] * aoy + col[5] * aoz);
      const F4 w = -den;
      const F4 uw =
          (col[6] * aox + col[7] * aoy + col[8] * aoz) * w - num * (col[6] * dx + col[7] * dy + col[8] * dz);
      const F4 vw =
          (col[9] * aox + col[10] * aoy + col[11] * aoz) * w - num * (col[9] * dx + col[10] * dy + col[11] * dz);
      const float limit = haveBest ? best * span : span;
      const F4 ahead = F4{} + (limit + kLoose * span);
      const F4 loose = F4{} + (-kLoose);
      const I4 facing = (w > kEdgeOn) & (-num >= behind * w) & (-num <= ahead * w) & (uw >= loose * w) &
                        (vw >= loose * w) & (uw + vw <= (1.0f + kLoose) * w);
      const I4 edgeOn = (F4)((I4)den & absMask) < edgeLimit;
      const I4 pass = (facing | edgeOn) & (lane < I4{} + int32_t(left));
      unsigned mask = unsigned(pass[0] & 1) | unsigned(pass[1] & 2) | unsigned(pass[2] & 4) | unsigned(pass[3] & 8);
      if (mask == 0) continue;
      const I4 inside = ~edgeOn & (uw >= kInside * w) & (vw >= kInside * w) & (uw + vw <= (1.0f - kInside) * w);
      do {
        const int k = std::countr_zero(mask);
        mask &= mask - 1;
        wellInside = inside[k] != 0;
        ExactInPlace(tri[k]);
      } while (mask != 0);
      wellInside = false;
    }
  }
  /// Bullet's triangle test (`processTriangle` with back faces filtered, and our
  /// `reportHit`), through Bullet's own library call: the walk's reference.
  void Exact(uint32_t tri) {
    // The best triangle met again in another cell cannot change the hit.
    if (static_cast<int>(tri) == triangle) return;
    const auto& pos = entry.shape->Positions();
    const uint32_t* idx = &entry.shape->Indices()[static_cast<size_t>(tri) * 3];
    m_hitFraction = bound;
    btVector3 v3[3] = {ToBt(pos[idx[0]]), ToBt(pos[idx[1]]), ToBt(pos[idx[2]])};
    processTriangle(v3, 0, static_cast<int>(tri));
  }
  /// The same test written out here, the same operations on the same operands in the
  /// same order (so the fraction and every decision are the same bits, which the tests
  /// check against the library call), without the normalised face normal that a report
  /// carries and we never read, and without the virtual calls.
  [[gnu::noinline]] void ExactInPlace(uint32_t tri) {
    if (static_cast<int>(tri) == triangle) return;
    const auto& pos = entry.shape->Positions();
    const uint32_t* idx = &entry.shape->Indices()[static_cast<size_t>(tri) * 3];
    const btVector3 vert0 = ToBt(pos[idx[0]]), vert1 = ToBt(pos[idx[1]]), vert2 = ToBt(pos[idx[2]]);
    const btVector3 v10 = vert1 - vert0;
    const btVector3 v20 = vert2 - vert0;
    const btVector3 triangleNormal = v10.cross(v20);
    const btScalar dist = vert0.dot(triangleNormal);
    btScalar distA = triangleNormal.dot(m_from);
    distA -= dist;
    btScalar distB = triangleNormal.dot(m_to);
    distB -= dist;
    if (distA * distB >= btScalar(0.0)) return;
    if (distA <= btScalar(0.0)) return;  // back face
    const btScalar projLength = distA - distB;
    const btScalar distance = distA / projLength;
    if (!(distance < bound)) return;
    btScalar edgeTolerance = triangleNormal.length2();
    edgeTolerance *= btScalar(-0.0001);
    btVector3 point;
    point.setInterpolate3(m_from, m_to, distance);
    const btVector3 v0p = vert0 - point;
    const btVector3 v1p = vert1 - point;
    const btVector3 cp0 = v0p.cross(v1p);
    if (!(cp0.dot(triangleNormal) >= edgeTolerance)) return;
    const btVector3 v2p = vert2 - point;
    const btVector3 cp1 = v1p.cross(v2p);
    if (!(cp1.dot(triangleNormal) >= edgeTolerance)) return;
    const btVector3 cp2 = v2p.cross(v0p);
    if (!(cp2.dot(triangleNormal) >= edgeTolerance)) return;
    Take(distance, static_cast<int>(tri), &triangleNormal);
  }

  static constexpr float kLoose = 1e-3f;   // in barycentric terms; the tree's edge tolerance is 1e-4
  static constexpr float kInside = 1e-2f;  // in barycentric terms, far above the rounding
  static constexpr float kEdgeOn = 1e-5f;  // cosine between the ray and the face's plane
  // The same for a ray with a fixed coordinate: at three degrees the rounding of either
  // test is a few hundredths of the quick one's slack.
  static constexpr float kNearlyInPlane = 0.05f;
  const detail::RayTriangle* triangles;
  const Entry& entry;
  Vector3 localDirection;
  btScalar best;
  bool haveBest;
  btScalar bound;
  bool tie = false;
  int triangle = -1;
  bool careful = false;     ///< the ray keeps a coordinate fixed
  bool wellInside = false;  ///< the exact test under way is of a triangle the ray passes well inside
  std::optional<BackEndRay> treeRay;  ///< made for the first hit near a triangle's edge
};

namespace {

// Rays longer than this many cells of a mesh's grid descend the tree instead: the walk's
// cost grows with the cells crossed, the tree's hardly with the length.
constexpr float kMaxGridCells = 48.0f;

// A coordinate that a ray keeps (nearly) fixed.
bool Fixed(float component) { return std::abs(component) < 1e-30f; }

/// Walks the grid cells along `o + t·d` (unit `d`), t in [0, span],
/// nearest first, calling `test(begin, end)` with the entries of every non-empty cell, and
/// stops once the ray has left the cell in which `bestDistance()` lies. A cell's clearance
/// k >= 2 proves the next k - 1 cells' worth of the ray empty: the walk jumps there and
/// starts stepping anew, so a ray from above the surface reaches it in a jump or two.
template <class Test, class Best>
void WalkCells(const MeshShape& shape, const detail::MeshRayGrid& grid, const Vector3& o, const Vector3& d,
               float span, Test&& test, Best&& bestDistance) {
  const float cell = grid.cellSize;
  const Vector3 inv = 1.0f / d;
  // Clip to the filed boxes, widened by a hair for rounding (made with the grid).
  const Aabb& clip = grid.clip;
  float t = 0.0f, tOut = span;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) {
      // A fixed coordinate: the ray stays in its slab of the boxes or misses them all.
      if (o[i] < clip.min[i] || o[i] > clip.max[i]) return;
      continue;
    }
    float a = (clip.min[i] - o[i]) * inv[i];
    float b = (clip.max[i] - o[i]) * inv[i];
    if (a > b) std::swap(a, b);
    t = std::max(t, a);
    tOut = std::min(tOut, b);
  }
  constexpr float kNever = std::numeric_limits<float>::infinity();
  int32_t step[3];
  float delta[3];
  for (int i = 0; i < 3; ++i) {
    step[i] = d[i] > 0.0f ? 1 : (d[i] < 0.0f ? -1 : 0);
    delta[i] = step[i] != 0 ? cell * std::fabs(inv[i]) : kNever;
  }
  // Along the ray a point's cell coordinates change by |d_i| / cell per unit of t, so a
  // jump of t = (k - 1) cells / max |d_i| stays within k - 1 cells of where it starts on
  // every axis: a diagonal ray jumps up to 1.7 times as far as one along an axis.
  const float jumpCell = cell / std::max(std::fabs(d.x), std::max(std::fabs(d.y), std::fabs(d.z)));
  while (t <= tOut) {
    const Vector3 p = o + d * t;
    int32_t c[3];
    float next[3];
    for (int i = 0; i < 3; ++i) {
      c[i] = grid.Coord(p[i]);
      next[i] = step[i] != 0 ? (float(c[i] + (step[i] > 0)) * cell - o[i]) * inv[i] : kNever;
    }
    float enter = t;
    for (;;) {
      const uint8_t clear = shape.Clearance(c[0], c[1], c[2]);
      if (clear >= 2) {
        t = enter + float(clear - 1) * jumpCell;
        break;
      }
      if (clear == 0) {
        if (const detail::MeshRayGrid::Cell* run = grid.Find(c[0], c[1], c[2])) {
          const uint32_t* it = grid.entries.data() + run->begin;
          test(it, it + run->count);
        }
      }
      const int axis = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
      const float exit = next[axis];
      if (bestDistance() <= exit || exit > tOut) return;
      c[axis] += step[axis];
      next[axis] += delta[axis];
      enter = exit;
    }
    if (bestDistance() <= t) return;
  }
}

}  // namespace

bool MeshWorld::Impl::GridRaycast(const Vector3& origin, const Vector3& direction, float length,
                                  uint32_t layerMask, bool ignoreTriggers, bool everyTriangle,
                                  std::optional<GridHit>& best) const {
  const btVector3 fromWorld = ToBt(origin);
  const btVector3 toWorld = ToBt(origin + direction * length);
  std::optional<BackEndRay> worldRay;  // made for the first mesh whose box holds not the whole ray
  btScalar bestFraction = 1.0f;
  for (size_t slot = 0; slot < entries.size(); ++slot) {
    const Entry& e = entries[slot];
    if (!e.object || !(layerMask & (1u << e.layer)) || (ignoreTriggers && e.trigger)) continue;
    const detail::MeshRayGrid* grid = e.shape->RayGrid();
    if (!grid) return false;
    // What the broadphase does not reach, the tree ray never sees.
    const btDbvtVolume* box = BroadphaseBox(*e.object);
    if (!box) return false;
    if (!BroadphaseReaches(*box, fromWorld, toWorld, worldRay)) continue;
    btVector3 from, to;
    ToMeshFrame(e, fromWorld, toWorld, from, to);
    const Vector3 o = FromBt(from);
    const Vector3 segment = FromBt(to) - o;
    const float span = glm::length(segment);
    if (!(span > 0.0f) || !std::isfinite(span)) return false;
    if (!(span <= kMaxGridCells * grid->cellSize)) return false;
    const Vector3 d = segment * (1.0f / span);
    GridTriangleCallback cb(from, to, e, direction, bestFraction, best.has_value());
    cb.careful = Fixed(segment.x) || Fixed(segment.y) || Fixed(segment.z);
    if (everyTriangle) {
      for (size_t t = 0; t < e.shape->TriangleCount(); ++t) cb.Exact(static_cast<uint32_t>(t));
    } else {
      for (uint32_t t : e.shape->LargeTriangles()) cb.Test(t, o, d, span);
      // Walking stops after the cell of the best hit; a little beyond it, so that rounding
      // never ends the walk before a cell the tree would have looked into.
      const float slack = 1e-3f * grid->cellSize;
      WalkCells(
          *e.shape, *grid, o, d, span,
          [&](const uint32_t* begin, const uint32_t* end) { cb.TestRun(begin, end, o, d, span); },
          [&] { return cb.triangle >= 0 ? cb.best * span + slack : std::numeric_limits<float>::infinity(); });
    }
    if (cb.tie) return false;
    if (cb.triangle >= 0) {
      bestFraction = cb.best;
      best = GridHit{cb.best, static_cast<uint32_t>(slot), cb.triangle};
    }
  }
  return true;
}

std::optional<MeshWorld::Hit> MeshWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 bool ignoreTriggers) const {
  if (count_ == 0 || (Layers(ignoreTriggers) & layerMask) == 0 || !impl_->hasBounds) return std::nullopt;
  // Clip to the meshes' bounds: it skips rays that pass by and makes an infinite ray a
  // finite segment for Bullet.
  const Aabb& box = impl_->rayBox;
  float t0 = 0.0f, t1 = maxDistance;
  if (!StaysInBox(origin, direction, maxDistance, box) && !ClipToBox(origin, direction, maxDistance, box, t0, t1)) {
    return std::nullopt;
  }

  const float length = t1;
  uint32_t slot = 0;
  int32_t triangle = -1;
  float distance = 0.0f;
  std::optional<Impl::GridHit> gridHit;
  if (gridRays_ && impl_->GridRaycast(origin, direction, length, layerMask, ignoreTriggers, everyTriangle_, gridHit)) {
    if (!gridHit) return std::nullopt;
    slot = gridHit->slot;
    triangle = gridHit->triangle;
    distance = gridHit->fraction * length;
  } else if (const Impl::Entry* only = impl_->OnlyMesh(layerMask, ignoreTriggers)) {
    // One mesh to meet: its tree directly, with the collision world's steps for one body
    // (its broadphase box test, the ray into the body's frame, divided by a scale) and
    // without its broadphase walk and wrappers. The same segment gives the same hit.
    only->shape->EnsureTree();
    const btVector3 fromWorld = ToBt(origin);
    const btVector3 toWorld = ToBt(origin + direction * length);
    const btDbvtVolume* box = BroadphaseBox(*only->object);
    std::optional<BackEndRay> worldRay;
    if (!box || !BroadphaseReaches(*box, fromWorld, toWorld, worldRay)) return std::nullopt;
    btVector3 from, to;
    Impl::ToMeshFrame(*only, fromWorld, toWorld, from, to);
    Impl::TreeTriangleCallback cb(from, to, *only, direction);
    only->shape->Backend().bvh->performRaycast(&cb, from, to);
    if (cb.triangle < 0) return std::nullopt;
    slot = static_cast<uint32_t>(only - impl_->entries.data());
    triangle = cb.triangle;
    distance = cb.m_hitFraction * length;
  } else {
    for (const Impl::Entry& entry : impl_->entries)
      if (entry.object) entry.shape->EnsureTree();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + direction * length);
    Impl::ClosestTriangleCallback cb(*impl_, direction, ignoreTriggers);
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = static_cast<int>(layerMask);
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    impl_->world.rayTest(from, to, cb);
    if (!cb.m_collisionObject || cb.triangle < 0) return std::nullopt;
    slot = static_cast<uint32_t>(cb.m_collisionObject->getUserIndex());
    triangle = cb.triangle;
    distance = cb.m_closestHitFraction * length;
  }
  const Impl::Entry& e = impl_->entries[slot];
  // Smooth normal: interpolate the vertex normals at the hit's barycentric coordinates,
  // in the mesh's own frame, then carry it out with the inverse-transpose of the scale.
  // (An unscaled mesh skips its divisions by one, which change no bit.)
  const Quaternion& rot = e.pose.rotation;
  const Vector3& scale = e.pose.scale;
  const bool unscaled = scale == Vector3(1.0f);
  Vector3 local = glm::conjugate(rot) * (origin + direction * distance - e.pose.position);
  if (!unscaled) local /= scale;
  Vector3 n(0.0f);
  if (Vector3 blend; e.shape->BlendNormals(static_cast<uint32_t>(triangle), local, blend)) {
    if (!unscaled) blend /= scale;
    // `Normalized` written in place (the same operations): the call stood in the chain.
    const Vector3 turned = rot * blend;
    const float len = glm::length(turned);
    n = len > kNormalizeEpsilon ? turned / len : Vector3(0.0f);
  }
  // `n` is zero or of unit length (or not finite), so `IsZero(n)` is `n == 0`.
  if (n == Vector3(0.0f)) n = Normalized(rot * (e.shape->FaceCross(static_cast<uint32_t>(triangle)) / scale));
  return Hit{distance, n, slot, triangle};
}

}  // namespace platform::physics
