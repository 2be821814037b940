#pragma once
// Small meshes built in code for the physics tests.

#include "platform/mesh/mesh.h"
#include "platform/mesh/procedural.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace platform::physics::testing {

/// A geodesic sphere of 20·4^subdivisions triangles with smooth normals, wound
/// counter-clockwise seen from outside (the procedural sphere at detail 2^subdivisions).
inline Mesh Icosphere(int subdivisions, float radius) {
  return meshes::Sphere({.radius = radius, .detail = 1 << subdivisions});
}

/// One triangle a, b, c with its face normal as vertex normals.
inline Mesh Triangle(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 n = glm::normalize(glm::cross(b - a, c - a));
  return Mesh{{a, b, c}, {n, n, n}, {0, 1, 2}};
}

}  // namespace platform::physics::testing
