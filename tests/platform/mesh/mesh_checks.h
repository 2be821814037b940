#pragma once
// Checks shared by the mesh tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/mesh/mesh.h"

namespace platform::meshes {

// Every directed edge once, its reverse once, nothing else: closed and consistently wound.
// Also: indices in range, no degenerate triangle, every vertex used, no two vertices at
// the same position, and the Euler characteristic of the intended topology.
inline void ExpectClosedAndConsistent(const Mesh& mesh, int eulerCharacteristic) {
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
  const size_t vertexCount = mesh.positions.size();
  std::vector<std::pair<uint32_t, uint32_t>> directed;
  directed.reserve(mesh.indices.size());
  std::vector<bool> used(vertexCount, false);
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    const uint32_t c[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    for (uint32_t v : c) ASSERT_LT(v, vertexCount) << "triangle " << t / 3;
    ASSERT_TRUE(c[0] != c[1] && c[1] != c[2] && c[0] != c[2]) << "degenerate triangle " << t / 3;
    for (int k = 0; k < 3; ++k) {
      directed.emplace_back(c[k], c[(k + 1) % 3]);
      used[c[k]] = true;
    }
  }
  std::sort(directed.begin(), directed.end());
  const auto duplicate = std::adjacent_find(directed.begin(), directed.end());
  if (duplicate != directed.end()) {
    ADD_FAILURE() << "edge " << duplicate->first << "->" << duplicate->second << " is used twice in one direction";
  }
  size_t unmatched = 0;
  for (const auto& [a, b] : directed) {
    if (!std::binary_search(directed.begin(), directed.end(), std::make_pair(b, a))) ++unmatched;
  }
  EXPECT_EQ(unmatched, 0u) << "edges without an opposite twin (holes or flipped triangles)";
  EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "vertices no triangle uses";

  std::vector<std::tuple<float, float, float>> sorted;
  sorted.reserve(vertexCount);
  for (const Vector3& p : mesh.positions) sorted.emplace_back(p.x, p.y, p.z);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two vertices at one position";

  const auto edges = static_cast<long>(directed.size() / 2);
  EXPECT_EQ(static_cast<long>(vertexCount) - edges + static_cast<long>(mesh.TriangleCount()), eulerCharacteristic);
}

// Enclosed volume by the divergence theorem; negative when the surface is wound inwards.
inline double EnclosedVolume(const Mesh& mesh) {
  double volume = 0.0;
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    const glm::dvec3 a(mesh.positions[mesh.indices[t]]), b(mesh.positions[mesh.indices[t + 1]]),
        c(mesh.positions[mesh.indices[t + 2]]);
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return volume;
}

}  // namespace platform::meshes
