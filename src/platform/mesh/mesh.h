#pragma once
/// Triangle meshes: positions, smooth vertex normals and triangle indices.
/// Used both for drawing and as mesh colliders. Triangles wind counter-clockwise seen
/// from outside (from the side the normals point to).

#include "platform/math/math.h"

#include <cstdint>
#include <vector>

namespace platform {

struct Mesh {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;   ///< one per position, unit length
  std::vector<uint32_t> indices;  ///< three per triangle

  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }
};

}  // namespace platform
