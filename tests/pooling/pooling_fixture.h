#pragma once
// A scene with one ObjectPooler whose pools and groups are made in code, over templates
// made in code (detached objects, as the content library keeps them).

#include "pooling/object_pooler.h"
#include "platform/scene/scene.h"

#include "support/runtime_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace pooling_test {

using ObjectPooling::ObjectPooler;
using ObjectPooling::Pool;
using ObjectPooling::PoolGroup;
using ObjectPooling::WeightedPool;
using platform::SceneObject;

class PoolingTest : public testing_support::RuntimeTest {
 protected:
  /// A template root called `name` (a detached object: it never receives moments).
  SceneObject& Template(const std::string& name) {
    templates_.push_back(std::make_unique<SceneObject>(platform::Name(name)));
    return *templates_.back();
  }

  /// A pool over a new template called `templateName`, registered under that name.
  std::shared_ptr<Pool> MakePool(const std::string& templateName, bool autoReturn = false, float delay = 1.0f) {
    auto pool = std::make_shared<Pool>();
    pool->templateObject = &Template(templateName);
    pool->autoReturn = autoReturn;
    pool->autoReturnDelay = delay;
    pools_.push_back(pool);
    return pool;
  }

  std::shared_ptr<PoolGroup> MakeGroup(const std::string& tag, const std::vector<std::pair<int32_t, std::shared_ptr<Pool>>>& members) {
    auto group = std::make_shared<PoolGroup>();
    group->groupTag = tag;
    for (const auto& [weight, pool] : members) {
      WeightedPool w;
      w.weight = weight;
      w.pool = platform::AssetRef<Pool>(pool);
      group->poolsInGroup.push_back(w);
    }
    groups_.push_back(group);
    return group;
  }

  /// Loads a scene holding a pooler over every pool and group made so far.
  ObjectPooler& LoadPooler(const std::string& scene = "Pooling") {
    Load(scene, [this](platform::Scene& s) {
      SceneObject& o = s.CreateObject("Pooler");
      auto& pooler = o.AddComponent<ObjectPooler>();
      for (const auto& p : pools_) pooler.pools.emplace_back(p);
      for (const auto& g : groups_) pooler.poolGroups.emplace_back(g);
    });
    return ObjectPooler::Instance();
  }

  std::vector<std::unique_ptr<SceneObject>> templates_;
  std::vector<std::shared_ptr<Pool>> pools_;
  std::vector<std::shared_ptr<PoolGroup>> groups_;
};

}  // namespace pooling_test
