#pragma once
// The least a hash grid can do, as the reference for our physics world: spheres only,
// packed cells found by hashing, a sphere test per candidate and a hit count; no pair
// list, no exact shapes, no start detection, nothing removed. Benchmarks only.

#include "platform/math/math.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace bench {

class BareGrid {
 public:
  struct Sphere {
    platform::Vector3 c;
    float r;
  };

  /// A body: the sphere tested, filed in the cells of its box.
  struct Body {
    Sphere sphere;
    platform::Vector3 lo, hi;
  };

  BareGrid(const std::vector<Body>& bodies, float cell) : inv_(1.0f / cell) {
    std::vector<std::pair<uint64_t, uint32_t>> filed;
    for (uint32_t i = 0; i < bodies.size(); ++i) {
      spheres_.push_back(bodies[i].sphere);
      ForCells(bodies[i].lo, bodies[i].hi, [&](uint64_t key) { filed.push_back({key, i}); });
    }
    std::sort(filed.begin(), filed.end());
    size_t cells = 0;
    for (size_t i = 0; i < filed.size(); ++i) cells += (i == 0 || filed[i].first != filed[i - 1].first);
    size_t size = 16;
    while (size < cells * 2) size *= 2;
    table_.assign(size, {~0ull, 0, 0});
    mask_ = size - 1;
    for (size_t i = 0; i < filed.size(); ++i) {
      entries_.push_back(filed[i].second);
      if (i > 0 && filed[i].first == filed[i - 1].first) continue;
      size_t slot = Hash(filed[i].first);
      while (table_[slot].key != ~0ull) slot = (slot + 1) & mask_;
      uint32_t n = 0;
      while (i + n < filed.size() && filed[i + n].first == filed[i].first) ++n;
      table_[slot] = {filed[i].first, uint32_t(i), n};
    }
  }

  /// Spheres overlapping the sphere (c, r), an item counted once per cell it shares.
  int Query(const platform::Vector3& c, float r) const {
    int hits = 0;
    ForCells(c - platform::Vector3(r), c + platform::Vector3(r), [&](uint64_t key) {
      for (size_t slot = Hash(key);; slot = (slot + 1) & mask_) {
        const Cell& cell = table_[slot];
        if (cell.key == ~0ull) return;
        if (cell.key != key) continue;
        for (uint32_t k = cell.begin; k < cell.begin + cell.count; ++k) {
          const Sphere& s = spheres_[entries_[k]];
          const platform::Vector3 d = s.c - c;
          hits += glm::dot(d, d) <= (s.r + r) * (s.r + r);
        }
        return;
      }
    });
    return hits;
  }

  size_t MemoryBytes() const {
    return table_.capacity() * sizeof(Cell) + entries_.capacity() * sizeof(uint32_t) +
           spheres_.capacity() * sizeof(Sphere);
  }

 private:
  struct Cell {
    uint64_t key;
    uint32_t begin, count;
  };
  size_t Hash(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask_; }
  template <class F>
  void ForCells(const platform::Vector3& lo3, const platform::Vector3& hi3, F&& f) const {
    const auto lo = glm::ivec3(glm::floor(lo3 * inv_)), hi = glm::ivec3(glm::floor(hi3 * inv_));
    for (int z = lo.z; z <= hi.z; ++z)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x)
          f((uint64_t(uint32_t(x + (1 << 20))) << 42) | (uint64_t(uint32_t(y + (1 << 20))) << 21) |
            uint64_t(uint32_t(z + (1 << 20))));
  }
  float inv_;
  std::vector<Sphere> spheres_;
  std::vector<Cell> table_;
  size_t mask_ = 0;
  std::vector<uint32_t> entries_;
};

}  // namespace bench
