#include "platform/mesh/mesh.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace platform {

MeshBounds ComputeBounds(const Mesh& mesh) {
  if (mesh.positions.empty()) return {};
  MeshBounds b{mesh.positions.front(), mesh.positions.front()};
  for (const Vector3& p : mesh.positions) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

std::vector<Vector3> ComputeSmoothNormals(const std::vector<Vector3>& positions, const std::vector<uint32_t>& indices) {
  if (indices.size() % 3 != 0) {
    throw std::invalid_argument(
        fmt::format("ComputeSmoothNormals: {} indices is not a whole number of triangles", indices.size()));
  }
  std::vector<Vector3> normals(positions.size(), vec::Zero);
  const size_t vertexCount = positions.size();
  for (size_t t = 0; t < indices.size(); t += 3) {
    const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
      throw std::out_of_range(fmt::format("ComputeSmoothNormals: triangle {} uses vertex {}, but there are only {}",
                                          t / 3, std::max({a, b, c}), vertexCount));
    }
    // The cross product's length is twice the triangle's area: summing it unnormalised
    // is the area weighting.
    const Vector3 n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vector3& n : normals) {
    // Scale first: tiny meshes have cross products far below the normalising epsilon.
    const float largest = std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
    n = largest > 0.0f && std::isfinite(largest) ? Normalized(n / largest) : vec::Up;
    if (IsZero(n)) n = vec::Up;
  }
  return normals;
}

void RecomputeNormals(Mesh& mesh) { mesh.normals = ComputeSmoothNormals(mesh.positions, mesh.indices); }

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Cell coordinates are clamped to 32 bits: points beyond share border cells, which costs
// lookups in absurd cases but never a wrong merge (distances are still checked).
struct CellKey {
  int32_t x, y, z;
  friend bool operator==(const CellKey&, const CellKey&) = default;
};

// Open-addressing map from a grid cell to the first kept vertex in it; the others are
// chained through `next`. Grows to stay under a quarter full (most lookups are for empty
// neighbour cells, and those probe until a free slot): sized by the cells in use
// (usually far fewer than the input vertices), which keeps lookups in cache.
class CellTable {
 public:
  CellTable() : slots_(kInitialCapacity), mask_(kInitialCapacity - 1) {}

  /// The head of the cell's chain, or kNone.
  uint32_t Find(const CellKey& key) const {
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.head == kNone) return kNone;
      if (slot.key == key) return slot.head;
    }
  }

  /// Makes `kept` the head of the cell's chain; returns the previous head (or kNone).
  uint32_t Push(const CellKey& key, uint32_t kept) {
    if (4 * (used_ + 1) > slots_.size()) Grow();
    Slot& slot = Locate(key);
    const uint32_t previous = slot.head;
    if (previous == kNone) {
      slot.key = key;
      ++used_;
    }
    slot.head = kept;
    return previous;
  }

 private:
  static constexpr size_t kInitialCapacity = 1024;

  struct Slot {
    CellKey key{};
    uint32_t head = kNone;
  };

  Slot& Locate(const CellKey& key) {
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.head == kNone || slot.key == key) return slot;
    }
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.head != kNone) Locate(slot.key) = slot;
    }
  }

  static size_t Hash(const CellKey& k) {
    uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(k.x)) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(static_cast<uint32_t>(k.y)) * 0xC2B2AE3D27D4EB4Full ^
                 static_cast<uint64_t>(static_cast<uint32_t>(k.z)) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 32));
  }

  std::vector<Slot> slots_;
  size_t mask_;
  size_t used_ = 0;
};

// Exact-match key for a zero tolerance: the bit pattern, with −0 folded onto +0.
CellKey BitsKey(const Vector3& p) {
  auto bits = [](float v) { return std::bit_cast<int32_t>(v == 0.0f ? 0.0f : v); };
  return {bits(p.x), bits(p.y), bits(p.z)};
}

}  // namespace

size_t WeldVertices(Mesh& mesh, float tolerance) {
  if (!(tolerance >= 0.0f) || !std::isfinite(tolerance)) {
    throw std::invalid_argument(fmt::format("WeldVertices: tolerance must be finite and >= 0, got {}", tolerance));
  }
  const bool hasNormals = !mesh.normals.empty();
  if (mesh.indices.size() % 3 != 0) {
    throw std::invalid_argument(
        fmt::format("WeldVertices: {} indices is not a whole number of triangles", mesh.indices.size()));
  }
  if (hasNormals && mesh.normals.size() != mesh.positions.size()) {
    throw std::invalid_argument(
        fmt::format("WeldVertices: {} normals for {} positions", mesh.normals.size(), mesh.positions.size()));
  }
  const size_t count = mesh.positions.size();
  std::vector<uint32_t> remap(count);
  std::vector<Vector3> positions;
  std::vector<Vector3> normalSums;
  std::vector<uint32_t> firstSource;  // the input vertex each kept one came from
  std::vector<uint32_t> next;         // the next kept vertex in the same cell
  positions.reserve(count);
  firstSource.reserve(count);
  next.reserve(count);
  if (hasNormals) normalSums.reserve(count);

  // Cells twice the tolerance wide: a point's tolerance ball reaches into at most two
  // cells per axis, so eight lookups find every candidate. Kept vertices are more than
  // the tolerance apart, so each cell holds only a handful.
  CellTable cells;
  const float cellSize = 2.0f * tolerance;
  const float squaredTolerance = tolerance * tolerance;
  // Clamped so far-away points or a tiny tolerance cannot overflow the integer cast.
  constexpr int32_t kBorder = std::numeric_limits<int32_t>::max() - 1;
  auto cellCoordinate = [&](float v) {
    const float q = std::floor(v / cellSize);
    return std::isfinite(q) ? static_cast<int32_t>(std::clamp(q, -2.0e9f, 2.0e9f)) : kBorder;
  };
  auto keyOf = [&](const Vector3& p) {
    return tolerance == 0.0f ? BitsKey(p) : CellKey{cellCoordinate(p.x), cellCoordinate(p.y), cellCoordinate(p.z)};
  };

  for (size_t i = 0; i < count; ++i) {
    const Vector3& p = mesh.positions[i];
    uint32_t match = kNone;
    if (tolerance == 0.0f) {
      match = cells.Find(BitsKey(p));
    } else {
      const CellKey home = keyOf(p);
      // The neighbour on the side the point is nearer to.
      int32_t side[3];
      for (int a = 0; a < 3; ++a) {
        const float within = p[a] / cellSize - std::floor(p[a] / cellSize);
        side[a] = within < 0.5f ? -1 : 1;
      }
      for (int corner = 0; corner < 8; ++corner) {
        const CellKey key{home.x + ((corner & 1) ? side[0] : 0), home.y + ((corner & 2) ? side[1] : 0),
                          home.z + ((corner & 4) ? side[2] : 0)};
        for (uint32_t k = cells.Find(key); k != kNone; k = next[k]) {
          const Vector3 d = positions[k] - p;
          // The lowest kept index wins, so the result does not depend on lookup order.
          if (glm::dot(d, d) <= squaredTolerance && k < match) match = k;
        }
      }
    }
    if (match != kNone) {
      remap[i] = match;
      if (hasNormals) normalSums[match] += mesh.normals[i];
      continue;
    }
    const auto kept = static_cast<uint32_t>(positions.size());
    remap[i] = kept;
    positions.push_back(p);
    firstSource.push_back(static_cast<uint32_t>(i));
    if (hasNormals) normalSums.push_back(mesh.normals[i]);
    next.push_back(cells.Push(keyOf(p), kept));
  }

  std::vector<uint32_t> indices;
  indices.reserve(mesh.indices.size());
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    uint32_t corner[3];
    for (int k = 0; k < 3; ++k) {
      const uint32_t old = mesh.indices[t + k];
      if (old >= count) {
        throw std::out_of_range(
            fmt::format("WeldVertices: triangle {} uses vertex {}, but there are only {}", t / 3, old, count));
      }
      corner[k] = remap[old];
    }
    if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2]) continue;
    indices.insert(indices.end(), corner, corner + 3);
  }

  if (hasNormals) {
    for (size_t k = 0; k < normalSums.size(); ++k) {
      const Vector3 n = Normalized(normalSums[k]);
      // Opposite normals cancel: keep the first vertex's own rather than a zero vector.
      normalSums[k] = IsZero(n) ? mesh.normals[firstSource[k]] : n;
    }
  }
  const size_t removed = count - positions.size();
  mesh.positions = std::move(positions);
  mesh.normals = std::move(normalSums);
  mesh.indices = std::move(indices);
  return removed;
}

}  // namespace platform
