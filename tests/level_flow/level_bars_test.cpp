// The level bars: the level number, the block of five marks with their numbers and icons,
// the block line's fill at the level start and at the tap, the turn-over after five levels,
// and both bars leaving the screen with the match.

#include "level_flow_fixture.h"

#include "level_flow/level_progress_bars.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <gmock/gmock.h>

#include <limits>

namespace flow_test {
namespace {

using Templates::LevelManagement::GlobalLevelProgressBar;
using Templates::LevelManagement::LevelProgressBar;
using testing::ElementsAre;
using testing::ElementsAreArray;

class LevelBars : public LevelFlowTest {
 protected:
  LevelBars() {
    extra_ = [this](platform::Scene& s) { BuildBars(s); };
  }

  void BuildBars(platform::Scene& s) {
    using namespace platform::ui;
    platform::SceneObject& levelBar = s.CreateObject("Level bar");
    level_ = &levelBar.AddComponent<LevelProgressBar>();
    level_->progressBarImage = &levelBar.AddComponent<Image>();
    level_->levelNumber = &s.CreateObject("Number", &levelBar.GetTransform()).AddComponent<Text>();

    platform::SceneObject& blockBar = s.CreateObject("Block bar");
    line_ = &blockBar.AddComponent<Image>();
    block_ = &blockBar.AddComponent<GlobalLevelProgressBar>();
    block_->progressBarImage = line_;
    for (int i = 0; i < 5; ++i) {
      platform::SceneObject& mark = s.CreateObject("Mark " + std::to_string(i), &blockBar.GetTransform());
      GlobalLevelProgressBar::GlobalLevelProgressBarBlock b;
      b.levelText = &s.CreateObject("Number", &mark.GetTransform()).AddComponent<Text>();
      b.bossImage = &s.CreateObject("Boss", &mark.GetTransform()).AddComponent<Image>();
      b.bonusImage = &s.CreateObject("Bonus", &mark.GetTransform()).AddComponent<Image>();
      block_->progressBlocks.push_back(b);
    }
  }

  /// What each mark shows: its number, "boss" or "bonus" (and nothing else of the three).
  std::vector<std::string> Marks() const {
    std::vector<std::string> out;
    for (const auto& b : block_->progressBlocks) {
      const bool number = b.levelText->GetSceneObject().ActiveSelf();
      const bool boss = b.bossImage->GetSceneObject().ActiveSelf();
      const bool bonus = b.bonusImage->GetSceneObject().ActiveSelf();
      EXPECT_EQ(number + boss + bonus, 1) << "exactly one of the three is shown";
      out.push_back(number ? b.levelText->text : boss ? "boss" : "bonus");
    }
    return out;
  }
  float Fill() const { return line_->FillAmount(); }

  LevelProgressBar* level_ = nullptr;
  GlobalLevelProgressBar* block_ = nullptr;
  platform::ui::Image* line_ = nullptr;
};

std::vector<std::string> Names(int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back("Level " + std::to_string(i));
  return out;
}

TEST_F(LevelBars, AFreshInstallShowsLevelOneMarksOneToFiveAndTheFirstFill) {
  SetQueue(Names(10));
  StartStoredLevel();
  EXPECT_EQ(level_->levelNumber->text, "1");
  EXPECT_THAT(Marks(), ElementsAre("1", "2", "3", "4", "5"));
  EXPECT_FLOAT_EQ(Fill(), 0.14f);
  EXPECT_FLOAT_EQ(block_->MinValue(), 0.0f);
  EXPECT_FLOAT_EQ(block_->MaxValue(), 1.0f);
  EXPECT_TRUE(log_.Contains("Initialized Templates.LevelManagement.GlobalLevelProgressBar with Values (click for full "
                            "details)\n MinValue = 0, MaxValue = 1, CurrentValue = 0.14.\n Is this progress "
                            "decreasing?=False.\n Visual behaviour == SameAsActual\n Fill direction == Original"));
  Hub().OnStartGame.Invoke();
  EXPECT_FLOAT_EQ(Fill(), 0.185f);
  EXPECT_FLOAT_EQ(GlobalLevelProgressBar::updateData.CurrentValue, 0.185f);
}

TEST_F(LevelBars, TheWorkedRunAndTheTurnOverAfterFiveLevels) {
  struct Step {
    const char* label;
    std::vector<std::string> marks;
    float atStart, atTap;
    int position, passed, first;  // stored after the level's start
  };
  const Step steps[] = {
      {"1", {"1", "2", "3", "4", "5"}, 0.14f, 0.185f, 1, 1, 1},
      {"2", {"1", "2", "3", "4", "5"}, 0.355f, 0.4f, 2, 1, 1},
      {"3", {"1", "2", "3", "4", "5"}, 0.57f, 0.61f, 3, 1, 1},
      {"4", {"1", "2", "3", "4", "5"}, 0.785f, 0.825f, 4, 1, 1},
      {"5", {"1", "2", "3", "4", "5"}, 1.0f, 1.0f, 5, 1, 1},
      {"6", {"6", "7", "8", "9", "10"}, 0.14f, 0.185f, 1, 6, 6},
      {"7", {"6", "7", "8", "9", "10"}, 0.355f, 0.4f, 2, 6, 6},
  };
  SetQueue(Names(12));
  StartStoredLevel();
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("level ") + s.label);
    EXPECT_EQ(level_->levelNumber->text, s.label);
    EXPECT_THAT(Marks(), ElementsAreArray(s.marks));
    EXPECT_FLOAT_EQ(Fill(), s.atStart);
    EXPECT_EQ(Stored("UpdateBarProgress", 1), s.position);
    EXPECT_EQ(Stored("PassedLevelsCount", 1), s.passed);
    EXPECT_EQ(Stored("FirstDisplayLevelNumber", 1), s.first);
    Hub().OnStartGame.Invoke();
    EXPECT_FLOAT_EQ(Fill(), s.atTap);
    Next();
  }
}

TEST_F(LevelBars, RestartKeepsThePositionAndMovingOnAdvancesItByOne) {
  SetQueue(Names(10));
  StartStoredLevel();
  Next();
  EXPECT_EQ(Stored("UpdateBarProgress"), 2);
  Hub().OnRestartScene.Invoke();
  Frame();
  EXPECT_EQ(Stored("UpdateBarProgress"), 2);
  EXPECT_FLOAT_EQ(Fill(), 0.355f);
  EXPECT_EQ(level_->levelNumber->text, "2");
}

TEST_F(LevelBars, BossAndBonusMarks) {
  struct Case {
    std::vector<std::string> queue;
    std::vector<std::string> marks;
  };
  const Case cases[] = {
      // A bonus mark uses up no number: the marks after it go on from the number before it.
      {{"L1", "L2", "Bonus 3", "L4", "L5", "L6"}, {"1", "2", "bonus", "3", "4"}},
      // A boss mark uses up its number without showing it.
      {{"L1", "Boss 2", "L3", "L4", "L5", "L6"}, {"1", "boss", "3", "4", "5"}},
      {{"Boss first", "L2", "L3", "L4", "Bonus last", "L6"}, {"boss", "2", "3", "4", "bonus"}},
  };
  for (const Case& c : cases) {
    SetQueue(c.queue);
    StartStoredLevel();
    EXPECT_THAT(Marks(), ElementsAreArray(c.marks)) << testing::PrintToString(c.queue);
  }
}

TEST_F(LevelBars, ABossIconStandsOnTheBossLevelsOwnMark) {
  // Regression: a look-up one level late would put the icon of level 3 on mark 2 and show
  // the boss level itself as a plain number.
  SetQueue({"Level 1", "Level 2", "Level 3 Boss", "Level 4", "Level 5", "Level 6", "Level 7 Boss", "Level 8",
            "Level 9", "Level 10", "Level 11"});
  StartStoredLevel();
  EXPECT_THAT(Marks(), ElementsAre("1", "2", "boss", "4", "5"));
  for (int i = 0; i < 5; ++i) Next();
  EXPECT_EQ(level_->levelNumber->text, "6");
  EXPECT_THAT(Marks(), ElementsAre("6", "boss", "8", "9", "10")) << "the second block: level 7 is the boss";
  Next();
  EXPECT_TRUE(Manager().IsBossLevel(Manager().CurrentLevelIndex())) << "the level on the boss mark is the boss";
}

TEST_F(LevelBars, BonusLevelsKeepTheDisplayedNumbersInStep) {
  // Leaving a bonus level does not count; the block's numbers follow the displayed ones.
  SetQueue({"L1", "Bonus A", "L2", "L3", "L4", "L5", "L6", "L7"});
  StartStoredLevel();
  EXPECT_THAT(Marks(), ElementsAre("1", "bonus", "2", "3", "4"));
  std::vector<std::string> labels;
  for (int i = 0; i < 5; ++i) {
    Next();
    labels.push_back(level_->levelNumber->text);
  }
  EXPECT_THAT(labels, ElementsAre("2", "2", "3", "4", "5"));
  EXPECT_THAT(Marks(), ElementsAre("5", "6", "7", "8", "bonus")) << "the second block starts at the displayed 5 and wraps";
}

TEST_F(LevelBars, WinningOrLosingHidesBothBars) {
  SetQueue(Names(5));
  for (bool win : {true, false}) {
    StartStoredLevel();
    Hub().OnStartGame.Invoke();
    EXPECT_TRUE(level_->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(block_->GetSceneObject().ActiveSelf());
    win ? Hub().CallOnWinLevel() : Hub().CallOnLoseLevel();
    EXPECT_FALSE(level_->GetSceneObject().ActiveSelf()) << win;
    EXPECT_FALSE(block_->GetSceneObject().ActiveSelf()) << win;
  }
}

TEST_F(LevelBars, AStoredPositionOutsideTheTablesIsReportedAndFolded) {
  SetQueue(Names(20));
  runtime_.GetSettings().SetInt("UpdateBarProgress", 12);  // more than one block behind
  runtime_.GetSettings().SetInt("CurrentDisplayLevelNumber", 12);
  StartStoredLevel();
  EXPECT_EQ(Stored("UpdateBarProgress"), 2);
  EXPECT_EQ(Stored("PassedLevelsCount"), 11);
  EXPECT_EQ(Stored("FirstDisplayLevelNumber"), 12);
  EXPECT_FLOAT_EQ(Fill(), 0.355f);
  runtime_.GetSettings().SetInt("UpdateBarProgress", -1);
  Hub().OnRestartScene.Invoke();
  Frame();
  EXPECT_FLOAT_EQ(Fill(), 0.14f) << "a position below the block reads as its first mark";
  EXPECT_EQ(log_.Count(platform::log::Level::Warning,
                       "stored setting 'UpdateBarProgress' holds -1, outside 1..1000000000; it reads as 1 until it is "
                       "written again"),
            1);
}

// Stored settings are outside input: counters at the 32-bit limits neither overflow (the
// sanitizer build would stop here) nor spin; each is said once and then stops growing.
TEST_F(LevelBars, StoredCountersAtTheLimitsAreReadInsideTheirRangeAndFoldAtOnce) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kTop = Templates::LevelManagement::LevelManager::kMaxStoredLevelNumber;
  struct Case {
    const char* key;
    int32_t stored;
    // Stored after the level start, one move on and the next level's start (a value read
    // as the nearest one inside stays as stored until it is written):
    int32_t position, passed, first, display;
    int warnings;  // once per key and store
  };
  const Case cases[] = {
      // Read as 1e9: (1e9 − 1) / 5 blocks turn over at once (position 5), the move adds a mark,
      // the next start turns one more block over, and the count stops at the top.
      {"UpdateBarProgress", kMax, 1, kTop, 2, 2, 1},
      {"PassedLevelsCount", kMax, 2, kMax, 1, 2, 1},
      {"FirstDisplayLevelNumber", kMax, 2, 1, kMax, 2, 1},
      {"CurrentDisplayLevelNumber", kMax, 2, 1, 1, kMax, 1},
      {"CurrentDisplayLevelNumber", std::numeric_limits<int32_t>::min(), 2, 1, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    for (const auto& e : runtime_.GetSettings().Entries()) runtime_.GetSettings().DeleteKey(e.key);
    log_.Clear();
    SetQueue(Names(7));
    runtime_.GetSettings().SetInt(c.key, c.stored);
    StartStoredLevel();
    EXPECT_EQ(Marks().size(), 5u);
    Next();
    EXPECT_EQ(Stored("UpdateBarProgress"), c.position);
    EXPECT_EQ(Stored("PassedLevelsCount", 1), c.passed);
    EXPECT_EQ(Stored("FirstDisplayLevelNumber", 1), c.first);
    EXPECT_EQ(Stored("CurrentDisplayLevelNumber"), c.display);
    EXPECT_EQ(log_.CountContaining(std::string("stored setting '") + c.key + "' holds " + std::to_string(c.stored) +
                                   ", outside 1..1000000000"),
              c.warnings)
        << testing::PrintToString(log_.Texts());
  }
}

TEST_F(LevelBars, EveryEnabledBlockBarMovesWithItsOwnSmoothing) {
  extra_ = [this](platform::Scene& s) {
    BuildBars(s);
    block_->smoothType = ProgressBars::SmoothType::VisuallyOnly;
  };
  SetQueue(Names(5));
  StartStoredLevel();
  Hub().OnStartGame.Invoke();
  EXPECT_FLOAT_EQ(block_->CurrentValue(), 0.185f);
  EXPECT_FLOAT_EQ(Fill(), 0.14f) << "the fill follows over the next physics steps";
  RunFor(0.5f);
  EXPECT_FLOAT_EQ(Fill(), 0.185f);
}

}  // namespace
}  // namespace flow_test
