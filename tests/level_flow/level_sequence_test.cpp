// The level sequence: which level comes next under each rule, what is stored, what the
// player sees as the level number, the boss and bonus marks, restarts, the preloader, and
// the limits where the queue breaks the rules the sequence needs.

#include "level_flow_fixture.h"

#include "gameplay/match/cameras.h"
#include "level_flow/finish.h"
#include "level_flow/finish_panel.h"
#include "level_flow/level_progress_bars.h"
#include "level_flow/start_camera_animation.h"
#include "level_flow/start_on_click.h"
#include "platform/graphics/animator.h"
#include "platform/graphics/camera.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace flow_test {
namespace {

using platform::log::Level;
using Templates::LevelManagement::Preloader;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Each name ends in its own queue index, and none contains "Boss" or "Bonus", so with this queue a
// move raises the displayed number by exactly one.
const std::vector<std::string> kFive = {"L0", "L1", "L2", "L3", "L4"};

class LevelSequence : public LevelFlowTest {
 protected:
  // Makes `count` moves through the hub and lists the index reached by each. The level it starts
  // from is not in the list, so one full circle over five levels from index 0 reads 1, 2, 3, 4, 0.
  std::vector<int> Moves(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(Next());
    return out;
  }
};

// With no settings stored, the index falls back to 0 and the displayed number to 1. The preloader
// scene is built by hand because BuildLevel would add a hub and the delayed calls, which resuming
// must work without.
TEST_F(LevelSequence, AFreshInstallPlaysTheFirstLevelAsLevelOne) {
  SetQueue(kFive);
  runtime_.Catalog().Set("Preloader", [this](platform::Scene& s) {
    platform::SceneObject& o = s.CreateObject("Preloader");
    LevelManager& m = o.AddComponent<LevelManager>();
    m.levelsQueue = platform::AssetRef<LevelsQueue>(queue_);
    o.AddComponent<Preloader>().levelManager = &m;
  });
  runtime_.LoadSceneNow("Preloader");
  EXPECT_EQ(Manager().CurrentLevelIndex(), 0);
  EXPECT_EQ(Manager().CurrentDisplayLevelNumber(), 1);
  Frames(2);  // the preloader asks in its first frame, the level loads in the next
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "L0");
  // Checked after L0 has loaded, so neither the defaults read above nor the resume itself may
  // write a key.
  EXPECT_TRUE(runtime_.GetSettings().Entries().empty()) << "resuming stores nothing";
}

TEST_F(LevelSequence, ThePreloaderResumesTheStoredLevel) {
  SetQueue(kFive);
  // The index is written before the scene is loaded, as a previous run would have left it. Both
  // the first frame (the request) and the second (the load) are needed before L3 is active.
  runtime_.GetSettings().SetInt("CurrentLevelIndex", 3);
  runtime_.Catalog().Set("Preloader", [this](platform::Scene& s) {
    platform::SceneObject& o = s.CreateObject("Preloader");
    o.AddComponent<LevelManager>().levelsQueue = platform::AssetRef<LevelsQueue>(queue_);
    o.AddComponent<Preloader>();  // no field set: the scene's level manager
  });
  runtime_.LoadSceneNow("Preloader");
  Frames(2);
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "L3");
}

// Checks the order of the linear rule from index 0 through the first circle and into later ones.
// In the third case index 2 is played once, then after the wrap 4 goes to 0, 1 and straight to 3.
// In the fourth, index 4 is played once and later circles wrap from 3 to 0.
TEST_F(LevelSequence, LinearRulesOfTheQueue) {
  struct Case {
    const char* what;
    std::vector<bool> repeatable;
    std::vector<int> moves;  // indices after each move from index 0
  };
  // `repeatable` may be shorter than the queue, as SetQueue treats missing entries as repeatable:
  // {false, false} marks only L0 and L1.
  const Case cases[] = {
      {"every level repeatable", {}, {1, 2, 3, 4, 0, 1, 2}},
      {"two leading levels only in the first circle", {false, false}, {1, 2, 3, 4, 2, 3, 4, 2, 3, 4}},
      {"a non-repeatable level in the middle", {true, true, false}, {1, 2, 3, 4, 0, 1, 3, 4, 0, 1, 3}},
      {"the last level only in the first circle", {true, true, true, true, false}, {1, 2, 3, 4, 0, 1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    // Settings outlive the scenes, so both keys are cleared for each case. Otherwise the second
    // case would begin at index 2, where the first one ends, with its circle already passed, and
    // its non-repeatable levels would be skipped at once.
    runtime_.GetSettings().DeleteKey("CurrentLevelIndex");
    runtime_.GetSettings().DeleteKey("IsLevelCirclePassed");
    SetQueue(kFive, c.repeatable);
    StartStoredLevel();
    EXPECT_THAT(Moves(static_cast<int>(c.moves.size())), ElementsAreArray(c.moves)) << c.what;
  }
}

TEST_F(LevelSequence, TheCircleFlagIsStoredAtTheFirstWrap) {
  SetQueue(kFive, {false, false});
  StartStoredLevel();
  // Four moves reach index 4, the last level, without wrapping, so the flag must still be absent.
  // Only the fifth move goes past the end and writes it.
  Moves(4);
  EXPECT_FALSE(runtime_.GetSettings().HasKey("IsLevelCirclePassed"));
  EXPECT_EQ(Next(), 2) << "the wrapping step already skips the first-circle levels";
  EXPECT_EQ(Stored("IsLevelCirclePassed"), 1);
  EXPECT_EQ(Stored("CurrentLevelIndex"), 2);
  // Five moves from number 1 give 6: the displayed number goes on rising after the wrap and is not
  // tied to the queue index, which is back at 2.
  EXPECT_EQ(Stored("CurrentDisplayLevelNumber"), 6);
}

TEST_F(LevelSequence, EachMoveLogsTheNewIndexAndStoresIt) {
  SetQueue(kFive);
  StartStoredLevel();
  // Drops what the start of the level logged, so the lines collected below come from the three
  // moves alone.
  log_.Clear();
  Moves(3);
  std::vector<std::string> saved;
  // Other lines may be logged during a move, so only those with the saved-index text are compared;
  // their order must match the order of the moves.
  for (const auto& line : log_.Lines())
    if (line.text.find("Saved current level index") != std::string::npos) {
      EXPECT_EQ(line.level, Level::Info);
      saved.push_back(line.text);
    }
  EXPECT_THAT(saved, ElementsAre("<color=red> Saved current level index == 1 </color>",
                                 "<color=red> Saved current level index == 2 </color>",
                                 "<color=red> Saved current level index == 3 </color>"));
  EXPECT_EQ(Stored("CurrentLevelIndex"), 3);
  EXPECT_EQ(Stored("CurrentDisplayLevelNumber"), 4);
}

// The random rule excludes just the current level. L0 and L1 are marked non-repeatable to show
// that this does not keep them out of the picks.
TEST_F(LevelSequence, RandomNeverRepeatsTheCurrentLevelAndReachesAllOthers) {
  SetQueue(kFive, {false, false}, ScenesLoadType::Random);
  StartStoredLevel();
  std::set<int> seen;
  int current = 0;
  // With an even pick among the four other levels, one given level would stay unseen through 120
  // moves with a chance of about 0.75^120, or 1e-15, so the check for five distinct indices does
  // not hang on luck.
  for (int i = 0; i < 120; ++i) {
    const int next = Next();
    ASSERT_NE(next, current) << "move " << i;
    // ActiveIndex gives -1 for a scene outside the queue. Without this check such a value would be
    // counted in `seen` as if it were a level.
    ASSERT_GE(next, 0);
    seen.insert(next);
    current = next;
  }
  EXPECT_EQ(seen.size(), 5u) << "the repeatable flag is not consulted by the random rule";
  EXPECT_FALSE(runtime_.GetSettings().HasKey("IsLevelCirclePassed")) << "the random rule never wraps";
}

// Excluding the current level leaves a single candidate, so here the random rule has one possible
// outcome and the exact order can be checked.
TEST_F(LevelSequence, RandomWithTwoLevelsAlternates) {
  SetQueue({"A", "B"}, {}, ScenesLoadType::Random);
  StartStoredLevel();
  EXPECT_THAT(Moves(6), ElementsAre(1, 0, 1, 0, 1, 0));
}

TEST_F(LevelSequence, RandomAfterLinearPlaysTheFirstCircleInOrder) {
  SetQueue(kFive, {false, false}, ScenesLoadType::RandomAfterLinear);
  StartStoredLevel();
  // The fifth move leaves index 4 and is still chosen by the linear rule, which skips the
  // non-repeatable 0 and 1 and lands on 2. Random picks begin with the sixth move.
  EXPECT_THAT(Moves(5), ElementsAre(1, 2, 3, 4, 2)) << "the wrapping step is linear";
  std::set<int> seen;
  // The linear part ended on index 2, so the first random pick is compared with that level.
  int current = 2;
  for (int i = 0; i < 120; ++i) {
    const int next = Next();
    ASSERT_NE(next, current);
    seen.insert(next);
    current = next;
  }
  EXPECT_TRUE(seen.count(0) && seen.count(1)) << "random picks include the first-circle levels";
}

// Whether a move raises the number depends on the level being left, not the one entered. Without
// counting bonus levels, leaving L0 gives 2, leaving "Bonus 1" keeps 2, leaving L2 gives 3,
// leaving "Level Bonus" keeps 3, and leaving L4 gives 4 as the queue wraps.
TEST_F(LevelSequence, BonusLevelsAndTheDisplayedNumber) {
  struct Case {
    bool countBonusLevels;
    std::vector<int> numbers;  // displayed number after each move from "L0"
  };
  // Leaving "Bonus 1" (index 1) and "Level Bonus" (index 3) is what may not count.
  const std::vector<std::string> names = {"L0", "Bonus 1", "L2", "Level Bonus", "L4"};
  const Case cases[] = {{false, {2, 2, 3, 3, 4, 5, 5}}, {true, {2, 3, 4, 5, 6, 7, 8}}};
  for (const Case& c : cases) {
    // The displayed number is cleared along with the index, since the second case must count from
    // 1 again. The circle flag may stay: every level here is repeatable, so it changes no step of
    // the linear order.
    runtime_.GetSettings().DeleteKey("CurrentLevelIndex");
    runtime_.GetSettings().DeleteKey("CurrentDisplayLevelNumber");
    SetQueue(names, {}, ScenesLoadType::Linear, c.countBonusLevels);
    StartStoredLevel();
    std::vector<int> numbers;
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      Next();
      numbers.push_back(Manager().CurrentDisplayLevelNumber());
    }
    EXPECT_THAT(numbers, ElementsAreArray(c.numbers)) << "countBonusLevels " << c.countBonusLevels;
  }
}

// The marks come from the scene name alone. "LevelBoss" counts although the word does not stand
// apart, while "boss level" and "BOSS" do not, because the case differs.
TEST_F(LevelSequence, BossAndBonusMarksAreCaseSensitiveSubstrings) {
  SetQueue({"Boss", "Level Boss 3", "LevelBoss", "boss level", "Bonus", "A Bonus round", "bonus", "BOSS", "Plain"});
  StartStoredLevel();
  const LevelManager& m = Manager();
  // Both tables run parallel to the names above, by queue index, so a name added or moved there
  // needs the same change here.
  const bool boss[] = {true, true, true, false, false, false, false, false, false};
  const bool bonus[] = {false, false, false, false, true, true, false, false, false};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(m.IsBossLevel(i), boss[i]) << queue_->levels[i].sceneName;
    EXPECT_EQ(m.IsBonusLevel(i), bonus[i]) << queue_->levels[i].sceneName;
  }
  // Indices outside the queue answer false instead of reading past it; 9 is the first one beyond
  // the nine names.
  EXPECT_FALSE(m.IsBossLevel(-1));
  EXPECT_FALSE(m.IsBossLevel(9));
  EXPECT_FALSE(m.IsBonusLevel(100));
}

TEST_F(LevelSequence, RestartReloadsTheSameSceneAndKeepsTheStoredValues) {
  SetQueue(kFive);
  StartStoredLevel();
  // Two moves make sure that settings exist and that the index is not 0. From a fresh start both
  // snapshots would be empty and a restart that fell back to the first level would go unnoticed.
  Moves(2);
  const auto before = runtime_.GetSettings().Entries();
  // The id is copied before the restart because Hub() returns whichever hub is current. The scene
  // name stays the same, so a changed id is what proves the reload.
  const platform::ObjectId oldHub = Hub().Id();
  // Raising the event only asks for the load; the scene is replaced in the frame that follows.
  Hub().OnRestartScene.Invoke();
  Frame();
  EXPECT_EQ(ActiveIndex(), 2);
  EXPECT_NE(Hub().Id(), oldHub) << "a new scene with a new hub";
  const auto after = runtime_.GetSettings().Entries();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].key, before[i].key);
    EXPECT_EQ(after[i].value, before[i].value) << after[i].key;
  }
}

// Covers the level manager's queries on a running level. They are computed from the queue and the
// current index when called, so the changes made to either below show up at once.
TEST_F(LevelSequence, ReadOnlyValuesAndPredictions) {
  SetQueue(kFive, {false, false});
  StartStoredLevel();
  LevelManager& m = Manager();
  EXPECT_EQ(m.MaxLevelsCount(), 5);
  EXPECT_EQ(m.FirstRepeatableLevelIndex(), 2);
  // Compares addresses: the manager hands out the queue's own list, not a copy, which is also why
  // the edits to `queue_` further down reach it.
  EXPECT_EQ(&m.PlayableLevels(), &queue_->levels);
  m.SetCurrentLevelIndex(4);
  // From the last index the prediction wraps past the two leading non-repeatable levels, giving 2.
  // From index 1, below, 2 is simply the next level.
  EXPECT_EQ(m.GetNextLevelIndex(), 2);
  m.SetCurrentLevelIndex(1);
  EXPECT_EQ(m.GetNextLevelIndex(), 2);
  EXPECT_EQ(Stored("CurrentLevelIndex"), 1) << "a prediction stores nothing";
  // The flags now read false only for L1. As L0 in front of it is repeatable, the count of leading
  // non-repeatable levels is zero and the result is 0.
  queue_->levels[0].isRepeatable = true;
  queue_->levels[1].isRepeatable = false;
  EXPECT_EQ(m.FirstRepeatableLevelIndex(), 0) << "only leading levels count";
}

// Maps a running count of levels to a queue index. Below the queue length the count is the index
// itself; from there on it is first + (count - 5) mod (5 - first), where first is the first
// repeatable index. With first = 2, a count of 7 gives 2 + 2 mod 3 = 4, and 8 gives 2 + 3 mod 3 =
// 2.
TEST_F(LevelSequence, LevelIndexFromLevelsCount) {
  struct Case {
    std::vector<bool> repeatable;
    std::vector<std::pair<int, int>> countToIndex;
  };
  const Case cases[] = {
      {{false, false}, {{0, 0}, {4, 4}, {5, 2}, {6, 3}, {7, 4}, {8, 2}}},
      {{}, {{5, 0}, {7, 2}, {12, 2}}},
      // No level repeatable: the whole queue counts as repeatable (see the limits).
      {{false, false, false, false, false}, {{3, 3}, {5, 0}, {9, 4}, {12, 2}}},
  };
  for (const Case& c : cases) {
    SetQueue(kFive, c.repeatable);
    StartStoredLevel();
    for (auto [count, index] : c.countToIndex)
      EXPECT_EQ(Manager().GetLevelIndexFromLevelsCount(count), index) << count;
    // A negative count is taken as 0, whatever the repeatable flags are.
    EXPECT_EQ(Manager().GetLevelIndexFromLevelsCount(-3), 0);
  }
}

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

TEST_F(LevelSequence, AnEmptyOrMissingQueuePlaysTheActiveSceneAgain) {
  // The queue needs an entry at first, because StartStoredLevel looks the scene name up in it. It
  // is emptied only once the level runs, through the same object the manager refers to.
  SetQueue({"Only"});
  StartStoredLevel();
  queue_->levels.clear();
  // Resuming and moving on differ here: LoadLastLevel requests no load at all, while the move
  // below loads the active scene again.
  Manager().LoadLastLevel();
  EXPECT_FALSE(runtime_.HasPendingLoad());
  EXPECT_EQ(log_.CountContaining("has no levels; no level is loaded"), 1);
  const platform::ObjectId oldHub = Hub().Id();
  // The returned index is ignored: with an empty queue ActiveIndex finds no match and gives -1, so
  // the scene is checked by its name.
  Next();
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "Only");
  EXPECT_NE(Hub().Id(), oldHub) << "the scene was loaded again";
  EXPECT_EQ(log_.CountContaining("has no levels; the active scene is played again"), 1);
  EXPECT_TRUE(runtime_.GetSettings().Entries().empty()) << "nothing stored changes";

  // A field with no queue is a different case from a queue without levels and has its own message,
  // which names the field. The queries after it must still answer, with 0.
  Manager().levelsQueue = {};
  Manager().LoadLastLevel();
  EXPECT_EQ(log_.CountContaining("on 'Services': the field 'levelsQueue' names no levels queue"), 1);
  EXPECT_EQ(Manager().MaxLevelsCount(), 0);
  EXPECT_EQ(Manager().FirstRepeatableLevelIndex(), 0);
  EXPECT_EQ(Manager().GetNextLevelIndex(), 0);
  EXPECT_EQ(Manager().GetLevelIndexFromLevelsCount(7), 0);
}

// No other level exists to pick, so excluding the current one would leave nothing. Both random
// rules must then return the same index.
TEST_F(LevelSequence, OneLevelUnderARandomRuleIsPlayedAgain) {
  for (ScenesLoadType type : {ScenesLoadType::Random, ScenesLoadType::RandomAfterLinear}) {
    // Without this, a flag left by an earlier pass could make RandomAfterLinear start beyond its
    // first circle, and its linear first step would not be covered.
    runtime_.GetSettings().DeleteKey("IsLevelCirclePassed");
    SetQueue({"Only"}, {}, type);
    StartStoredLevel();
    EXPECT_THAT(Moves(3), ElementsAre(0, 0, 0));
  }
}

TEST_F(LevelSequence, AStoredIndexBeyondAShrunkQueueGoesOnWhereTheLinearOrderWould) {
  SetQueue(kFive, {false, false});
  StartStoredLevel();
  // Written behind the running manager's back, which works because the manager reads the stored
  // index when it is asked to load or move on. The corrected index is stored again, so the warning
  // does not return on the next load.
  runtime_.GetSettings().SetInt("CurrentLevelIndex", 7);  // the queue had more levels before
  log_.Clear();
  Manager().LoadLastLevel();
  Frame();
  EXPECT_EQ(ActiveIndex(), 4);  // 2 + (7 − 5) mod 3
  EXPECT_EQ(Stored("CurrentLevelIndex"), 4);
  EXPECT_EQ(log_.Count(Level::Warning,
                       "Templates.LevelManagement.LevelManager on 'Services': the stored level index 7 lies outside "
                       "the levels queue of 5 levels; continuing with level index 4"),
            1);
  EXPECT_EQ(Next(), 2);
  runtime_.GetSettings().SetInt("CurrentLevelIndex", -4);
  // The step from 4 to 2 above was a wrap and set the circle flag. Counting from 0, index 1 is
  // therefore passed over as non-repeatable, and the result is 2.
  EXPECT_EQ(Next(), 2) << "a negative index counts as 0; from there level 1 is skipped after the first circle";
  EXPECT_EQ(log_.CountContaining("the stored level index -4 lies outside"), 1);
}

// Once the circle has passed, no level qualifies as repeatable. The sequence then treats the whole
// queue as repeatable and warns, so it goes 2, 0, 1, 2 rather than stopping.
TEST_F(LevelSequence, NoRepeatableLevelAfterTheFirstCirclePlaysTheQueueAgain) {
  SetQueue({"A", "B", "C"}, {false, false, false});
  StartStoredLevel();
  EXPECT_THAT(Moves(8), ElementsAre(1, 2, 0, 1, 2, 0, 1, 2));
  EXPECT_EQ(Stored("IsLevelCirclePassed"), 1);
  // After the third move wraps, five more moves each find no repeatable level, which gives the
  // lower bound. The wrapping move may or may not add a line of its own.
  EXPECT_GE(log_.CountContaining("no level of the levels queue"), 5);
  EXPECT_EQ(log_.CountLevel(Level::Error), 0);
}

// An entry whose scene is not in the build list is reported when a level starts (so the
// content check finds it), skipped when moving on, and never stored: the next run would
// start on it again.
TEST_F(LevelSequence, AnEntryWhoseSceneIsMissingIsReportedSkippedAndNeverStored) {
  SetQueue({"A", "B", "C"});
  // Renamed after SetQueue, which registers each name it is given. Renaming leaves "Nowhere" out
  // of the build list, and doing it before the start lets the manager's check at level start see
  // it.
  queue_->levels[1].sceneName = "Nowhere";
  StartStoredLevel();
  const std::string missing =
      "levels[1] of the levels queue names the scene 'Nowhere', which is not in the scene build list";
  EXPECT_EQ(log_.Count(Level::Error, "Templates.LevelManagement.LevelManager on 'Services': " + missing), 1)
      << testing::PrintToString(log_.Texts());
  // Clears the report made at the start, so the count below covers only the message of the move
  // that skips the entry.
  log_.Clear();
  EXPECT_EQ(Next(), 2) << "B is skipped";
  EXPECT_EQ(Stored("CurrentLevelIndex"), 2);
  EXPECT_EQ(log_.CountContaining(missing + "; it is skipped"), 1);

  // A stored index on the bad entry (an older queue) resumes at the next good one.
  runtime_.GetSettings().SetInt("CurrentLevelIndex", 1);
  // Resuming obeys the same rule as moving on: index 1 is passed over, and the stored value is
  // replaced by 2, the level that really loads.
  Manager().LoadLastLevel();
  Frame();
  EXPECT_EQ(ActiveIndex(), 2);
  EXPECT_EQ(Stored("CurrentLevelIndex"), 2);
}

TEST_F(LevelSequence, AQueueWhoseScenesAreAllMissingLoadsNothingAndStoresNothing) {
  SetQueue({"A", "B"});
  StartStoredLevel();
  // Both names are changed only after the level has started, since scene "A" has to load first.
  queue_->levels[0].sceneName = "Nowhere";
  queue_->levels[1].sceneName = "Gone";
  log_.Clear();
  // The event is raised directly instead of through Next, so that the settings and the log can be
  // checked before the frame that reloads the scene.
  Hub().OnLoadNextScene.Invoke();
  // The fallback of -1 comes back only when the key is absent, so this also rules out a stored 0.
  EXPECT_EQ(Stored("CurrentLevelIndex", -1), -1) << "nothing stored";
  EXPECT_EQ(log_.CountContaining("no level of the levels queue names a scene of the build list; the active scene is "
                                 "played again"),
            1);
  Frame();
  // Compared by name because the queue no longer contains "A", and ActiveIndex would give -1.
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "A") << "the active scene again";
}

// Two scenes lack a hub. In a level scene that is an error, as no move could ever be heard; beside
// a Preloader it is expected, and nothing may be logged as an error.
TEST_F(LevelSequence, ALevelSceneWithoutAHubSaysSoOnceAndThePreloadersDoesNot) {
  SetQueue(kFive);
  runtime_.Catalog().Set("No hub", [this](platform::Scene& s) {
    s.CreateObject("Services").AddComponent<LevelManager>().levelsQueue = platform::AssetRef<LevelsQueue>(queue_);
  });
  runtime_.Catalog().Set("First", [this](platform::Scene& s) {
    platform::SceneObject& flow = s.CreateObject("Flow");
    LevelManager& m = flow.AddComponent<LevelManager>();
    m.levelsQueue = platform::AssetRef<LevelsQueue>(queue_);
    flow.AddComponent<Templates::LevelManagement::Preloader>().levelManager = &m;
  });
  runtime_.LoadSceneNow("No hub");
  // Several frames show that the message comes once for the scene and not once per frame.
  Frames(3);
  EXPECT_EQ(log_.CountContaining("LevelManager on 'Services': the scene has no event hub (Templates.Observer), so the "
                                 "level sequence never hears that a level ends"),
            1)
      << testing::PrintToString(log_.Texts());
  log_.Clear();
  runtime_.LoadSceneNow("First");
  // A single frame keeps the "First" scene active: its preloader asks for the level now, and the
  // load would follow in the next frame.
  Frame();
  EXPECT_EQ(log_.CountLevel(Level::Error), 0) << testing::PrintToString(log_.Texts());
}

// The handler counts show that disabling the manager removes its handlers from both events and
// leaves the default ones in place.
TEST_F(LevelSequence, ADisabledLevelManagerLeavesTheHub) {
  SetQueue(kFive);
  StartStoredLevel();
  EXPECT_EQ(Hub().OnLoadNextScene.Count(), 2u) << "the default log handler and the level manager";
  Manager().SetEnabled(false);
  EXPECT_EQ(Hub().OnLoadNextScene.Count(), 1u);
  EXPECT_EQ(Hub().OnRestartScene.Count(), 1u);
  Hub().OnLoadNextScene.Invoke();
  // The event raised while disabled has no effect, so after enabling again the next move still
  // goes from index 0 to 1.
  EXPECT_FALSE(runtime_.HasPendingLoad());
  Manager().SetEnabled(true);
  EXPECT_EQ(Next(), 1);
}

// ---------------------------------------------------------------------------
// Content files
// ---------------------------------------------------------------------------

class LevelContent : public LevelFlowTest {
 protected:
  // Gives each test its own directory as the content root. mkdtemp replaces the X characters
  // inside `pattern` itself, so `root_` may be set only afterwards. A failure throws, because
  // GoogleTest's fatal assertions cannot be used in a constructor.
  LevelContent() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shearball-levels-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    platform::ContentLibrary::Of(runtime_).SetRoot(root_);
  }
  ~LevelContent() override {
    // The overload with an error code reports failure without throwing; an exception leaving the
    // destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Takes a path relative to the content root and creates its folders first. The stream is a
  // temporary, closed at the end of the statement, so the file is complete before a scene is
  // loaded from it. Binary mode keeps the line ends as given.
  void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << text;
  }
  std::filesystem::path root_;
};

TEST_F(LevelContent, ALevelsQueueFileAndALevelManagerInASceneFile) {
  // The second level leaves out `isRepeatable` on purpose of the check below: a missing field must
  // keep its default of true.
  Write("data/levels.json", R"({"format": "shearball-asset", "version": 1,
    "type": "Templates.LevelManagement.LevelsQueue",
    "fields": {"levels": [{"sceneName": "Level 1", "isRepeatable": false}, {"sceneName": "Level 2 Boss"}]}})");
  // Enum fields are written as numbers, here 2 for RandomAfterLinear. The preloader's field names
  // an object by its id, "manager", and has to resolve to the level manager on that object.
  Write("scenes/preloader.json", R"({"format": "shearball-scene", "version": 1, "objects": [
    {"id": "manager", "name": "LevelManager", "components": [
      {"type": "Templates.LevelManagement.LevelManager",
       "fields": {"scenesLoadType": 2, "levelsQueue": {"asset": "data/levels.json"}, "countBonusLevels": true}},
      {"type": "Templates.LevelManagement.Preloader", "fields": {"levelManager": {"object": "manager"}}}]}]})");
  runtime_.Catalog().Set("Preloader", platform::SceneFileBuilder("scenes/preloader.json"));
  // Empty scenes are enough: the names only need to be in the build list, or the manager would
  // report the entries as missing.
  runtime_.Catalog().Set("Level 1", [](platform::Scene&) {});
  runtime_.Catalog().Set("Level 2 Boss", [](platform::Scene&) {});
  runtime_.LoadSceneNow("Preloader");
  LevelManager& m = Manager();
  EXPECT_EQ(m.scenesLoadType, ScenesLoadType::RandomAfterLinear);
  EXPECT_TRUE(m.countBonusLevels);
  ASSERT_EQ(m.MaxLevelsCount(), 2);
  EXPECT_FALSE(m.PlayableLevels()[0].isRepeatable);
  EXPECT_TRUE(m.PlayableLevels()[1].isRepeatable) << "repeatable unless the file says otherwise";
  EXPECT_TRUE(m.IsBossLevel(1));
  Frames(2);
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "Level 1");
  EXPECT_EQ(log_.CountLevel(Level::Error), 0);
}

// Builds the level screens in code, saves them as text, loads the text as a second scene and
// compares. References are the delicate part: they must lead to the matching objects of the loaded
// scene.
TEST_F(LevelContent, TheLevelScreensKeepEveryFieldThroughASaveAndALoad) {
  using namespace Templates::LevelManagement;
  using namespace platform::ui;
  runtime_.Catalog().Set("Built", [](platform::Scene& s) {
    platform::SceneObject& services = s.CreateObject("Services");
    services.AddComponent<Observer>();
    services.AddComponent<Templates::DelayHandler>();
    services.AddComponent<LevelManager>().scenesLoadType = ScenesLoadType::RandomAfterLinear;
    platform::SceneObject& camera = s.CreateObject("Main Camera");
    camera.SetTag(platform::Camera::kMainCameraTag);
    camera.AddComponent<platform::Camera>();
    camera.AddComponent<GameCore::TargetCam>();
    platform::SceneObject& view = s.CreateObject("Start view");
    auto& flight = view.AddComponent<StartCameraAnimation>();
    flight._jumpPower = 6.5f;
    platform::SceneObject& goal = s.CreateObject("Finish");
    goal.AddComponent<Finish>().delay = 2.0f;
    platform::SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    // Creates a child under `parent` with a RectTransform. The parent chain matters, because the
    // checks below find and compare objects by their full path.
    auto ui = [&](platform::SceneObject& parent, const std::string& name) -> platform::SceneObject& {
      platform::SceneObject& o = s.CreateObject(name, &parent.GetTransform());
      o.AddComponent<RectTransform>();
      return o;
    };
    ui(canvas, "Tap to start").AddComponent<StartOnClick>();
    platform::SceneObject& screen = ui(canvas, "Finish screen");
    FinishPanel& panel = screen.AddComponent<FinishPanel>();
    panel.winBanner = &ui(screen, "Win");
    panel.loseBanner = &ui(screen, "Lose");
    for (int i = 1; i <= 3; ++i) {
      platform::SceneObject& star = ui(screen, "Star " + std::to_string(i));
      FinishStar& f = star.AddComponent<FinishStar>();
      f.animator = &star.AddComponent<platform::Animator>();
      f.starToActivate = &ui(star, "Lit");
      panel.stars.emplace_back(&f);
    }
    for (const char* name : {"Next", "Restart"}) {
      platform::SceneObject& b = ui(screen, name);
      b.AddComponent<Image>();
      (name[0] == 'N' ? panel.nextButtons : panel.restartButtons).emplace_back(&b.AddComponent<Button>());
    }
    platform::SceneObject& levelBar = ui(canvas, "Level bar");
    auto& level = levelBar.AddComponent<LevelProgressBar>();
    level.progressBarImage = &levelBar.AddComponent<Image>();
    level.levelNumber = &ui(levelBar, "Number").AddComponent<Text>();
    platform::SceneObject& blockBar = ui(canvas, "Block bar");
    auto& block = blockBar.AddComponent<GlobalLevelProgressBar>();
    block.progressBarImage = &blockBar.AddComponent<Image>();
    block.smoothType = ProgressBars::SmoothType::VisuallyOnly;
    block.fillDirection = ProgressBars::FillDirection::Reverted;
    for (int i = 0; i < 5; ++i) {
      platform::SceneObject& mark = ui(blockBar, "Mark " + std::to_string(i));
      // The block is a plain struct held by value in the list, so its three references have to be
      // saved as nested fields of a list entry and not as a component.
      GlobalLevelProgressBar::GlobalLevelProgressBarBlock b;
      b.levelText = &ui(mark, "Number").AddComponent<Text>();
      b.bossImage = &ui(mark, "Boss").AddComponent<Image>();
      b.bonusImage = &ui(mark, "Bonus").AddComponent<Image>();
      block.progressBlocks.push_back(b);
    }
  });
  // The text is taken from the live scene and kept, since loading the second scene below replaces
  // the first one.
  const std::string text = platform::SaveScene(runtime_.LoadSceneNow("Built"));
  Write("scenes/level.json", text);
  runtime_.Catalog().Set("Loaded", platform::SceneFileBuilder("scenes/level.json"));
  platform::Scene& loaded = runtime_.LoadSceneNow("Loaded");
  ASSERT_EQ(log_.CountLevel(Level::Error), 0) << testing::PrintToString(log_.Texts());

  // Builds an object's path from the root down, such as "Canvas/Finish screen/Star 1/Lit". A
  // non-null reference could still point at the wrong star; the path tells them apart.
  auto path = [](const platform::SceneObject& o) {
    std::string out = o.GetName().Str();
    for (const platform::Transform* t = o.GetTransform().Parent(); t; t = t->Parent())
      out = t->Owner().GetName().Str() + "/" + out;
    return out;
  };
  FinishPanel& panel = *loaded.Find("Canvas/Finish screen")->GetComponent<FinishPanel>();
  // Stops the test on a wrong size, as the lines after it index into the list.
  ASSERT_EQ(panel.stars.size(), 3u);
  EXPECT_EQ(path(panel.stars[2]->GetSceneObject()), "Canvas/Finish screen/Star 3");
  EXPECT_EQ(path(*panel.stars[0]->starToActivate), "Canvas/Finish screen/Star 1/Lit");
  EXPECT_NE(panel.stars[1]->animator.Get(), nullptr);
  EXPECT_EQ(path(*panel.loseBanner), "Canvas/Finish screen/Lose");
  ASSERT_EQ(panel.nextButtons.size(), 1u);
  EXPECT_EQ(path(panel.restartButtons.at(0)->GetSceneObject()), "Canvas/Finish screen/Restart");
  auto& block = *loaded.Find("Canvas/Block bar")->GetComponent<GlobalLevelProgressBar>();
  ASSERT_EQ(block.progressBlocks.size(), 5u);
  EXPECT_EQ(path(block.progressBlocks[3].bossImage->GetSceneObject()), "Canvas/Block bar/Mark 3/Boss");
  EXPECT_EQ(block.smoothType, ProgressBars::SmoothType::VisuallyOnly);
  EXPECT_EQ(block.fillDirection, ProgressBars::FillDirection::Reverted);
  // The builder never sets this list, so these are the component's own defaults, which must come
  // through unchanged.
  EXPECT_THAT(block.progressToHalfValue, ElementsAre(0.0f, 0.185f, 0.4f, 0.61f, 0.825f, 1.0f));
  EXPECT_NE(loaded.Find("Canvas/Level bar")->GetComponent<LevelProgressBar>()->levelNumber.Get(), nullptr);
  EXPECT_FLOAT_EQ(loaded.Find("Start view")->GetComponent<StartCameraAnimation>()->_jumpPower, 6.5f);
  EXPECT_FLOAT_EQ(loaded.Find("Finish")->GetComponent<Finish>()->delay, 2.0f);
  EXPECT_EQ(Manager().scenesLoadType, ScenesLoadType::RandomAfterLinear);
  // Saving the loaded scene must give the same text again. This also catches a saved field that
  // loading drops or alters but that no check above names.
  EXPECT_EQ(platform::SaveScene(loaded), text) << "the saved text is stable";
}

}  // namespace
}  // namespace flow_test
