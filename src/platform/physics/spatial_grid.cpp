#include "platform/physics/spatial_grid.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace platform::physics {

SpatialGrid::SpatialGrid(float cellSize) : cellSize_(cellSize), invCellSize_(1.0f / cellSize) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
  if (!(cellSize > 0.0f) || !std::isfinite(cellSize)) {
    throw std::invalid_argument("physics::SpatialGrid: cell size must be a positive finite number");
  }
}

// Grows the table to a power of two at least twice `cells`, never below 16, and rehashes; it never
// shrinks. For 9 cells, 18 slots are wanted and 32 are allocated.
void SpatialGrid::Reserve(size_t cells) {
  size_t want = 16;
  while (want < cells * 2) want *= 2;
  if (want <= table_.size()) return;
  std::vector<Cell> old = std::move(table_);
  table_.assign(want, Cell{kEmpty, 0, 0, 0});
  // Slot keeps the top log2(want) bits of the hash: 32 slots give a shift of 59, so 5 bits and
  // indices 0 to 31. Must be set before the rehash below calls Slot.
  shift_ = 64 - std::countr_zero(want);
  const size_t mask = want - 1;
  for (const Cell& c : old) {
    if (c.key == kEmpty) continue;
    size_t i = Slot(c.key);
    while (table_[i].key != kEmpty) i = (i + 1) & mask;
    table_[i] = c;
  }
}

// The returned reference points into the table, so it lasts only until the next call that grows
// it. Keeping at least half the slots empty guarantees that the probe loop ends.
SpatialGrid::Cell& SpatialGrid::FindOrAdd(uint64_t key) {
  // Growing comes before probing because it moves every cell.
  if ((usedCells_ + 1) * 2 > table_.size()) Reserve(usedCells_ + 1);
  const size_t mask = table_.size() - 1;
  for (size_t i = Slot(key);; i = (i + 1) & mask) {
    Cell& c = table_[i];
    if (c.key == key) return c;
    if (c.key == kEmpty) {
      c = Cell{key, 0, 0, 0};
      ++usedCells_;
      return c;
    }
  }
}

// Doubles a run's capacity, from 4 up to the cap: 0 becomes 4, 4 becomes 8, 40000 becomes 65535.
// The old slots stay behind as slack. Callers must fetch entry pointers afterwards, since the
// resize may reallocate.
void SpatialGrid::Relocate(Cell& cell) {
  const uint32_t capacity = std::min<uint32_t>(kMaxPerCell, std::max<uint32_t>(4, cell.capacity * 2u));
  const auto begin = static_cast<uint32_t>(entries_.size());
  entries_.resize(entries_.size() + capacity);
  std::copy_n(entries_.begin() + cell.begin, cell.count, entries_.begin() + begin);
  cell.begin = begin;
  cell.capacity = static_cast<uint16_t>(capacity);
}

void SpatialGrid::ExtendBounds(const Aabb& b) {
  if (hasBounds_) {
    bounds_.Merge(b);
  } else {
    bounds_ = b;
    hasBounds_ = true;
  }
}

template <class F>
void SpatialGrid::ForEachCell(const Range& r, F&& f) {
  for (int32_t z = r.z0; z <= r.z1; ++z) {
    for (int32_t y = r.y0; y <= r.y1; ++y) {
      for (int32_t x = r.x0; x <= r.x1; ++x) {
        f(Key(x, y, z), uint32_t(x == r.x0) | uint32_t(y == r.y0) << 1 | uint32_t(z == r.z0) << 2);
      }
    }
  }
}

namespace {
uint32_t Entry(uint32_t item, uint32_t lowest) { return item | (lowest << SpatialGrid::kItemBits); }
/// Where `entry` (an item with its lowest-cell bits; an item is in a cell once) sits in a
/// run, or `count` when it is not there. Sixteen entries at a time in four-lane vectors
/// (GCC and Clang lower these to SSE2, NEON or WebAssembly SIMD, or to plain code): in
/// dense hair a cell holds a hundred entries or more, and a cut unit leaves its cells
/// during play. The lanes that match give a bit mask, so the place is found without a
/// scalar rescan, and a run's last partial block is read as its last sixteen entries
/// (overlapping entries already seen, which did not match).
uint32_t FindInLongRun(const uint32_t* run, uint32_t count, uint32_t entry);
inline uint32_t FindInRun(const uint32_t* run, uint32_t count, uint32_t entry) {
  if (count < 16) {
    uint32_t i = 0;
    while (i < count && run[i] != entry) ++i;
    return i;
  }
  return FindInLongRun(run, count, entry);
}
// Out of line: its vector registers would crowd the caller's cell loop, which most
// removals (runs shorter than sixteen) run through alone.
[[gnu::noinline]] uint32_t FindInLongRun(const uint32_t* run, uint32_t count, uint32_t entry) {
  using Lanes = uint32_t __attribute__((vector_size(16)));
  const Lanes want = {entry, entry, entry, entry};
  auto block = [&](uint32_t at) -> uint32_t {
    Lanes v[4];
    std::memcpy(v, run + at, sizeof(v));
    const Lanes bits = (Lanes{1, 2, 4, 8} & (v[0] == want)) | (Lanes{16, 32, 64, 128} & (v[1] == want)) |
                       (Lanes{256, 512, 1024, 2048} & (v[2] == want)) |
                       (Lanes{4096, 8192, 16384, 32768} & (v[3] == want));
    return bits[0] | bits[1] | bits[2] | bits[3];
  };
  for (uint32_t i = 0; i + 16 <= count; i += 16) {
    if (const uint32_t hit = block(i)) return i + uint32_t(std::countr_zero(hit));
  }
  if (count % 16 != 0) {
    const uint32_t last = count - 16;
    if (const uint32_t hit = block(last)) return last + uint32_t(std::countr_zero(hit));
  }
  return count;
}
}  // namespace

void SpatialGrid::Gather(const Aabb& box, std::vector<uint32_t>& out) const {
  if (usedCells_ == 0) return;
  const Range r = RangeOf(box);
  size_t n = out.size();
  // An entry is taken where, along every axis, its cell is the item's lowest or the box's
  // lowest: that is the larger of the two low corners, the first cell both share. No
  // branch depends on an entry, so this is a plain streaming loop.
  auto needAt = [&](int32_t x, int32_t y, int32_t z) {
    return (x == r.x0 ? 0u : 1u) | (y == r.y0 ? 0u : 2u) | (z == r.z0 ? 0u : 4u);
  };
  auto visitRun = [&](const Cell& c, uint32_t need) {
    if (out.size() < n + c.count) out.resize(std::max(n + c.count, out.size() * 2));
    uint32_t* dst = out.data();
    for (const uint32_t* e = entries_.data() + c.begin, *end = e + c.count; e != end; ++e) {
      dst[n] = *e & kItemMask;
      n += ((*e >> kItemBits) & need) == need;
    }
  };
  if (r.Count() > usedCells_) {
    // A box larger than the occupied part of the grid: walking the table is cheaper.
    for (const Cell& c : table_) {
      if (c.key == kEmpty || c.count == 0) continue;
      int32_t x, y, z;
      Unkey(c.key, x, y, z);
      if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1 || z < r.z0 || z > r.z1) continue;
      visitRun(c, needAt(x, y, z));
    }
  } else if (r.Count() <= kMaxCellsPerItem) {
    // Touch every cell's table slot first so the lookups' cache misses overlap. Each
    // cell's filter bits are worked out here too (a byte, not its three coordinates).
    uint64_t keys[kMaxCellsPerItem];
    size_t slots[kMaxCellsPerItem];  // worked out once: the prefetch and the look-up share it
    uint8_t needs[kMaxCellsPerItem];
    size_t cells = 0;
    for (int32_t z = r.z0; z <= r.z1; ++z) {
      for (int32_t y = r.y0; y <= r.y1; ++y) {
        for (int32_t x = r.x0; x <= r.x1; ++x) {
          keys[cells] = Key(x, y, z);
          slots[cells] = Slot(keys[cells]);
          needs[cells] = uint8_t(needAt(x, y, z));
          __builtin_prefetch(&table_[slots[cells]]);
          ++cells;
        }
      }
    }
    // Then the cells that hold entries, with room for all of them made at once (growing
    // the buffer cell by cell cost a zero fill each time), and their runs streamed out.
    const Cell* found[kMaxCellsPerItem];
    size_t runs = 0;
    size_t total = 0;
    for (size_t i = 0; i < cells; ++i) {
      const Cell* c = FindFrom(slots[i], keys[i]);
      if (!c || c->count == 0) continue;
      __builtin_prefetch(entries_.data() + c->begin);
      needs[runs] = needs[i];
      found[runs++] = c;
      total += c->count;
    }
    if (out.size() < n + total) out.resize(n + total);
    uint32_t* dst = out.data();
    const uint32_t* entries = entries_.data();
    for (size_t k = 0; k < runs; ++k) {
      const uint32_t need = needs[k];
      for (const uint32_t *e = entries + found[k]->begin, *end = e + found[k]->count; e != end; ++e) {
        dst[n] = *e & kItemMask;
        n += ((*e >> kItemBits) & need) == need;
      }
    }
  } else {
    for (int32_t z = r.z0; z <= r.z1; ++z) {
      for (int32_t y = r.y0; y <= r.y1; ++y) {
        for (int32_t x = r.x0; x <= r.x1; ++x) {
          if (const Cell* c = Find(Key(x, y, z))) visitRun(*c, needAt(x, y, z));
        }
      }
    }
  }
  out.resize(n);
}

bool SpatialGrid::Insert(uint32_t item, const Aabb& bounds) {
  const Range r = RangeOf(bounds);
  if (r.Count() > kMaxCellsPerItem) return false;
  bool full = false;
  ForEachCell(r, [&](uint64_t key, uint32_t) {
    const Cell* c = Find(key);
    full = full || (c && c->count >= kMaxPerCell);
  });
  if (full) return false;
  ForEachCell(r, [&](uint64_t key, uint32_t lowest) {
    Cell& c = FindOrAdd(key);
    if (c.count == c.capacity) Relocate(c);
    entries_[c.begin + c.count] = Entry(item, lowest);
    ++c.count;
    ++entryCount_;
  });
  ExtendBounds(bounds);
  return true;
}

bool SpatialGrid::Remove(uint32_t item, const Aabb& bounds) {
  bool ok = true;
  ForEachCell(RangeOf(bounds), [&](uint64_t key, uint32_t lowest) {
    Cell* c = const_cast<Cell*>(Find(key));
    if (!c) {
      ok = false;
      return;
    }
    // The run's last entry takes the freed place: constant work whatever the cell holds.
    uint32_t* run = entries_.data() + c->begin;
    const uint32_t at = FindInRun(run, c->count, Entry(item, lowest));
    if (at == c->count) {
      ok = false;
      return;
    }
    run[at] = run[c->count - 1];
    --c->count;
    --entryCount_;
  });
  return ok;
}

void SpatialGrid::Clear() {
  table_ = {};
  entries_ = {};
  shift_ = 64;
  usedCells_ = 0;
  entryCount_ = 0;
  hasBounds_ = false;
  bounds_ = {};
}

void SpatialGrid::Rebuild(std::span<const Item> items, std::vector<uint32_t>& refused) {
  Clear();
  // Pass 1 counts the entries per cell, pass 2 places them into tightly packed runs.
  std::vector<bool> accepted(items.size(), false);
  for (size_t k = 0; k < items.size(); ++k) {
    const Range r = RangeOf(items[k].bounds);
    bool fits = r.Count() <= kMaxCellsPerItem;
    if (fits) {
      ForEachCell(r, [&](uint64_t key, uint32_t) {
        const Cell* c = Find(key);
        fits = fits && !(c && c->count >= kMaxPerCell);
      });
    }
    if (!fits) {
      refused.push_back(items[k].item);
      continue;
    }
    ForEachCell(r, [&](uint64_t key, uint32_t) { ++FindOrAdd(key).count; });
    accepted[k] = true;
  }
  size_t total = 0;
  for (Cell& c : table_) {
    if (c.key == kEmpty) continue;
    c.begin = static_cast<uint32_t>(total);
    c.capacity = c.count;
    total += c.count;
    c.count = 0;
  }
  entries_ = std::vector<uint32_t>(total);
  for (size_t k = 0; k < items.size(); ++k) {
    if (!accepted[k]) continue;
    ForEachCell(RangeOf(items[k].bounds), [&](uint64_t key, uint32_t lowest) {
      Cell* c = const_cast<Cell*>(Find(key));
      entries_[c->begin + c->count++] = Entry(items[k].item, lowest);
    });
    ExtendBounds(items[k].bounds);
  }
  entryCount_ = total;
}

// Also drops cells that removals emptied, so the table may get smaller. Runs end up with no spare
// capacity, so the next insertion into any of these cells relocates its run.
void SpatialGrid::Compact() {
  std::vector<Cell> live;
  live.reserve(usedCells_);
  for (const Cell& c : table_) {
    if (c.key != kEmpty && c.count > 0) live.push_back(c);
  }
  std::vector<uint32_t> packed;
  packed.reserve(entryCount_);
  for (Cell& c : live) {
    const auto begin = static_cast<uint32_t>(packed.size());
    packed.insert(packed.end(), entries_.begin() + c.begin, entries_.begin() + c.begin + c.count);
    c.begin = begin;
    c.capacity = c.count;
  }
  entries_.swap(packed);
  table_ = {};
  usedCells_ = 0;
  // Allocates 16 slots even when no cell is live, so the mask below is valid.
  Reserve(live.size());
  const size_t mask = table_.size() - 1;
  for (const Cell& c : live) {
    size_t i = Slot(c.key);
    while (table_[i].key != kEmpty) i = (i + 1) & mask;
    table_[i] = c;
  }
  usedCells_ = live.size();
}

}  // namespace platform::physics
