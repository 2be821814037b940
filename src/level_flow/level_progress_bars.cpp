/*
 * Fills the match screen's two level bars from stored settings and ties them to the hub's events.
 * The number bar reads the displayed level number once, when it is created. The block bar does its
 * work in OnStart: it first turns over a finished block in the stored values, then draws the marks
 * and sets the line, both of which read those values. After that, the start of the match pushes
 * the line a little further, and moving to the next scene advances the stored position for the
 * next bar to pick up. LevelManager supplies the displayed number and tells which level each mark
 * stands for.
 */
#include "level_flow/level_progress_bars.h"

#include "core/observer.h"
#include "level_flow/level_manager.h"
#include "platform/log/log.h"

#include <string>

namespace Templates::LevelManagement {

SHEARBALL_COMPONENT(Templates::LevelManagement::LevelProgressBar)
SHEARBALL_COMPONENT(Templates::LevelManagement::GlobalLevelProgressBar)

namespace {
// Both bars leave the screen with the match.
void HideOnResult(platform::Component& bar) {
  // One delegate serves both events, so either result deactivates the bar's whole scene object.
  // Nothing here activates it again.
  Observer& hub = Observer::Instance();
  platform::SceneObject* object = &bar.GetSceneObject();
  auto hide = platform::Delegate<>::Bind(&bar, [object] { object->SetActive(false); });
  hub.OnLoseLevel.Add(hide);
  hub.OnWinLevel.Add(hide);
}
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Level number bar
// ---------------------------------------------------------------------------

void LevelProgressBar::InitializeProgress(float minValue, float maxValue, float currentValue) {
  initialData = ProgressBars::InitialData<LevelProgressBar>(minValue, maxValue, currentValue);
  Initialize(initialData);
}

void LevelProgressBar::UpdateProgress(float currentValue) {
  updateData = ProgressBars::UpdateData<LevelProgressBar>(currentValue);
  UpdateCurrentProgress(updateData);
}

void LevelProgressBar::OnCreated() {
  if (platform::ui::Text* label = levelNumber.Get()) {
    // Copied once, so a number stored later does not change this label.
    label->text = std::to_string(LevelManager::Instance().CurrentDisplayLevelNumber());
  } else {
    platform::log::Error("{}: the field 'levelNumber' names no text; the level number is not shown", Describe());
  }
  HideOnResult(*this);
}

void LevelProgressBar::VisitFields(platform::FieldVisitor& v) {
  SceneLineProgressBar::VisitFields(v);
  v.Field("levelNumber", levelNumber);
}

// ---------------------------------------------------------------------------
// [SECTION] Level block bar
// ---------------------------------------------------------------------------

void GlobalLevelProgressBar::GlobalLevelProgressBarBlock::SwitchDisplayType(BlockDisplayType displayType) {
  // Each part is switched by its own comparison, so turning one on turns the others off. A part
  // that is not set is passed over without a message: a boss mark without bossImage shows nothing.
  if (platform::ui::Text* t = levelText.Get()) t->GetSceneObject().SetActive(displayType == BlockDisplayType::DisplayLevel);
  if (platform::ui::Image* i = bossImage.Get()) i->GetSceneObject().SetActive(displayType == BlockDisplayType::DisplayBoss);
  if (platform::ui::Image* i = bonusImage.Get())
    i->GetSceneObject().SetActive(displayType == BlockDisplayType::DisplayBonus);
}

void GlobalLevelProgressBar::GlobalLevelProgressBarBlock::VisitFields(platform::FieldVisitor& v) {
  v.Field("levelText", levelText);
  v.Field("bossImage", bossImage);
  v.Field("bonusImage", bonusImage);
}

platform::Range<int32_t> GlobalLevelProgressBar::StoredCountRange() {
  return platform::Range{1, LevelManager::kMaxStoredLevelNumber};
}

void GlobalLevelProgressBar::IncreaseGlobalProgress() {
  const int32_t position = updateBarProgress.Value();
  // Position 5 becomes 6 here and is left that way; the turn-over waits for the next bar's
  // OnStart.
  if (position < LevelManager::kMaxStoredLevelNumber) updateBarProgress.SetValue(position + 1);
}

float GlobalLevelProgressBar::TableValue(const std::vector<float>& table, const char* field, int32_t position) const {
  const int32_t size = static_cast<int32_t>(table.size());
  if (position >= 0 && position < size) return table[static_cast<size_t>(position)];
  if (size == 0) {
    platform::log::Error("{}: the field '{}' is empty; the line shows 0", Describe(), field);
    return 0.0f;
  }
  // In a table of 6 entries, position 7 shows entry 5 and position -1 shows entry 0.
  const int32_t nearest = position < 0 ? 0 : size - 1;
  platform::log::Error("{}: the field '{}' has no entry {} (it has {}); entry {} is shown", Describe(), field, position,
                       size, nearest);
  return table[static_cast<size_t>(nearest)];
}

void GlobalLevelProgressBar::ShowMarks() {
  LevelManager& levels = LevelManager::Instance();
  int32_t number = firstBlockLevelNumber.Value();
  // With a stored 6, five levels come before the block, so marks 0 to 4 ask for the levels after
  // 5, 6, 7, 8 and 9 played ones.
  const int32_t passed = passedLevelsCount.Value();
  for (size_t i = 0; i < progressBlocks.size(); ++i) {
    GlobalLevelProgressBarBlock& mark = progressBlocks[i];
    // `passed` counts from 1, so mark 0 stands for the level after passed − 1 levels: the
    // level whose number it would show.
    const int32_t levelIndex = levels.GetLevelIndexFromLevelsCount(passed - 1 + static_cast<int32_t>(i));
    // Boss is tested first, so a scene name containing both parts gets the boss icon. With an
    // empty queue both tests are false and every mark takes the number branch.
    if (levels.IsBossLevel(levelIndex)) {
      mark.SwitchDisplayType(BlockDisplayType::DisplayBoss);
    } else if (levels.IsBonusLevel(levelIndex)) {
      mark.SwitchDisplayType(BlockDisplayType::DisplayBonus);
      // Cancels the increment at the end of the loop. Starting at 6, the marks level, bonus,
      // level, boss, level show 6, icon, 7, icon, 9: the boss uses up 8.
      --number;
    } else {
      mark.SwitchDisplayType(BlockDisplayType::DisplayLevel);
      if (platform::ui::Text* label = mark.levelText.Get()) {
        label->text = std::to_string(number);
      } else {
        platform::log::Error("{}: progressBlocks[{}] names no levelText; its number is not shown", Describe(), i);
      }
    }
    ++number;
  }
}

void GlobalLevelProgressBar::OnStart() {
  // Turn-over: the position passed the block's last mark (one step per level, so at most 6).
  // A larger stored value turns over as many blocks at once: one write per key, whatever it is.
  if (const int32_t position = updateBarProgress.Value(); position > kMarksPerBlock) {
    // Subtracting 1 first keeps position 5 in its block: 6 and 10 give one block, 11 gives two.
    const int32_t blocks = (position - 1) / kMarksPerBlock;
    const int32_t passed = passedLevelsCount.Value();
    const int32_t room = LevelManager::kMaxStoredLevelNumber - passed;
    // The result lies in 1..5: 6 becomes 1 and 10 becomes 5.
    updateBarProgress.SetValue(position - blocks * kMarksPerBlock);
    // The sum is used when it stays within the cap, otherwise the cap itself. From the default 1,
    // one finished block gives 6.
    passedLevelsCount.SetValue(blocks <= room / kMarksPerBlock ? passed + blocks * kMarksPerBlock
                                                               : LevelManager::kMaxStoredLevelNumber);
    // In the usual turn-over from 6 to 1 the current level is the new block's first mark, so its
    // displayed number is the one to store.
    firstBlockLevelNumber.SetValue(LevelManager::Instance().CurrentDisplayLevelNumber());
  }
  ShowMarks();
  InitializeProgress(updateBarProgress.Value());

  Observer& hub = Observer::Instance();
  // The position is read when the match starts, not when the handler is bound.
  hub.OnStartGame.Add(platform::Delegate<>::Bind(this, [this] { SetHalfProgress(updateBarProgress.Value()); }));
  HideOnResult(*this);
  // LevelManager moves on at the same event. The two handlers use different stored keys, so it
  // does not matter which runs first.
  hub.OnLoadNextScene.Add(platform::Delegate<>::Bind<&GlobalLevelProgressBar::IncreaseGlobalProgress>(this));
}

void GlobalLevelProgressBar::InitializeProgress(int32_t globalProgress) {
  // The tables hold fill fractions, hence the fixed limits 0 and 1. With the default tables,
  // position 2 starts at 0.355 and SetHalfProgress later moves it to 0.4.
  initialData = ProgressBars::InitialData<GlobalLevelProgressBar>(
      0.0f, 1.0f, TableValue(progressToInitValue, "progressToInitValue", globalProgress));
  Initialize(initialData);
}

void GlobalLevelProgressBar::SetHalfProgress(int32_t globalProgress) {
  updateData = ProgressBars::UpdateData<GlobalLevelProgressBar>(
      TableValue(progressToHalfValue, "progressToHalfValue", globalProgress));
  // Goes through the bar class's shared UpdateProgress, whereas LevelProgressBar calls
  // UpdateCurrentProgress on itself.
  SceneLineProgressBar<GlobalLevelProgressBar>::UpdateProgress().Invoke(updateData);
}

void GlobalLevelProgressBar::VisitFields(platform::FieldVisitor& v) {
  SceneLineProgressBar::VisitFields(v);
  platform::VisitList(v, "progressBlocks", progressBlocks);
  // The range matches the limits 0 and 1 that InitializeProgress gives the line.
  platform::VisitList(v, "progressToInitValue", progressToInitValue, platform::Range{0.0f, 1.0f});
  platform::VisitList(v, "progressToHalfValue", progressToHalfValue, platform::Range{0.0f, 1.0f});
}

}  // namespace Templates::LevelManagement
