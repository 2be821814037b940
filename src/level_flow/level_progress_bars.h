#pragma once
/// The two bars of the match screen that place the player in the level sequence. Both are
/// scene line bars of their own class and hide themselves when the level is won or lost.
///
/// `LevelProgressBar` shows the displayed level number in its label; its line is only
/// driven by whoever calls `InitializeProgress` / `UpdateProgress` (nothing in the game does).
///
/// `GlobalLevelProgressBar` shows the levels in blocks of five marks: each mark carries its
/// level's number, or a boss or bonus icon instead, and the line reaches the current level's
/// mark, moving a little further towards the next one once the match starts. Stored keys:
/// "UpdateBarProgress" (position of the current level in its block, 1..5 after the
/// turn-over; default 1), "PassedLevelsCount" (levels before the block's first mark + 1;
/// default 1), "FirstDisplayLevelNumber" (displayed number of the block's first mark;
/// default 1). `OnLoadNextScene` moves the position by one; the next level's bar turns the
/// block over when the position has passed 5 (a larger stored position turns over as many
/// blocks at once). The three are read within 1..`LevelManager::kMaxStoredLevelNumber` and stop
/// growing at the top.
///
/// Mark i stands for the level played after `PassedLevelsCount` − 1 + i levels in linear
/// order (`LevelManager::GetLevelIndexFromLevelsCount`), so each icon is the one of the
/// level whose number the mark would show. A boss mark uses up a level number without
/// showing it; a bonus mark uses up none.

#include "core/prefs_property.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress_bars/scene_line_progress_bar.h"

#include <vector>

namespace Templates::LevelManagement {

class LevelProgressBar : public ProgressBars::SceneLineProgressBar<LevelProgressBar> {
 public:
  /// Editor-set: shows the displayed level number.
  platform::Ref<platform::ui::Text> levelNumber;

  /// The data of the last `InitializeProgress` / `UpdateProgress`.
  ProgressBars::InitialData<LevelProgressBar> initialData;
  ProgressBars::UpdateData<LevelProgressBar> updateData;

  /// Stores the three values in `initialData` and initializes the bar with them.
  void InitializeProgress(float minValue, float maxValue, float currentValue);
  /// Stores the value in `updateData` and hands it to the bar.
  void UpdateProgress(float currentValue);

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;
};

class GlobalLevelProgressBar : public ProgressBars::SceneLineProgressBar<GlobalLevelProgressBar> {
 public:
  enum class BlockDisplayType : int32_t { DisplayLevel = 0, DisplayBoss = 1, DisplayBonus = 2 };

  /// One mark: its number label and its two icons (each an object of its own to show or hide).
  struct GlobalLevelProgressBarBlock {
    platform::Ref<platform::ui::Text> levelText;
    platform::Ref<platform::ui::Image> bossImage;
    platform::Ref<platform::ui::Image> bonusImage;

    /// Shows exactly the label (`DisplayLevel`), the boss icon or the bonus icon.
    void SwitchDisplayType(BlockDisplayType displayType);
    void VisitFields(platform::FieldVisitor& v);
  };

  static constexpr int32_t kMarksPerBlock = 5;

  // Editor-set.
  std::vector<GlobalLevelProgressBarBlock> progressBlocks;
  /// Line fill at the start of the level, by position (1..5; entry 0 is never used).
  std::vector<float> progressToInitValue{0.0f, 0.14f, 0.355f, 0.57f, 0.785f, 1.0f};
  /// Line fill once the match has started, by position.
  std::vector<float> progressToHalfValue{0.0f, 0.185f, 0.4f, 0.61f, 0.825f, 1.0f};

  /// The data of the last initialization; the last half-step update (one per thread, shared
  /// by every block bar).
  ProgressBars::InitialData<GlobalLevelProgressBar> initialData;
  static inline thread_local ProgressBars::UpdateData<GlobalLevelProgressBar> updateData;

  /// Adds 1 to the stored position (wired to `OnLoadNextScene`).
  void IncreaseGlobalProgress();

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void InitializeProgress(int32_t globalProgress);
  void SetHalfProgress(int32_t globalProgress);
  /// `table[position]`; a position outside the table is logged and the nearest entry used.
  float TableValue(const std::vector<float>& table, const char* field, int32_t position) const;
  void ShowMarks();

  // Read within 1..LevelManager::kMaxStoredLevelNumber (stored settings are outside input).
  PrefsProperty<int32_t> updateBarProgress{"UpdateBarProgress", 1, StoredCountRange()};
  PrefsProperty<int32_t> passedLevelsCount{"PassedLevelsCount", 1, StoredCountRange()};
  PrefsProperty<int32_t> firstBlockLevelNumber{"FirstDisplayLevelNumber", 1, StoredCountRange()};
  static platform::Range<int32_t> StoredCountRange();
};

}  // namespace Templates::LevelManagement
