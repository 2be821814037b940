#pragma once
/// The object pooler: reuses scene objects instead of making and destroying them.
///
/// One scene-wide `ObjectPooler` (`ObjectPooler::Instance()`) holds tagged pools, each of
/// one object template, and tagged pool groups from which a member pool is drawn, uniformly
/// or by weight. A spawn takes the idle object returned longest ago and activates it, or,
/// when none is idle, instantiates the template under the pool's holder (an object named
/// tag + "Pool" under the pooler, made on demand) and names the copy exactly like the
/// template. A return deactivates the object and queues it, at once or after a delay of
/// real time (a wall-clock timer: it runs also while the game's time is paused). Pools grow
/// by one object per spawn that finds none idle; nothing is made in advance, nothing is
/// ever destroyed by the pooler.
///
/// An idle object that something else destroyed is skipped by the next spawn, never handed
/// out. A delayed return whose object (or pooler) is gone by then does nothing.
///
/// The maps are built on first use, all three at once, from `pools` then `poolGroups`.
/// Failures: an unknown pool or group tag logs "Threse is no pool with pooltag == " (or
/// "Threse is no poolgroup with grouptag == ") with the tag and then throws
/// `std::out_of_range`; a weighted draw that chooses no member logs "Return null with {0}
/// weight. Maybe weight are not assigned." and returns null; two pools or groups under
/// one tag throw `std::invalid_argument` while the maps are built (they stay unbuilt).
/// Main thread only.

#include "platform/math/math.h"
#include "platform/serialization/data_asset.h"
#include "pooling/pool.h"
#include "pooling/pooler_singleton.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ObjectPooling {

class ObjectPooler : public ObjectPoolerSingleton::PoolerSingleton<ObjectPooler> {
 public:
  ObjectPooler() = default;
  /// A copy keeps the editor-set lists and builds its own maps.
  ObjectPooler(const ObjectPooler& other);

  // Editor-set.
  std::vector<platform::AssetRef<Pool>> pools;
  std::vector<platform::AssetRef<PoolGroup>> poolGroups;

  /// An idle object of the pool (activated), or a new one made from its template.
  /// Starts the pool's automatic return when it has one.
  platform::SceneObject& SpawnObject(std::string_view poolTag);
  /// The same, then placed at a world position and rotation (not re-parented).
  platform::SceneObject& SpawnObject(std::string_view poolTag, const platform::Vector3& position,
                                     const platform::Quaternion& rotation);
  /// An object of a member pool drawn uniformly (weights play no part). Throws
  /// `std::out_of_range` for a group without members.
  platform::SceneObject& SpawnRandomObject(std::string_view groupTag);
  platform::SceneObject& SpawnRandomObject(std::string_view groupTag, const platform::Vector3& position,
                                           const platform::Quaternion& rotation);
  /// An object of a member pool drawn by weight: with weights w1..wn (total T) a number r
  /// in 0..T is drawn; the first member is chosen for w1 + 1 of the T + 1 numbers, member k
  /// for wk. Null when no member was chosen (an empty group).
  platform::SceneObject* SpawnWeightedRandomObject(std::string_view groupTag);
  platform::SceneObject* SpawnWeightedRandomObject(std::string_view groupTag, const platform::Vector3& position,
                                                   const platform::Quaternion& rotation);

  /// Deactivates `toReturn` and queues it as an idle object of the pool; nothing happens
  /// when it is queued there already. Any object can be returned under any registered tag.
  void ReturnObject(platform::SceneObject& toReturn, std::string_view poolTag);
  /// Returns at once; `ReturnObject` runs after `delay` seconds of real time, unless the
  /// object or this pooler is gone by then. A pending return is never cancelled. A delay
  /// that is negative or not a number is logged and counts as 0.
  void DelayedReturnObject(platform::SceneObject& toReturn, std::string poolTag, float delay);

  /// Idle objects of a pool (tests, the example's display). Throws like `SpawnObject`.
  size_t IdleCount(std::string_view poolTag);

  void VisitFields(platform::FieldVisitor& v) override;

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  template <class V>
  using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

  TextMap<std::shared_ptr<Pool>>& PoolsDictionary();
  TextMap<std::shared_ptr<PoolGroup>>& PoolGroupsDictionary();
  TextMap<std::vector<std::string>>& GroupTagToHisPoolTagsDictionary();

  void InitializePooler();
  void InitializeSingleObjectPools(TextMap<std::shared_ptr<Pool>>& into);
  void InitializeObjectPoolGroups(TextMap<std::shared_ptr<PoolGroup>>& groups,
                                  TextMap<std::vector<std::string>>& tags);
  void TryFindPoolTag(std::string_view poolTag);
  void TryFindGroupTag(std::string_view groupTag);
  Pool& FindPool(std::string_view poolTag);
  [[noreturn]] void ThrowUnknownTag(const char* what, std::string_view tag) const;

  std::optional<TextMap<std::shared_ptr<Pool>>> _poolsDictionary;
  std::optional<TextMap<std::shared_ptr<PoolGroup>>> _poolGroupsDictionary;
  std::optional<TextMap<std::vector<std::string>>> _groupTagToHisPoolTagsDictionary;
};

}  // namespace ObjectPooling
