#pragma once
// Small meshes built in code for the physics tests.

#include "platform/mesh/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace platform::physics::testing {

/// A subdivided icosahedron with smooth normals (the normalised positions), triangles
/// wound counter-clockwise seen from outside.
inline Mesh Icosphere(int subdivisions, float radius) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<Vector3> unit = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (Vector3& p : unit) p = glm::normalize(p);
  std::vector<uint32_t> idx = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7,
                               6, 7, 1, 8, 3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10,
                               8, 6, 7, 9, 8, 1};
  for (int s = 0; s < subdivisions; ++s) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
    auto midpoint = [&](uint32_t a, uint32_t b) {
      const auto key = std::minmax(a, b);
      if (auto it = mid.find(key); it != mid.end()) return it->second;
      unit.push_back(glm::normalize(unit[a] + unit[b]));
      return mid[key] = uint32_t(unit.size() - 1);
    };
    std::vector<uint32_t> next;
    for (size_t i = 0; i < idx.size(); i += 3) {
      const uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
      const uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
      next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    idx = std::move(next);
  }
  // Make every triangle counter-clockwise seen from outside, whatever the table says.
  for (size_t i = 0; i < idx.size(); i += 3) {
    const Vector3 &a = unit[idx[i]], &b = unit[idx[i + 1]], &c = unit[idx[i + 2]];
    if (glm::dot(glm::cross(b - a, c - a), a + b + c) < 0.0f) std::swap(idx[i + 1], idx[i + 2]);
  }
  Mesh mesh;
  mesh.normals = unit;
  for (const Vector3& p : unit) mesh.positions.push_back(p * radius);
  mesh.indices = std::move(idx);
  return mesh;
}

/// One triangle a, b, c with its face normal as vertex normals.
inline Mesh Triangle(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 n = glm::normalize(glm::cross(b - a, c - a));
  return Mesh{{a, b, c}, {n, n, n}, {0, 1, 2}};
}

}  // namespace platform::physics::testing
