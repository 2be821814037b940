#pragma once
/// Pools and pool groups: data assets of their own content files (docs/economy.md):
///
///     {"format": "shearball-asset", "version": 1, "type": "ObjectPooling.Pool",
///      "fields": {"template": {"template": "templates/pools/coin_ui.json"}, "nameAsTag": true,
///                 "poolTag": "", "autoReturn": false, "autoReturnDelay": 1}}
///
/// A pool asset also carries its run-time state (the idle objects and the holder they are
/// made under). An asset is shared by every field that names its file, for the runtime's
/// whole life, so that state outlives a scene: the next pooler that initializes gives the
/// pool a new, empty queue, and a holder destroyed with its scene reads as absent.

#include "platform/scene/scene_object.h"
#include "platform/serialization/data_asset.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ObjectPooling {

class Pool : public platform::DataAsset {
 public:
  /// The object template the pool makes its objects from (`template` in files).
  platform::Ref<platform::SceneObject> templateObject;
  /// When true, `poolTag` is replaced by the template's name when a pooler initializes.
  bool nameAsTag = true;
  /// The key the pool is registered under.
  std::string poolTag;
  /// When true, every object spawned from the pool is returned after `autoReturnDelay`.
  bool autoReturn = false;
  /// Seconds of real time (0 or more).
  float autoReturnDelay = 1.0f;

  // Run-time state, never in files.
  /// Idle, deactivated objects; the one returned longest ago at the front.
  std::deque<platform::Ref<platform::SceneObject>> poolQueue;
  /// The holder the pool's new objects are created under; made on demand.
  platform::Ref<platform::SceneObject> parent;

  void VisitFields(platform::FieldVisitor& v) override;
};

/// One member of a group, with its share of a weighted draw.
struct WeightedPool {
  int32_t weight = 1;
  platform::AssetRef<Pool> pool;

  void VisitFields(platform::FieldVisitor& v);
};

class PoolGroup : public platform::DataAsset {
 public:
  /// The key the group is registered under.
  std::string groupTag;
  /// The members, in the order of the weighted draw.
  std::vector<WeightedPool> poolsInGroup;
  /// Sum of the members' weights, set by `CalculateTotalWeight` (not in files).
  int32_t totalWeight = 0;

  /// Sets `totalWeight` to the sum of the weights (0 for no members). Weights below zero
  /// and a sum beyond what a draw can reach are logged as errors; the sum is then capped.
  void CalculateTotalWeight();

  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace ObjectPooling
