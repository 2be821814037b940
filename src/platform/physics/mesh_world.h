#pragma once
/// The mesh colliders of one physics world, held in a collision back end that contains
/// nothing else (primitive colliders live in `World`'s own structures). Used by `World`;
/// not meant to be used directly.

#include "platform/math/math.h"
#include "platform/physics/shapes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform::physics {

class MeshWorld {
 public:
  MeshWorld();
  ~MeshWorld();
  MeshWorld(const MeshWorld&) = delete;
  MeshWorld& operator=(const MeshWorld&) = delete;

  /// Places `shape` at `pose` under the caller's `slot` (unused until `Remove`). The pose
  /// scale must be positive on every axis and the rotation unit length.
  void Add(uint32_t slot, MeshShapeRef shape, const Pose& pose, int layer, bool trigger);
  void Remove(uint32_t slot);
  void SetPose(uint32_t slot, const Pose& pose);

  struct Hit {
    float distance = 0.0f;
    Vector3 normal{0.0f};  ///< interpolated vertex normal in world space, unit length
    uint32_t slot = 0;
    int32_t triangle = -1;
  };

  /// Closest front-face hit of the ray within `maxDistance` (may be infinite) on a mesh
  /// whose layer is in `layerMask`; trigger meshes are skipped when `ignoreTriggers`.
  /// `direction` must be unit length.
  std::optional<Hit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                             uint32_t layerMask, bool ignoreTriggers) const;

  /// Whether short rays may use the meshes' ray grids (see `MeshShape::RayGrid`); off,
  /// every ray descends the back end's tree. Both give the same hits.
  void SetGridRays(bool enabled) { gridRays_ = enabled; }
  /// For tests: a ray the grid would take puts every triangle of its meshes through the
  /// triangle test instead of walking the cells, which gives the answer the walk must give
  /// (the tree's boxes may cull a triangle that the test takes a hair past its edge).
  void SetEveryTriangle(bool enabled) { everyTriangle_ = enabled; }

  /// Layers that hold at least one mesh (only solid meshes when `solidOnly`).
  uint32_t Layers(bool solidOnly) const;
  size_t Count() const { return count_; }
  /// Bytes of the per-body records and back-end objects (shared shapes not included).
  size_t MemoryBytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  size_t count_ = 0;
  bool gridRays_ = true;
  bool everyTriangle_ = false;
};

}  // namespace platform::physics
