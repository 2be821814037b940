#pragma once
// A game of level scenes built in code: one scene per entry of a levels queue, each with the
// hub, the delayed calls and a level manager over the same queue, plus whatever a test adds
// to every level scene. Moves go through the hub as the finish screen makes them.

#include "core/delay_handler.h"
#include "core/observer.h"
#include "level_flow/level_manager.h"
#include "platform/scene/scene.h"

#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace flow_test {

using Templates::Observer;
using Templates::LevelManagement::LevelManager;
using Templates::LevelManagement::LevelsQueue;
using Templates::LevelManagement::PlayableLevel;
using Templates::LevelManagement::ScenesLoadType;

class LevelFlowTest : public testing_support::RuntimeTest {
 protected:
  /// `names` become the queue, in order; `repeatable[i]` false marks a non-repeatable level
  /// (missing entries are repeatable). Every name is registered as a level scene.
  void SetQueue(const std::vector<std::string>& names, const std::vector<bool>& repeatable = {},
                ScenesLoadType type = ScenesLoadType::Linear, bool countBonusLevels = false) {
    queue_ = std::make_shared<LevelsQueue>();
    for (size_t i = 0; i < names.size(); ++i) {
      PlayableLevel level;
      level.sceneName = names[i];
      level.isRepeatable = i < repeatable.size() ? repeatable[i] : true;
      queue_->levels.push_back(level);
      runtime_.Catalog().Set(names[i], [this](platform::Scene& s) { BuildLevel(s); });
    }
    type_ = type;
    countBonusLevels_ = countBonusLevels;
  }

  /// The parts of every level scene; tests add theirs through `extra_`.
  void BuildLevel(platform::Scene& s) {
    services_ = &s.CreateObject("Services");
    services_->AddComponent<Observer>();
    services_->AddComponent<Templates::DelayHandler>();
    LevelManager& m = services_->AddComponent<LevelManager>();
    m.levelsQueue = platform::AssetRef<LevelsQueue>(queue_);
    m.scenesLoadType = type_;
    m.countBonusLevels = countBonusLevels_;
    if (extra_) extra_(s);
  }

  /// Loads the stored current level's scene now (as the preloader would, one frame later)
  /// and runs its first frame.
  void StartStoredLevel() {
    const int32_t index = runtime_.GetSettings().GetInt("CurrentLevelIndex", 0);
    runtime_.LoadSceneNow(queue_->levels.at(static_cast<size_t>(index)).sceneName);
    Frame();
  }

  /// The finish screen's next button: raises the hub's `OnLoadNextScene`; the next frame
  /// loads the chosen level and runs its first frame. Returns its queue index.
  int Next() {
    Hub().OnLoadNextScene.Invoke();
    Frame();
    return ActiveIndex();
  }

  /// Queue index of the active scene's level; -1 when the scene is not in the queue.
  int ActiveIndex() const {
    const std::string& name = runtime_.ActiveScene()->GetName();
    for (size_t i = 0; i < queue_->levels.size(); ++i)
      if (queue_->levels[i].sceneName == name) return static_cast<int>(i);
    return -1;
  }

  Observer& Hub() { return Observer::Instance(); }
  LevelManager& Manager() { return LevelManager::Instance(); }
  int32_t Stored(const char* key, int32_t fallback = -100) { return runtime_.GetSettings().GetInt(key, fallback); }

  std::shared_ptr<LevelsQueue> queue_;
  ScenesLoadType type_ = ScenesLoadType::Linear;
  bool countBonusLevels_ = false;
  std::function<void(platform::Scene&)> extra_;
  platform::SceneObject* services_ = nullptr;
};

}  // namespace flow_test
