#pragma once
/// The collision world of one scene: bodies with primitive or mesh shapes, closest-hit ray
/// casts, and the trigger contacts that start in each physics step.
///
/// Where bodies live:
/// - static primitives (the mass of hair units): our spatial hash grid, filed by their
///   bounds into every cell they cover; never touched by a step;
/// - moving primitives (the blades): a short list; each step queries the grid with each
///   one's bounds and tests moving pairs directly;
/// - meshes (the ground): a separate collision back end that holds nothing else and is
///   used for ray casts only.
///
/// Static bodies added or moved are filed in the grid lazily, in one batch before the
/// next query that needs the grid (a level load of 200,000 becomes one tight bulk build).
/// A static that is moved stays static and is re-filed; it never becomes moving.
///
/// Memory per static primitive (measured, see bench/platform/physics): a 16-byte record
/// (user value, generation, shape index, layer and flags), its world geometry (sphere 16,
/// capsule 28, box 40 bytes) and its grid references (4 bytes per covered cell, about
/// 2.7 cells at the default cell size, plus the cell table). Identical local shapes are
/// stored once.
///
/// Units are world units and seconds. One world belongs to one thread (the runtime's main
/// thread); const queries may finish filing pending static bodies, so even they must not
/// run concurrently.

#include "platform/physics/body.h"
#include "platform/physics/shapes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::physics {

struct WorldSettings {
  /// Edge of a grid cell in world units. About the size of a blade: smaller cells mean
  /// fewer candidates per query but more cells per body (memory).
  float cellSize = 0.5f;
  /// Short rays against meshes walk the meshes' own triangle grids (a player's ground ray
  /// touches a few cells near the player); off, they descend the collision back end's
  /// tree. The hits agree (bench/platform/physics, tests/platform/physics).
  bool meshRayGrid = true;
};

struct WorldStats {
  size_t staticBodies = 0;   ///< static primitives
  size_t movingBodies = 0;   ///< moving primitives
  size_t meshBodies = 0;
  size_t gridCells = 0;
  size_t gridEntries = 0;    ///< body references in cells (a body counts once per cell)
  size_t largeStatics = 0;   ///< statics too large for the grid, tested one by one
  size_t trackedPairs = 0;   ///< overlapping pairs remembered from the last step
  /// Bytes (allocated capacity) of the static bodies' records and geometry.
  size_t staticBytes = 0;
  /// Bytes of the grid's cell table and reference array.
  size_t gridBytes = 0;
  /// Moving bodies, mesh bodies' records and the contact buffers (shared mesh shapes are
  /// reported by `MeshShape::MemoryBytes`).
  size_t otherBytes = 0;
};

class World {
 public:
  /// Throws std::invalid_argument when the settings are out of range.
  explicit World(const WorldSettings& settings = {});
  ~World();
  World(World&&) noexcept;
  World& operator=(World&&) noexcept;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// Adds a body and returns its id. The body takes part in ray casts at once and in
  /// contacts from the next `Step`. A mesh shape is shared, not copied; the body keeps it
  /// alive. Throws std::invalid_argument naming the field when the description is invalid:
  /// layer outside 0..31, a negative or non-finite size, a non-finite pose, a zero
  /// rotation, a null mesh, or a mesh scale that is not positive on every axis.
  BodyId Add(const BodyDesc& desc);

  /// Removes the body; its tracked contacts are forgotten (no event is sent for them).
  /// Returns false, doing nothing, when the id is null or no longer names a body.
  bool Remove(BodyId id);

  /// Moves a body. A moving primitive is re-placed at once (ray casts see it; contacts
  /// are compared at the next `Step`). A static primitive is taken out of the grid and
  /// filed again under its new bounds — it stays static, so a tool that re-places many
  /// hair units costs nothing per step afterwards. Throws std::invalid_argument when the
  /// id names no body or the pose is invalid (see `Add`).
  void SetPose(BodyId id, const Pose& pose);

  /// True while `id` names a body of this world.
  bool IsValid(BodyId id) const;
  /// The body's user value; throws std::invalid_argument when the id names no body.
  uint64_t UserValue(BodyId id) const;

  /// Closest hit of the ray `origin + t·direction`, 0 ≤ t ≤ maxDistance, on bodies whose
  /// layer is in `layerMask`. `direction` need not be unit length; `maxDistance` may be
  /// infinite. No hit for a zero or non-finite direction, a non-positive or NaN distance,
  /// a body the origin is inside of, or a mesh triangle seen from behind. Trigger bodies
  /// are skipped with `TriggerQuery::Ignore`. The grid is walked only when one of the
  /// masked layers holds a static primitive, so a ground-only ray never touches it.
  std::optional<RayHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                LayerMask layerMask = kAllLayers,
                                TriggerQuery triggers = TriggerQuery::Collide) const;

  /// The collision update of one physics step: finds every overlapping pair that involves
  /// at least one moving primitive and at least one trigger, and writes into `begun` (after
  /// clearing it) the pairs that did not overlap in the previous step, sorted by
  /// (a.index, b.index). Layers play no part. Allocates nothing once the buffers have
  /// grown to the largest contact count seen. The contents of `begun` are the caller's.
  void Step(std::vector<ContactPair>& begun);
  /// Reads ahead for removing the first bodies of `pairs` (those that are static and in
  /// the grid: the cells they would leave), for all at once so that their misses overlap.
  /// Stage 0 asks for the cells' table slots, stage 1 for their runs. Changes nothing.
  void PrefetchRemovals(const std::vector<ContactPair>& pairs, int stage) const;

  size_t BodyCount() const;
  WorldStats Stats() const;
  const WorldSettings& Settings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::physics
