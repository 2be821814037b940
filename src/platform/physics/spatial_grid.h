#pragma once
/// A spatial hash grid of items (29-bit numbers chosen by the caller), each inserted by
/// its bounds into every cell those bounds cover. Built for many small items that rarely
/// change and a few queries per step: a query walks the covered cells and reports each
/// item found there once.
///
/// Storage: an open-addressing table of 16-byte cells, each owning a run of a shared
/// 32-bit entry array. An entry is the item plus three bits telling whether its cell is
/// the item's lowest along x, y and z; with them a query drops the copies of an item it
/// meets in several cells without looking at the item. A bulk `Rebuild` packs the runs
/// tightly, each in the order the items were given; `Insert` appends to a run and grows a
/// full one by moving it to the end of the array; `Remove` moves the run's last entry into
/// the freed place, so a run's order is not kept (queries report in run order). Slack
/// left behind is reclaimed by `Compact`.
///
/// Cell coordinates are clamped to ±2^20 cells, which keeps far-away items correct (they
/// share the border cells) at the price of speed there.

#include "platform/physics/prefetch.h"
#include "platform/physics/volumes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace platform::physics {

/// floor(v * inverseCell), clamped to [-limit, limit - 1] (NaN to -limit). Truncation plus
/// a correction instead of std::floor, which is a library call on baseline x86-64.
inline int32_t ClampedCell(float v, float inverseCell, int32_t limit) {
  float f = v * inverseCell;
  f = f > -float(limit) ? f : -float(limit);  // also catches NaN
  f = f < float(limit - 1) ? f : float(limit - 1);
  const auto i = int32_t(f);
  return i - int32_t(float(i) > f);
}

class SpatialGrid {
 public:
  /// Items whose bounds cover more cells than this are refused by `Insert` and `Rebuild`;
  /// the caller keeps them in a plain list instead.
  static constexpr uint64_t kMaxCellsPerItem = 64;
  /// Most entries one cell holds (more are refused the same way).
  static constexpr uint32_t kMaxPerCell = 65535;
  /// Items are below 2^29; the top three bits of an entry are the grid's.
  static constexpr uint32_t kItemBits = 29;
  static constexpr uint32_t kItemMask = (1u << kItemBits) - 1;
  static uint32_t ItemOf(uint32_t entry) { return entry & kItemMask; }

  struct Item {
    uint32_t item = 0;  ///< below 2^29
    Aabb bounds;
  };

  /// `cellSize` in world units, > 0.
  explicit SpatialGrid(float cellSize);

  float CellSize() const { return cellSize_; }

  /// True when `bounds` covers few enough cells to be stored here.
  bool Fits(const Aabb& bounds) const { return RangeOf(bounds).Count() <= kMaxCellsPerItem; }

  /// Replaces the content with `items`, packed tightly, in the order given. Items that do
  /// not fit (too many cells, or a full cell) are left out and appended to `refused`.
  void Rebuild(std::span<const Item> items, std::vector<uint32_t>& refused);
  /// Adds `item` to every cell `bounds` covers; false (and nothing stored) when it does
  /// not fit.
  bool Insert(uint32_t item, const Aabb& bounds);
  /// Removes `item`, which must have been inserted with the same `bounds`; false when it
  /// was missing from one of the cells (a caller bug).
  bool Remove(uint32_t item, const Aabb& bounds);
  void Clear();
  /// Reads ahead for `Remove(item, bounds)` without changing anything, in two stages so
  /// that the misses of several removals overlap: stage 0 asks for the table slots of the
  /// cells `bounds` covers, stage 1 (once they are in) for the start of each cell's run.
  SHEARBALL_ALWAYS_INLINE void PrefetchRemoval(const Aabb& bounds, int stage) const {
    if (table_.empty()) return;
    const Range r = RangeOf(bounds);
    if (r.Count() > kMaxCellsPerItem) return;
    for (int32_t z = r.z0; z <= r.z1; ++z)
      for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) {
          const uint64_t key = Key(x, y, z);
          const size_t slot = Slot(key);
          if (stage == 0) {
            PrefetchLines(&table_[slot]);
          } else if (const Cell* c = FindFrom(slot, key)) {
            PrefetchLines(entries_.data() + c->begin);
          }
        }
  }
  /// Packs the runs tightly again (drops the slack that insertions and removals left).
  void Compact();

  /// Appends to `out`, once each, every item filed in a cell that `box` covers: an item
  /// met in several cells is taken only from the first cell it shares with `box`. The
  /// items' own bounds are not looked at; callers test them. `out` grows as needed and is
  /// never shrunk, so a reused buffer stops allocating.
  void Gather(const Aabb& box, std::vector<uint32_t>& out) const;

  /// Walks the cells along `origin + t·direction` (unit direction), t in [0, maxDistance]
  /// (may be infinite), in order. For each non-empty cell calls
  /// `best = visit(const uint32_t* begin, const uint32_t* end)` on its entries (take the
  /// item with `ItemOf`), where `best` is the closest hit distance found so far (or
  /// anything ≥ maxDistance); the walk stops once the ray has left the cell in which
  /// `best` lies. With `fromDistance` the walk starts at that distance along the ray (the
  /// caller knows nothing lies before it).
  template <class F>
  void WalkRay(const Vector3& origin, const Vector3& direction, float maxDistance, F&& visit,
               float fromDistance = 0.0f) const;

  size_t CellCount() const { return usedCells_; }
  /// Entries stored (an item counts once per cell).
  size_t EntryCount() const { return entryCount_; }
  /// Entry slots allocated but not holding an entry.
  size_t Slack() const { return entries_.size() - entryCount_; }
  size_t MemoryBytes() const { return table_.capacity() * sizeof(Cell) + entries_.capacity() * sizeof(uint32_t); }
  /// True when nothing was inserted since the last `Clear`/`Rebuild`.
  bool Empty() const { return !hasBounds_; }
  /// Bounds of everything inserted since the last `Clear`/`Rebuild` (removals do not shrink it).
  const Aabb& ContentBounds() const { return bounds_; }

 private:
  struct Cell {
    uint64_t key;
    uint32_t begin;
    uint16_t count;
    uint16_t capacity;
  };
  static_assert(sizeof(Cell) == 16);

  struct Range {
    int32_t x0, y0, z0, x1, y1, z1;
    uint64_t Count() const {
      return uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1) * uint64_t(z1 - z0 + 1);
    }
  };

  static constexpr uint64_t kEmpty = ~0ull;
  static constexpr int32_t kCoordLimit = 1 << 20;

  static uint64_t Key(int32_t x, int32_t y, int32_t z) {
    return (uint64_t(uint32_t(x + kCoordLimit)) << 42) | (uint64_t(uint32_t(y + kCoordLimit)) << 21) |
           uint64_t(uint32_t(z + kCoordLimit));
  }
  static void Unkey(uint64_t key, int32_t& x, int32_t& y, int32_t& z) {
    constexpr uint64_t kMask = (1u << 21) - 1;
    x = int32_t((key >> 42) & kMask) - kCoordLimit;
    y = int32_t((key >> 21) & kMask) - kCoordLimit;
    z = int32_t(key & kMask) - kCoordLimit;
  }
  /// floor(v / cellSize), clamped.
  int32_t Coord(float v) const { return ClampedCell(v, invCellSize_, kCoordLimit); }
  /// `Coord` of the six bounds at once, lane by lane with the same operations (so to the
  /// same cells): four-lane vectors, which GCC and Clang lower to SSE2, NEON or WebAssembly
  /// SIMD. A removal and a gather start here.
  Range RangeOf(const Aabb& b) const {
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    const F4 lo = {-float(kCoordLimit), -float(kCoordLimit), -float(kCoordLimit), -float(kCoordLimit)};
    const F4 hi = {float(kCoordLimit - 1), float(kCoordLimit - 1), float(kCoordLimit - 1), float(kCoordLimit - 1)};
    auto coords = [&](F4 v) {
      F4 f = v * invCellSize_;
      f = f > lo ? f : lo;  // also catches NaN
      f = f < hi ? f : hi;
      const I4 i = __builtin_convertvector(f, I4);
      return i + (__builtin_convertvector(i, F4) > f);  // a true lane is -1
    };
    const I4 a = coords(F4{b.min.x, b.min.y, b.min.z, b.max.x});
    const I4 c = coords(F4{b.max.y, b.max.z, 0.0f, 0.0f});
    return {a[0], a[1], a[2], a[3], c[0], c[1]};
  }
  size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }

  const Cell* Find(uint64_t key) const {
    if (table_.empty()) return nullptr;
    const size_t mask = table_.size() - 1;
    for (size_t i = Slot(key);; i = (i + 1) & mask) {
      const Cell& c = table_[i];
      if (c.key == key) return &c;
      if (c.key == kEmpty) return nullptr;
    }
  }
  /// `Find` with the key's slot already worked out (the table is not empty). Written
  /// apart: `Find` through it compiled to a slower removal.
  const Cell* FindFrom(size_t slot, uint64_t key) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = slot;; i = (i + 1) & mask) {
      const Cell& c = table_[i];
      if (c.key == key) return &c;
      if (c.key == kEmpty) return nullptr;
    }
  }
  Cell& FindOrAdd(uint64_t key);
  void Reserve(size_t cells);
  void Relocate(Cell& cell);
  void ExtendBounds(const Aabb& b);
  /// Calls `f(key, lowestBits)` for each cell of `r`, with bit i set where the cell is the
  /// range's first along axis i.
  template <class F>
  static void ForEachCell(const Range& r, F&& f);

  float cellSize_;
  float invCellSize_;
  std::vector<Cell> table_;  // power-of-two size, at most half full
  int shift_ = 64;
  size_t usedCells_ = 0;
  std::vector<uint32_t> entries_;
  size_t entryCount_ = 0;
  Aabb bounds_;
  bool hasBounds_ = false;
};

template <class F>
void SpatialGrid::WalkRay(const Vector3& origin, const Vector3& direction, float maxDistance,
                          F&& visit, float fromDistance) const {
  if (usedCells_ == 0 || !hasBounds_) return;
  // Clip to the content bounds (widened by a hair for rounding).
  const Vector3 margin = 1e-4f * cellSize_ + 1e-6f * glm::abs(bounds_.max - bounds_.min);
  const Vector3 lo = bounds_.min - margin;
  const Vector3 hi = bounds_.max + margin;
  float t0 = fromDistance > 0.0f ? fromDistance : 0.0f;
  float t1 = maxDistance;
  for (int i = 0; i < 3; ++i) {
    if (direction[i] == 0.0f) {
      if (origin[i] < lo[i] || origin[i] > hi[i]) return;
      continue;
    }
    float a = (lo[i] - origin[i]) / direction[i];
    float b = (hi[i] - origin[i]) / direction[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return;
  }

  // Cell stepping after Amanatides and Woo.
  const Vector3 start = origin + direction * t0;
  int32_t cell[3] = {Coord(start.x), Coord(start.y), Coord(start.z)};
  int32_t step[3];
  float next[3];
  float delta[3];
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    if (direction[i] > 0.0f) {
      step[i] = 1;
      next[i] = (float(cell[i] + 1) * cellSize_ - origin[i]) / direction[i];
      delta[i] = cellSize_ / direction[i];
    } else if (direction[i] < 0.0f) {
      step[i] = -1;
      next[i] = (float(cell[i]) * cellSize_ - origin[i]) / direction[i];
      delta[i] = -cellSize_ / direction[i];
    } else {
      step[i] = 0;
      next[i] = kInf;
      delta[i] = kInf;
    }
  }
  const Range span = RangeOf({lo, hi});
  const int64_t limit = int64_t(span.x1 - span.x0) + (span.y1 - span.y0) + (span.z1 - span.z0) + 4;
  float best = kInf;
  for (int64_t i = 0; i < limit; ++i) {
    if (const Cell* c = Find(Key(cell[0], cell[1], cell[2])); c && c->count > 0) {
      const uint32_t* b = entries_.data() + c->begin;
      best = visit(b, b + c->count);
    }
    const int axis = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
    const float exit = next[axis];
    if (best <= exit || exit > t1) return;
    cell[axis] += step[axis];
    next[axis] += delta[axis];
  }
}

}  // namespace platform::physics
