/*
 * Hands out scene objects by pool tag and takes them back for reuse. Three maps, built together at
 * first use from the two editor-set lists, lead from a tag to a pool, a group or the tags of a
 * group's members; the idle objects queue in the Pool assets themselves. Every spawn call ends in
 * SpawnObject(poolTag), which reuses from the front of the queue or instantiates, and ReturnObject
 * appends at the back, called directly or by a timer. Objects that are out are not tracked, so a
 * return has to name the pool.
 */
#include "pooling/object_pooler.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ObjectPooling {

SHEARBALL_COMPONENT(ObjectPooling::ObjectPooler)

using platform::SceneObject;

// Only the editor-set lists are copied. The maps are left out, so the copy builds its own at first
// use.
ObjectPooler::ObjectPooler(const ObjectPooler& other)
    : PoolerSingleton(other), pools(other.pools), poolGroups(other.poolGroups) {}

// ---- maps ----------------------------------------------------------------------------

ObjectPooler::TextMap<std::shared_ptr<Pool>>& ObjectPooler::PoolsDictionary() {
  // Once the map exists the list is not read again, so entries added to `pools` after the first
  // use are not found.
  if (!_poolsDictionary) InitializePooler();
  return *_poolsDictionary;
}

ObjectPooler::TextMap<std::shared_ptr<PoolGroup>>& ObjectPooler::PoolGroupsDictionary() {
  if (!_poolGroupsDictionary) InitializePooler();
  return *_poolGroupsDictionary;
}

ObjectPooler::TextMap<std::vector<std::string>>& ObjectPooler::GroupTagToHisPoolTagsDictionary() {
  if (!_groupTagToHisPoolTagsDictionary) InitializePooler();
  return *_groupTagToHisPoolTagsDictionary;
}

void ObjectPooler::InitializePooler() {
  // Built aside and kept only when complete: a duplicate tag leaves no half-made map
  // behind, and the next use tries again.
  TextMap<std::shared_ptr<Pool>> poolMap;
  TextMap<std::shared_ptr<PoolGroup>> groupMap;
  TextMap<std::vector<std::string>> tagMap;
  // Pools go first: a pool with `nameAsTag` receives its tag in this step, and the groups then
  // copy the tags of their pools.
  InitializeSingleObjectPools(poolMap);
  InitializeObjectPoolGroups(groupMap, tagMap);
  _poolsDictionary = std::move(poolMap);
  _poolGroupsDictionary = std::move(groupMap);
  _groupTagToHisPoolTagsDictionary = std::move(tagMap);
}

void ObjectPooler::InitializeSingleObjectPools(TextMap<std::shared_ptr<Pool>>& into) {
  for (size_t i = 0; i < pools.size(); ++i) {
    std::shared_ptr<Pool> pool = pools[i].Shared();
    if (!pool) {
      platform::log::Error("ObjectPooler on '{}': pools[{}] names no pool asset; it is left out",
                           GetSceneObject().GetName().View(), i);
      continue;
    }
    // The queue belongs to the shared asset, so it can still hold entries from earlier use or from
    // a build that threw; they are dropped here.
    pool->poolQueue.clear();
    // The tag must be settled before the emplace below, which copies it as the key. Without a
    // template the pool keeps the tag it already has.
    if (pool->nameAsTag) {
      if (SceneObject* t = pool->templateObject.Get()) {
        pool->poolTag = t->GetName().Str();
      } else {
        platform::log::Error("Pool '{}' has no template, so it cannot take the template's name as its tag",
                             pool->ContentPath());
      }
    }
    // On a duplicate, emplace keeps the earlier entry and `at` points to it, so the message can
    // name both assets. Listing the same asset twice fails as well.
    auto [at, added] = into.emplace(pool->poolTag, pool);
    if (!added)
      throw std::invalid_argument(fmt::format("ObjectPooler on '{}': two pools have the tag '{}' ({} and {})",
                                              GetSceneObject().GetName().View(), pool->poolTag,
                                              at->second->ContentPath(), pool->ContentPath()));
  }
}

void ObjectPooler::InitializeObjectPoolGroups(TextMap<std::shared_ptr<PoolGroup>>& groups,
                                              TextMap<std::vector<std::string>>& tags) {
  for (size_t i = 0; i < poolGroups.size(); ++i) {
    std::shared_ptr<PoolGroup> group = poolGroups[i].Shared();
    if (!group) {
      platform::log::Error("ObjectPooler on '{}': poolGroups[{}] names no pool group asset; it is left out",
                           GetSceneObject().GetName().View(), i);
      continue;
    }
    // Weighted draws take their range from `totalWeight`, so it has to be computed before the
    // group is used.
    group->CalculateTotalWeight();
    auto [at, added] = groups.emplace(group->groupTag, group);
    if (!added)
      throw std::invalid_argument(fmt::format("ObjectPooler on '{}': two pool groups have the tag '{}' ({} and {})",
                                              GetSceneObject().GetName().View(), group->groupTag,
                                              at->second->ContentPath(), group->ContentPath()));
    std::vector<std::string> memberTags;
    for (size_t m = 0; m < group->poolsInGroup.size(); ++m) {
      const Pool* pool = group->poolsInGroup[m].pool.Get();
      if (!pool)
        platform::log::Error("Pool group '{}' ({}): member {} names no pool", group->groupTag, group->ContentPath(),
                             m);
      // A member without a pool still gets an entry, so the list has one slot per member and a
      // uniform draw can land on that slot.
      memberTags.push_back(pool ? pool->poolTag : std::string());
    }
    tags.emplace(group->groupTag, std::move(memberTags));
  }
}

// Only logs. The callers go on to a lookup that throws for the same unknown tag.
void ObjectPooler::TryFindPoolTag(std::string_view poolTag) {
  const auto& map = PoolsDictionary();
  if (map.find(poolTag) == map.end()) platform::log::Error("Threse is no pool with pooltag == {}", poolTag);
}

void ObjectPooler::TryFindGroupTag(std::string_view groupTag) {
  const auto& map = GroupTagToHisPoolTagsDictionary();
  if (map.find(groupTag) == map.end()) platform::log::Error("Threse is no poolgroup with grouptag == {}", groupTag);
}

void ObjectPooler::ThrowUnknownTag(const char* what, std::string_view tag) const {
  throw std::out_of_range(
      fmt::format("ObjectPooler on '{}': no {} has the tag '{}'", GetSceneObject().GetName().View(), what, tag));
}

Pool& ObjectPooler::FindPool(std::string_view poolTag) {
  auto& map = PoolsDictionary();
  auto it = map.find(poolTag);
  if (it == map.end()) ThrowUnknownTag("pool", poolTag);
  return *it->second;
}

// ---- spawning -----------------------------------------------------------------------

SceneObject& ObjectPooler::SpawnObject(std::string_view poolTag) {
  TryFindPoolTag(poolTag);
  Pool& pool = FindPool(poolTag);
  SceneObject* spawned = nullptr;
  // Popping goes on past destroyed entries until a live object turns up or the queue is empty; in
  // the latter case a new one is made.
  while (!spawned && !pool.poolQueue.empty()) {
    // An idle object destroyed by someone else is dropped, never handed out.
    spawned = pool.poolQueue.front().Get();
    pool.poolQueue.pop_front();
  }
  if (spawned) {
    // Nothing else is reset: a reused object keeps the placement it had when it was returned,
    // unless an overload with a position moves it.
    spawned->SetActive(true);
  } else {
    const SceneObject* templateRoot = pool.templateObject.Get();
    if (!templateRoot)
      throw std::logic_error(fmt::format("Pool '{}' ({}) has no template to make objects from", poolTag,
                                         pool.ContentPath()));
    SceneObject* holder = pool.parent.Get();
    // The holder is made on demand, and again if the old one was destroyed. PoolCounter finds it
    // by this name, the tag followed by "Pool".
    if (!holder) {
      holder = &GetScene()->CreateObject(std::string(poolTag) + "Pool", &GetTransform());
      pool.parent = holder;
    }
    // Instantiate keeps the template's local placement under the holder and its name.
    spawned = &GetRuntime()->Instantiate(*templateRoot, &holder->GetTransform());
    spawned->SetName(templateRoot->GetName());
  }
  // Reused and new objects are both scheduled. The tag is copied into a string because the timer
  // outlives the caller's view.
  if (pool.autoReturn) DelayedReturnObject(*spawned, std::string(poolTag), pool.autoReturnDelay);
  return *spawned;
}

SceneObject& ObjectPooler::SpawnObject(std::string_view poolTag, const platform::Vector3& position,
                                       const platform::Quaternion& rotation) {
  SceneObject& spawned = SpawnObject(poolTag);
  // The object is already active when it is moved here.
  spawned.GetTransform().SetPositionAndRotation(position, rotation);
  return spawned;
}

SceneObject& ObjectPooler::SpawnRandomObject(std::string_view groupTag) {
  TryFindGroupTag(groupTag);
  auto& map = GroupTagToHisPoolTagsDictionary();
  auto it = map.find(groupTag);
  if (it == map.end()) ThrowUnknownTag("pool group", groupTag);
  const std::vector<std::string>& tags = it->second;
  if (tags.empty())
    throw std::out_of_range(fmt::format("ObjectPooler on '{}': the pool group '{}' has no member to draw",
                                        GetSceneObject().GetName().View(), groupTag));
  // The upper bound is exclusive: three tags give an index from 0 to 2. Weights play no part in
  // this draw.
  const int32_t index = GetRuntime()->GetRandom().Range(0, static_cast<int32_t>(tags.size()));
  return SpawnObject(tags[static_cast<size_t>(index)]);
}

SceneObject& ObjectPooler::SpawnRandomObject(std::string_view groupTag, const platform::Vector3& position,
                                             const platform::Quaternion& rotation) {
  SceneObject& spawned = SpawnRandomObject(groupTag);
  spawned.GetTransform().SetPositionAndRotation(position, rotation);
  return spawned;
}

SceneObject* ObjectPooler::SpawnWeightedRandomObject(std::string_view groupTag) {
  TryFindGroupTag(groupTag);
  auto& map = PoolGroupsDictionary();
  auto it = map.find(groupTag);
  if (it == map.end()) ThrowUnknownTag("pool group", groupTag);
  const PoolGroup& group = *it->second;
  // The draw walks the members, taking each weight off `r` until one covers the rest. With weights
  // 2 and 3 and a total of 5, r = 4 passes the first member, becomes 2, and the second is chosen.
  int32_t r = GetRuntime()->GetRandom().Range(0, group.totalWeight + 1);
  for (const WeightedPool& member : group.poolsInGroup) {
    if (member.weight >= r) return &SpawnObject(member.pool->poolTag);
    r -= member.weight;
  }
  // Reached when no member covers `r`, for example in a group without members. Unlike the uniform
  // draw, which throws for an empty group, this returns null, and callers must check for it.
  platform::log::Error("Return null with {} weight. Maybe weight are not assigned.", r);
  return nullptr;
}

SceneObject* ObjectPooler::SpawnWeightedRandomObject(std::string_view groupTag, const platform::Vector3& position,
                                                     const platform::Quaternion& rotation) {
  SceneObject* spawned = SpawnWeightedRandomObject(groupTag);
  if (spawned) spawned->GetTransform().SetPositionAndRotation(position, rotation);
  return spawned;
}

// ---- returning ----------------------------------------------------------------------

void ObjectPooler::ReturnObject(SceneObject& toReturn, std::string_view poolTag) {
  TryFindPoolTag(poolTag);
  Pool& pool = FindPool(poolTag);
  const platform::Ref<SceneObject> ref(&toReturn);
  // Returning an object that is already idle does nothing; a second entry would let two spawns
  // hand out the same object. The search is linear in the number of idle objects.
  if (std::find(pool.poolQueue.begin(), pool.poolQueue.end(), ref) != pool.poolQueue.end()) return;
  toReturn.SetActive(false);
  pool.poolQueue.push_back(ref);
}

void ObjectPooler::DelayedReturnObject(SceneObject& toReturn, std::string poolTag, float delay) {
  // Longer than any session; keeps the conversion to milliseconds in range.
  constexpr double kLongestDelay = 1.0e9;
  double seconds = delay;
  // The negated comparison also catches NaN, which `seconds < 0.0` would let through.
  if (!(seconds >= 0.0)) {
    platform::log::Error("ObjectPooler: the return of '{}' to pool '{}' was asked with a delay of {} s; a delay is 0 "
                         "or more seconds, so it returns at once",
                         toReturn.GetName().View(), poolTag, delay);
    seconds = 0.0;
  }
  // The cap is applied before the conversion, so even an infinite delay becomes 1e12 ms, which
  // fits the integer. A delay of 0.25 s becomes 250 ms.
  const auto milliseconds = static_cast<int64_t>(std::llround(std::min(seconds, kLongestDelay) * 1000.0));
  // The object or the pooler may be destroyed before the timer fires, so both are held as a Ref
  // and checked then. If the object is already back in the queue by that time, ReturnObject
  // ignores the call.
  GetRuntime()->Timers().After(
      milliseconds, [object = platform::Ref<SceneObject>(&toReturn), pooler = platform::Ref<ObjectPooler>(this),
                     tag = std::move(poolTag)] {
        SceneObject* o = object.Get();
        ObjectPooler* p = pooler.Get();
        if (o && p) p->ReturnObject(*o, tag);
      });
}

size_t ObjectPooler::IdleCount(std::string_view poolTag) {
  // Destroyed objects stay queued until SpawnObject pops them, so only valid entries are counted,
  // not the queue's size. An unknown tag throws here without a log line.
  const Pool& pool = FindPool(poolTag);
  return static_cast<size_t>(
      std::count_if(pool.poolQueue.begin(), pool.poolQueue.end(), [](const auto& r) { return r.IsValid(); }));
}

void ObjectPooler::VisitFields(platform::FieldVisitor& v) {
  platform::VisitList(v, "pools", pools);
  platform::VisitList(v, "poolGroups", poolGroups);
}

}  // namespace ObjectPooling
