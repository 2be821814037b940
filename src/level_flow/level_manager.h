#pragma once
/// The level sequence: which level scene the player plays, kept across launches, and the
/// level number shown to the player.
///
/// State lives only in stored settings, read on every access: "CurrentLevelIndex" (index into
/// the queue, default 0), "CurrentDisplayLevelNumber" (default 1), "IsLevelCirclePassed"
/// (default false; true once the linear step has wrapped from the last level to the first).
///
/// Moving on (`OnLoadNextScene`): the display number grows by one unless the level being left
/// is a bonus level and `countBonusLevels` is false; the next index is chosen by
/// `scenesLoadType`, stored, and logged as "<color=red> Saved current level index == N </color>";
/// that level's scene is loaded (next frame). Restarting (`OnRestartScene`) reloads the active
/// scene and changes nothing stored.
///
/// Limits, where the queue breaks the rules the sequence needs (none of them fails or loops):
///  - No queue or an empty one: reported as an error before the first frame; `LoadLastLevel`
///    loads nothing, moving on reloads the active scene; both log an error naming the field
///    or asset. Nothing stored changes.
///  - A random rule with a single level: that level is played again.
///  - A stored index outside the queue (the queue shrank): it is mapped into the queue as
///    the linear order would have gone on (`GetLevelIndexFromLevelsCount(index)`; a negative
///    index becomes 0), stored, and logged as a warning before it is used.
///  - No repeatable level once the circle is passed: every level counts as repeatable, so the
///    queue is played again from its start (logged as a warning at each such step).
///    `GetNextLevelIndex` and `GetLevelIndexFromLevelsCount` wrap to index 0 the same way.
///  - A scene name that is not in the build list: every level scene's manager reports each
///    such entry as an error before its first frame (so `shearball-author check` does too).
///    Moving on or resuming skips such entries (an error each), in queue order, to the next
///    level whose scene exists, and only that index is stored; when no entry names a scene
///    of the build list, nothing is stored and no scene is loaded.
///  - Boss and bonus tests of an index outside the queue read false.
///  - A `scenesLoadType` outside the enumeration is refused when the scene loads.
///  - A stored display number outside 1..`kMaxStoredLevelNumber` (or another type of value
///    under any of the three keys) reads as the nearest number inside (or the default),
///    with one warning; the display number stops growing at the top.

#include "core/observer.h"
#include "core/prefs_property.h"
#include "core/singleton.h"
#include "level_flow/levels_queue.h"
#include "platform/serialization/data_asset.h"

#include <cstdint>
#include <vector>

namespace Templates::LevelManagement {

/// How the next level is chosen (stored as a 32-bit integer).
enum class ScenesLoadType : int32_t {
  Linear = 0,             ///< the next in queue order; after the first circle, the next repeatable one
  Random = 1,             ///< any level but the current one, from the first move on
  RandomAfterLinear = 2,  ///< linear until the first circle is complete, then random
};

/// Names files may use for the values.
inline std::span<const platform::EnumName> EnumNamesOf(ScenesLoadType) {
  using E = ScenesLoadType;
  static constexpr platform::EnumName kNames[] = {
      {"Linear", E::Linear}, {"Random", E::Random}, {"RandomAfterLinear", E::RandomAfterLinear}};
  return kNames;
}

class LevelManager : public Singleton<LevelManager> {
 public:
  static constexpr const char* BossLevelsNameContainingPart = "Boss";
  static constexpr const char* BonusLevelsNameContainingPart = "Bonus";
  /// Stored level numbers and counts are read within 1..this (a level a second for thirty
  /// years), so the steps that add to them never overflow; they stop growing there.
  static constexpr int32_t kMaxStoredLevelNumber = 1'000'000'000;

  // Editor-set.
  ScenesLoadType scenesLoadType = ScenesLoadType::Linear;
  platform::AssetRef<LevelsQueue> levelsQueue;
  /// True: leaving a bonus level counts in the displayed level number too.
  bool countBonusLevels = false;

  /// The queue's levels (empty when no queue is set).
  const std::vector<PlayableLevel>& PlayableLevels() const;
  /// N, the number of levels.
  int32_t MaxLevelsCount() const;
  /// The number of non-repeatable levels at the head of the queue: the index of the first
  /// repeatable level, or N when none is.
  int32_t FirstRepeatableLevelIndex() const;
  /// The stored index, as stored (see the limits for what using it does when it is outside).
  int32_t CurrentLevelIndex() const;
  int32_t CurrentDisplayLevelNumber() const;

  /// Loads the scene of the current level (next frame), replacing the loaded scenes.
  /// Stores nothing (except the repair of an index outside the queue).
  void LoadLastLevel();
  /// Stores `index` as the current level index, unchecked.
  void SetCurrentLevelIndex(int32_t index);
  /// A prediction that stores nothing and ignores the rule: the current index + 1 below N,
  /// else `FirstRepeatableLevelIndex` (0 when no level is repeatable).
  int32_t GetNextLevelIndex() const;
  /// The queue index of the level played after `levelsCount` levels in linear order:
  /// `levelsCount` below N, else F + ((levelsCount − N) mod (N − F)) with F the first
  /// repeatable index (0 when none is). A negative count counts as 0; an empty queue gives 0.
  int32_t GetLevelIndexFromLevelsCount(int32_t levelsCount) const;
  /// The level's scene name contains "Boss" (case-sensitive); false outside the queue.
  bool IsBossLevel(int32_t levelIndex) const;
  /// The level's scene name contains "Bonus" (case-sensitive); false outside the queue.
  bool IsBonusLevel(int32_t levelIndex) const;

  /// Wires `OnLoadNextScene` and `OnRestartScene` of the scene's hub (when it has one: the
  /// preloader's scene need not); unwires them when disabled.
  void OnEnabled() override;
  void OnDisabled() override;
  /// Reports a missing or empty queue and every entry whose scene is not in the build list.
  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void LoadNextLevel();
  void RestartScene();
  void IncreaseDisplayLevelNumber(int32_t leftIndex);
  int32_t UpdateLevelIndex(int32_t currentIndex);
  bool IsRandomSceneSelection() const;
  int32_t RandomNotThisLevel(int32_t currentIndex);
  int32_t UpdateIndexAsLinear(int32_t currentIndex);

  /// False (with an error line naming what is missing) when there is no level to play.
  bool HasLevels(const char* whatFails) const;
  /// The stored index, mapped into the queue and stored again when it lies outside.
  int32_t PlayableCurrentIndex();
  /// The index the linear order wraps to: F, or 0 when no level is repeatable.
  int32_t WrapIndex() const;
  bool NameContains(int32_t levelIndex, const char* part) const;
  void LoadLevelScene(int32_t levelIndex);
  /// The scene of `levels[levelIndex]` is in the build list.
  bool IsLoadable(int32_t levelIndex) const;
  /// `levelIndex` when its scene can be loaded, else the next such index in queue order
  /// (each skipped entry logged as an error); -1 when no entry can be.
  int32_t LoadableFrom(int32_t levelIndex) const;
  std::string MissingSceneText(int32_t levelIndex) const;
  std::string Describe() const;
  /// "the levels queue 'path'" (or without a path for a queue made in code), for messages.
  std::string QueueName() const;

  PrefsProperty<int32_t> currentLevelIndexPrefs{"CurrentLevelIndex", 0};
  PrefsProperty<int32_t> currentDisplayLevelNumberPrefs{"CurrentDisplayLevelNumber", 1,
                                                        platform::Range{1, kMaxStoredLevelNumber}};
  PrefsProperty<bool> isCircleOfLevelsPassedPrefs{"IsLevelCirclePassed", false};
  platform::Ref<Observer> observer_;
};

/// The first scene's component: before its first frame it asks `levelManager` (editor-set;
/// when empty, the scene's `LevelManager` singleton) to load the stored current level.
class Preloader : public platform::Component {
 public:
  platform::Ref<LevelManager> levelManager;

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace Templates::LevelManagement
