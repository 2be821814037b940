/*
 * Picks the level that follows the current one, remembers it in stored settings and loads its
 * scene. The hub's events arrive through the handlers bound in OnEnabled, while Preloader resumes
 * the stored level through LoadLastLevel. Moving on and resuming both ask HasLevels first, bring
 * the stored index into the queue with PlayableCurrentIndex, let LoadableFrom pass over entries
 * whose scene is not in the build list, and end in LoadLevelScene. That order matters, because
 * LoadLevelScene indexes the queue without a check. The linear step sets the stored circle flag
 * when it wraps, and the RandomAfterLinear rule reads it.
 */
#include "level_flow/level_manager.h"

#include "platform/log/log.h"

#include <fmt/format.h>
#include "platform/runtime/runtime.h"

#include <stdexcept>

namespace Templates::LevelManagement {

SHEARBALL_COMPONENT(Templates::LevelManagement::LevelManager)
SHEARBALL_COMPONENT(Templates::LevelManagement::Preloader)

// ---------------------------------------------------------------------------
// [SECTION] Read-only values
// ---------------------------------------------------------------------------

const std::vector<PlayableLevel>& LevelManager::PlayableLevels() const {
  // A static empty list lets the method return a reference even without a queue, so callers see
  // size 0 and need no null test.
  static const std::vector<PlayableLevel> kNone;
  const LevelsQueue* queue = levelsQueue.Get();
  return queue ? queue->levels : kNone;
}

int32_t LevelManager::MaxLevelsCount() const { return static_cast<int32_t>(PlayableLevels().size()); }

int32_t LevelManager::FirstRepeatableLevelIndex() const {
  const std::vector<PlayableLevel>& levels = PlayableLevels();
  // Flags false, false, true, true give 2. With no repeatable entry the result is N, which is not
  // a valid index; WrapIndex turns that case into 0.
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i].isRepeatable) return static_cast<int32_t>(i);
  return MaxLevelsCount();
}

int32_t LevelManager::CurrentLevelIndex() const { return currentLevelIndexPrefs.Value(); }

int32_t LevelManager::CurrentDisplayLevelNumber() const { return currentDisplayLevelNumberPrefs.Value(); }

int32_t LevelManager::WrapIndex() const {
  const int32_t first = FirstRepeatableLevelIndex();
  // For a non-empty queue the result is below N, which keeps N − first at 1 or more for the modulo
  // in GetLevelIndexFromLevelsCount.
  return first < MaxLevelsCount() ? first : 0;
}

int32_t LevelManager::GetNextLevelIndex() const {
  // Compared before adding: a stored index at the 32-bit limit must not overflow.
  const int32_t current = CurrentLevelIndex();
  // An empty queue makes the bound -1, so a stored index of 0 takes the WrapIndex branch and gives
  // 0.
  return current < MaxLevelsCount() - 1 ? current + 1 : WrapIndex();
}

int32_t LevelManager::GetLevelIndexFromLevelsCount(int32_t levelsCount) const {
  const int32_t n = MaxLevelsCount();
  // Without this return an empty queue would reach a modulo by zero below.
  if (n == 0) return 0;
  const int32_t count = levelsCount < 0 ? 0 : levelsCount;
  if (count < n) return count;
  const int32_t first = WrapIndex();
  // With 5 levels and the first repeatable one at 2, the lap is 2, 3, 4: count 5 gives 2, count 7
  // gives 4, and count 8 gives 2 again.
  return first + (count - n) % (n - first);
}

bool LevelManager::NameContains(int32_t levelIndex, const char* part) const {
  const std::vector<PlayableLevel>& levels = PlayableLevels();
  if (levelIndex < 0 || levelIndex >= static_cast<int32_t>(levels.size())) return false;
  return levels[static_cast<size_t>(levelIndex)].sceneName.find(part) != std::string::npos;
}

bool LevelManager::IsBossLevel(int32_t levelIndex) const { return NameContains(levelIndex, BossLevelsNameContainingPart); }

bool LevelManager::IsBonusLevel(int32_t levelIndex) const {
  return NameContains(levelIndex, BonusLevelsNameContainingPart);
}

// ---------------------------------------------------------------------------
// [SECTION] Loading levels
// ---------------------------------------------------------------------------

std::string LevelManager::Describe() const { return Type().name + " on '" + GetSceneObject().GetName().Str() + "'"; }

std::string LevelManager::QueueName() const {
  return levelsQueue.Path().empty() ? std::string("the levels queue") : "the levels queue '" + levelsQueue.Path() + "'";
}

// `whatFails` ends the error sentence, so each caller passes the consequence in its own words. A
// true result promises at least one level, which the methods called after it rely on.
bool LevelManager::HasLevels(const char* whatFails) const {
  if (!levelsQueue) {
    platform::log::Error("{}: the field 'levelsQueue' names no levels queue; {}", Describe(), whatFails);
    return false;
  }
  if (levelsQueue->levels.empty()) {
    platform::log::Error("{}: {} has no levels; {}", Describe(), QueueName(), whatFails);
    return false;
  }
  return true;
}

// Call it after HasLevels has passed: with an empty queue the mapping gives 0, and that would
// overwrite the stored index.
int32_t LevelManager::PlayableCurrentIndex() {
  const int32_t stored = CurrentLevelIndex();
  const int32_t n = MaxLevelsCount();
  if (stored >= 0 && stored < n) return stored;
  // The queue shrank (or the store was edited): go on where the linear order would be.
  const int32_t mapped = GetLevelIndexFromLevelsCount(stored);
  platform::log::Warning(
      "{}: the stored level index {} lies outside the levels queue of {} levels; continuing with level index {}",
      Describe(), stored, n, mapped);
  // Once stored, the mapped index passes the test above, so the next call stays quiet. With 10
  // levels and the first repeatable at 4, a stored 12 becomes 4 + 2 % 6 = 6.
  SetCurrentLevelIndex(mapped);
  return mapped;
}

bool LevelManager::IsLoadable(int32_t levelIndex) const {
  const std::vector<PlayableLevel>& levels = PlayableLevels();
  if (levelIndex < 0 || levelIndex >= static_cast<int32_t>(levels.size())) return false;
  return GetRuntime()->Catalog().Find(levels[static_cast<size_t>(levelIndex)].sceneName) != nullptr;
}

// Indexes the queue unchecked, so the caller must pass an index inside it.
std::string LevelManager::MissingSceneText(int32_t levelIndex) const {
  return fmt::format("{}: levels[{}] of {} names the scene '{}', which is not in the scene build list", Describe(),
                     levelIndex, QueueName(), PlayableLevels()[static_cast<size_t>(levelIndex)].sceneName);
}

int32_t LevelManager::LoadableFrom(int32_t levelIndex) const {
  const int32_t n = MaxLevelsCount();
  for (int32_t k = 0; k < n; ++k) {
    // One full lap from the given index: with 4 levels and a start at 2 the order is 2, 3, 0, 1.
    // The start must not be negative, since the remainder would then be negative too.
    const int32_t i = (levelIndex + k) % n;
    if (IsLoadable(i)) return i;
    platform::log::Error("{}; it is skipped", MissingSceneText(i));
  }
  return -1;
}

void LevelManager::LoadLevelScene(int32_t levelIndex) {
  GetRuntime()->LoadScene(PlayableLevels()[static_cast<size_t>(levelIndex)].sceneName);
}

void LevelManager::LoadLastLevel() {
  if (!HasLevels("no level is loaded")) return;
  // Repaired before the search, because LoadableFrom needs a start inside the queue.
  const int32_t stored = PlayableCurrentIndex();
  const int32_t index = LoadableFrom(stored);
  if (index < 0) {
    platform::log::Error("{}: no level of {} names a scene of the build list; no level is loaded", Describe(),
                         QueueName());
    return;
  }
  if (index != stored) SetCurrentLevelIndex(index);  // never resume at an entry that cannot load
  LoadLevelScene(index);
}

void LevelManager::OnStart() {
  // Only the first scene (the preloader) goes without a hub; anywhere else moving on and
  // restarting would never reach the level sequence.
  if (!observer_ && GetRuntime()->FindAllActive<Preloader>().empty()) {
    platform::log::Error("{}: the scene has no event hub (Templates.Observer), so the level sequence never hears "
                         "that a level ends",
                         Describe());
  }
  // Said now, not first when the level ends, so that a content check finds it.
  if (!HasLevels("the level sequence has nothing to play")) return;
  const int32_t n = MaxLevelsCount();
  // Goes through the whole queue instead of stopping at the first hit, so one run names every
  // entry without a scene.
  for (int32_t i = 0; i < n; ++i)
    if (!IsLoadable(i)) platform::log::Error("{}", MissingSceneText(i));
}

void LevelManager::SetCurrentLevelIndex(int32_t index) { currentLevelIndexPrefs.SetValue(index); }

// ---------------------------------------------------------------------------
// [SECTION] Moving on
// ---------------------------------------------------------------------------

void LevelManager::LoadNextLevel() {
  if (!HasLevels("the active scene is played again")) {
    RestartScene();
    return;
  }
  // The repaired index of the level being left feeds both steps below: whether that level counts
  // in the displayed number, and which level follows it.
  const int32_t current = PlayableCurrentIndex();
  IncreaseDisplayLevelNumber(current);
  const int32_t next = UpdateLevelIndex(current);
  if (next < 0) {
    platform::log::Error("{}: no level of {} names a scene of the build list; the active scene is played again",
                         Describe(), QueueName());
    RestartScene();
    return;
  }
  LoadLevelScene(next);
}

void LevelManager::RestartScene() {
  // A refused reload ends as a log line here instead of an exception passing into the hub that
  // raised the event. Other exception types still pass through.
  try {
    GetRuntime()->ReloadActiveScene();
  } catch (const std::logic_error& e) {
    platform::log::Error("{}: cannot restart: {}", Describe(), e.what());
  }
}

void LevelManager::IncreaseDisplayLevelNumber(int32_t leftIndex) {
  if (!countBonusLevels && IsBonusLevel(leftIndex)) return;
  const int32_t number = currentDisplayLevelNumberPrefs.Value();
  if (number < kMaxStoredLevelNumber) currentDisplayLevelNumberPrefs.SetValue(number + 1);
}

bool LevelManager::IsRandomSceneSelection() const {
  switch (scenesLoadType) {
    case ScenesLoadType::Random: return true;
    // The flag is read before the step is taken, so the step that completes the circle is still
    // linear. With 3 repeatable levels, leaving index 2 leads to 0, and the move after that is
    // random.
    case ScenesLoadType::RandomAfterLinear: return isCircleOfLevelsPassedPrefs.Value();
    case ScenesLoadType::Linear: return false;
  }
  return false;
}

int32_t LevelManager::UpdateLevelIndex(int32_t currentIndex) {
  // The rule only proposes an index. If its scene is missing, LoadableFrom takes the next loadable
  // entry in queue order, without looking at isRepeatable or at the rule again.
  const int32_t chosen = IsRandomSceneSelection() ? RandomNotThisLevel(currentIndex) : UpdateIndexAsLinear(currentIndex);
  // An entry whose scene cannot load is never stored: the next run would start there again.
  const int32_t next = LoadableFrom(chosen);
  if (next < 0) return -1;
  SetCurrentLevelIndex(next);
  platform::log::Info("<color=red> Saved current level index == {} </color>", next);
  return CurrentLevelIndex();
}

int32_t LevelManager::RandomNotThisLevel(int32_t currentIndex) {
  const int32_t n = MaxLevelsCount();
  if (n < 2) return 0;  // a single level: it is the only one to play
  // One of the n − 1 other indices, each as likely: draw below n − 1, skip over the current.
  const int32_t r = GetRuntime()->GetRandom().Range(0, n - 1);
  // With 4 levels and current index 1, the draws 0, 1, 2 become 0, 2, 3. This needs a current
  // index inside the queue, which PlayableCurrentIndex provides.
  return r >= currentIndex ? r + 1 : r;
}

int32_t LevelManager::UpdateIndexAsLinear(int32_t currentIndex) {
  const std::vector<PlayableLevel>& levels = PlayableLevels();
  const int32_t n = MaxLevelsCount();
  int32_t i = currentIndex;
  // The circle flag is read afresh at each test, so the wrapping step itself already skips
  // non-repeatable levels. n + 1 candidates cover every index after the flag is set.
  for (int32_t tries = 0; tries <= n; ++tries) {
    ++i;
    if (i >= n) {
      isCircleOfLevelsPassedPrefs.SetValue(true);
      i = 0;
    }
    // Before the first wrap the very next entry is taken, repeatable or not. With 4 levels of
    // which 2 and 3 are repeatable, leaving 3 sets the flag, passes over 0 and 1, and returns 2.
    if (!isCircleOfLevelsPassedPrefs.Value() || levels[static_cast<size_t>(i)].isRepeatable) return i;
  }
  // Reached when a whole lap found no repeatable level. The plain successor is used instead: with
  // 3 levels, 1 leads to 2 and 2 leads to 0.
  const int32_t next = currentIndex + 1 < n ? currentIndex + 1 : 0;
  platform::log::Warning(
      "{}: no level of {} is repeatable, yet the first circle is passed; every level counts as repeatable, level "
      "index {} is next",
      Describe(), QueueName(), next);
  return next;
}

// ---------------------------------------------------------------------------
// [SECTION] Wiring
// ---------------------------------------------------------------------------

void LevelManager::OnEnabled() {
  if (!Observer::Exists()) return;  // the preloader's scene needs no hub
  Observer& hub = Observer::Instance();
  // Kept so that OnDisabled unbinds from this same hub, and so that OnStart can tell whether the
  // scene has one.
  observer_ = &hub;
  hub.OnLoadNextScene.Add(platform::Delegate<>::Bind<&LevelManager::LoadNextLevel>(this));
  hub.OnRestartScene.Add(platform::Delegate<>::Bind<&LevelManager::RestartScene>(this));
}

void LevelManager::OnDisabled() {
  if (Observer* hub = observer_.Get()) {
    // These delegates are built from the same methods and object as in OnEnabled; a handler added
    // there needs its counterpart here.
    hub->OnLoadNextScene.Remove(platform::Delegate<>::Bind<&LevelManager::LoadNextLevel>(this));
    hub->OnRestartScene.Remove(platform::Delegate<>::Bind<&LevelManager::RestartScene>(this));
  }
  observer_.Reset();
}

void LevelManager::VisitFields(platform::FieldVisitor& v) {
  // The range ends at the last enumerator, so a new value after RandomAfterLinear must move this
  // bound as well as extend EnumNamesOf.
  v.Field("scenesLoadType", scenesLoadType, platform::Range{ScenesLoadType::Linear, ScenesLoadType::RandomAfterLinear});
  v.Field("levelsQueue", levelsQueue);
  v.Field("countBonusLevels", countBonusLevels);
}

void Preloader::OnStart() {
  LevelManager* manager = levelManager.Get();
  (manager ? *manager : LevelManager::Instance()).LoadLastLevel();
}

void Preloader::VisitFields(platform::FieldVisitor& v) { v.Field("levelManager", levelManager); }

}  // namespace Templates::LevelManagement
