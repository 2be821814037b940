#include "app/stored_progress.h"

#include "level_flow/level_manager.h"
#include "platform/settings/settings.h"

#include <fmt/format.h>

#include <ostream>

namespace shearball {

namespace lm = Templates::LevelManagement;

namespace {
// The level bars' blocks of marks.
constexpr int32_t kMarksPerBlock = 5;

// The number a first run through the queue shows for the level at `index`: leaving a
// bonus level counts only with `countBonusLevels`.
int32_t FirstRunDisplayNumber(const lm::LevelManager& levels, int32_t index) {
  int32_t number = 1;
  for (int32_t j = 0; j < index; ++j) number += levels.countBonusLevels || !levels.IsBonusLevel(j);
  return number;
}
}  // namespace

bool PlaysOnItsOwn(const Options& options) { return options.hair.has_value() || (options.scene && !options.levels); }

void PrintStoredProgress(platform::Runtime& runtime, std::ostream& out) {
  const platform::Settings& settings = runtime.GetSettings();
  const std::string where = settings.FilePath().empty() ? std::string("memory") : settings.FilePath().string();
  if (!lm::LevelManager::Exists()) return;
  const lm::LevelManager& levels = lm::LevelManager::Instance();
  const int32_t index = levels.CurrentLevelIndex();
  const std::string scene = index >= 0 && index < levels.MaxLevelsCount()
                                ? " (" + levels.PlayableLevels()[static_cast<size_t>(index)].sceneName + ")"
                                : std::string();
  if (settings.Entries().empty()) {
    out << fmt::format("No stored progress in {} yet: starting at level 1{}.\n", where, scene);
  } else {
    out << fmt::format("Continuing from the stored progress: level {}{}, stored in {} (--data-dir DIR plays from "
                       "another folder).\n",
                       levels.CurrentDisplayLevelNumber(), scene, where);
  }
}

void PlaceSceneInItsQueue(platform::Runtime& runtime, std::ostream& out) {
  platform::Scene* scene = runtime.ActiveScene();
  if (!scene || !lm::LevelManager::Exists()) return;
  const lm::LevelManager& levels = lm::LevelManager::Instance();
  const auto& queue = levels.PlayableLevels();
  int32_t index = -1;
  for (size_t i = 0; i < queue.size() && index < 0; ++i)
    if (queue[i].sceneName == scene->GetName()) index = static_cast<int32_t>(i);
  if (index < 0) {
    out << fmt::format("Scene '{}' is not in its levels queue: it is played as level 1.\n", scene->GetName());
    return;
  }
  const int32_t number = FirstRunDisplayNumber(levels, index);
  out << fmt::format("Scene '{}' is level {} of the levels queue: played as level {}, progress kept in memory only.\n",
                     scene->GetName(), index + 1, number);
  if (index == 0) return;  // what a fresh store says already
  // The level sequence's and the level bars' stored keys, as a first run leaves them when
  // this level starts (the bars turn their block over every five levels).
  platform::Settings& s = runtime.GetSettings();
  const int32_t block = index / kMarksPerBlock;
  s.SetInt("CurrentLevelIndex", index);
  s.SetInt("CurrentDisplayLevelNumber", number);
  s.SetInt("UpdateBarProgress", 1 + index % kMarksPerBlock);
  s.SetInt("PassedLevelsCount", 1 + block * kMarksPerBlock);
  s.SetInt("FirstDisplayLevelNumber", FirstRunDisplayNumber(levels, block * kMarksPerBlock));
  const std::string name = scene->GetName();
  runtime.LoadSceneNow(name);
}

}  // namespace shearball
