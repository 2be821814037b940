// The match clock and the live score board.

#include "gameplay/match/game_manager.h"
#include "gameplay/match/score_panel.h"
#include "gameplay/match/timer_panel.h"
#include "gameplay/player/score_visuals.h"
#include "platform/ui/canvas.h"

#include "match_fixture.h"

#include <gmock/gmock.h>

namespace GameCore::UI {
namespace {

using Templates::EntitySystem::Entity;
using testing::ElementsAre;

// Builds a match with a roster, a clock and a score board, then lets tests add points and run
// frames. The clock's end leads to a win or lose event on the hub, which lands in results_, while
// Order and Crowns read the board's rows from top to bottom. Build must run first, since it fills
// the pointers the tests use, and the clock stays at zero until StartMatch.
class ClockAndBoard : public testing_support::MatchTest {
 protected:
  // Roster of named players with a score each (first is the human), a clock and a board.
  void Build(const std::vector<std::pair<std::string, int>>& players, float matchLength = 20.0f) {
    // The fixture owns the template and the panel is given its address, so it is made before the
    // scene and has to outlive the panel's use of it.
    rowTemplate_ = MakeScoreRowTemplate();
    LoadMatch([&](platform::Scene& s) {
      manager_ = &services_->AddComponent<GameManager>();
      for (size_t i = 0; i < players.size(); ++i) {
        platform::SceneObject& o = s.CreateObject(players[i].first);
        scores_.push_back(&o.AddComponent<Player::PlayerScore>());
        // Points are added while the scene is being built, so the first ranking already sees them
        // and no row has to glide at the start.
        scores_.back()->ScoreAdd(players[i].second);
        o.AddComponent<Player::PlayerVisual>();
        PlayerData d;
        d._playerEntity = &o.AddComponent<Entity>();
        d._isMainPlayer = i == 0;
        d._name = players[i].first;
        manager_->_playersDatas.push_back(d);
      }
      platform::SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<platform::ui::RectTransform>();
      canvas.AddComponent<platform::ui::Canvas>();
      platform::SceneObject& clock = s.CreateObject("Timer", &canvas.GetTransform());
      clock.AddComponent<platform::ui::RectTransform>();
      label_ = &clock.AddComponent<platform::ui::Text>();
      timer_ = &clock.AddComponent<TimerPanel>();
      timer_->_text = label_;
      timer_->_time = matchLength;
      platform::SceneObject& board = s.CreateObject("Board", &canvas.GetTransform());
      board.AddComponent<platform::ui::RectTransform>();
      panel_ = &board.AddComponent<ScorePanel>();
      panel_->_rowTemplate = rowTemplate_.get();
    });
    // One frame lets the components start and the panel create its rows. Tests such as
    // RowsStartAtTheirSlotsAndGlideWhenOvertaken read the rows straight after Build.
    Frame();
    // Every event appends an entry, so a result asked for twice shows up as two entries and fails
    // the ElementsAre("win") checks.
    Hub().OnWinLevel += platform::Delegate<>([this] { results_.push_back("win"); });
    Hub().OnLoseLevel += platform::Delegate<>([this] { results_.push_back("lose"); });
  }
  std::vector<std::string> Order() {
    std::vector<std::string> out;
    for (const auto& row : panel_->Rows()) out.push_back(row->Data().Name());
    return out;
  }
  std::vector<bool> Crowns() {
    std::vector<bool> out;
    // Reads the crown object's own active flag, so the answer is per row and in the board's
    // current order.
    for (const auto& row : panel_->Rows()) out.push_back(row->_crown->GetSceneObject().ActiveSelf());
    return out;
  }

  std::unique_ptr<platform::SceneObject> rowTemplate_;
  GameManager* manager_ = nullptr;
  std::vector<Player::PlayerScore*> scores_;
  platform::ui::Text* label_ = nullptr;
  TimerPanel* timer_ = nullptr;
  ScorePanel* panel_ = nullptr;
  std::vector<std::string> results_;
};

TEST_F(ClockAndBoard, ClockShowsTheCaptionAndZeroBeforeTheStartAndDoesNotRun) {
  Build({{"You", 0}});
  // StartMatch is left out on purpose of the check: thirty frames pass and the timer must still
  // read zero.
  Frames(30);
  EXPECT_EQ(label_->text, "Time: 0");
  EXPECT_EQ(timer_->Timer(), 0.0f);
}

TEST_F(ClockAndBoard, ClockStopsAtExactlyTheMatchLengthAndAsksOnceOneSecondLater) {
  Build({{"You", 1}, {"Rival", 0}});
  StartMatch();
  Frames(66, 0.3f);  // 19.8 s
  EXPECT_TRUE(results_.empty());
  Frame(0.3f);  // 20.1 s: clamped to 20, result asked for in 1 s
  EXPECT_EQ(timer_->Timer(), 20.0f);
  EXPECT_EQ(label_->text, "Time: 20");
  // The result is due one second after the clamp. Three frames make 0.9 s and the fourth would
  // make 1.2 s, so this is the last moment with no result.
  Frames(3, 0.3f);  // 0.9 s later: not yet
  EXPECT_TRUE(results_.empty());
  // Brings the time since the clamp to 2.4 s, long enough for a second request to show if the
  // clock asked again.
  Frames(5, 0.3f);
  EXPECT_THAT(results_, ElementsAre("win")) << "asked once";
  EXPECT_EQ(timer_->Timer(), 20.0f) << "frozen after the result";
}

TEST_F(ClockAndBoard, PointsScoredInTheGraceSecondStillCount) {
  Build({{"You", 5}, {"Rival", 5}}, 1.0f);
  StartMatch();
  // The clock ends at about 1.0 s and the result is due at about 2.0 s, so at 1.5 s the match is
  // still undecided.
  RunFor(1.5f);  // the clock ended half a second ago
  // Turns 5 to 5 into 6 to 5. A tie is not a win, so "win" shows that the scores are compared when
  // the result is due and not when the clock ends.
  scores_[0]->ScoreAdd(1);
  RunFor(1.0f);
  EXPECT_THAT(results_, ElementsAre("win"));
}

TEST_F(ClockAndBoard, ClockRoundsHalvesToEven) {
  Build({{"You", 0}});
  StartMatch();
  // 0.5 → 0, 1.5 → 2, 2.5 → 2 (quarter-second frames add up exactly)
  const std::pair<int, const char*> cases[] = {{2, "Time: 0"}, {4, "Time: 2"}, {4, "Time: 2"}};
  // The frame counts add up across the cases: 2 frames give 0.5 s, 4 more give 1.5 s and 4 more
  // give 2.5 s. Rounding halves upwards would show 1, 2 and 3 instead of 0, 2 and 2.
  for (auto [frames, shown] : cases) {
    Frames(frames, 0.25f);
    EXPECT_EQ(label_->text, shown);
  }
}

TEST_F(ClockAndBoard, BoardRanksByScoreStablyAndMovesTheCrownInTheSameFrame) {
  Build({{"A", 3}, {"B", 5}, {"C", 5}});
  Frame();
  // B and C tie on 5, so they keep their roster order, and both pass A with 3.
  EXPECT_THAT(Order(), ElementsAre("B", "C", "A"));
  EXPECT_THAT(Crowns(), ElementsAre(true, false, false));
  scores_[2]->ScoreAdd(1);  // C reaches 6
  Frame();
  EXPECT_THAT(Order(), ElementsAre("C", "B", "A"));
  // Crowns are listed in row order, so the same expected list now means that the crown sits on C's
  // row and no longer on B's.
  EXPECT_THAT(Crowns(), ElementsAre(true, false, false));
  EXPECT_EQ(panel_->Rows()[0]->_text->text, "C: 6");
}

TEST_F(ClockAndBoard, TiesKeepRosterOrderAndNeverSwap) {
  Build({{"A", 0}, {"B", 0}, {"C", 0}});
  // Sorts the same tie several times, since an order that is not stable might hold for one frame
  // and change in a later one.
  for (int i = 0; i < 5; ++i) {
    Frame();
    EXPECT_THAT(Order(), ElementsAre("A", "B", "C"));
    EXPECT_THAT(Crowns(), ElementsAre(true, false, false)) << "the crown is on the first entry, not hidden";
  }
}

TEST_F(ClockAndBoard, RowsStartAtTheirSlotsAndGlideWhenOvertaken) {
  Build({{"A", 1}, {"B", 0}});
  const auto& rows = panel_->Rows();
  // The panels are held by pointer and not by index: once B overtakes A the rows change places in
  // the list, and rows[0] would then be B.
  platform::ui::RectTransform* a = rows[0]->_panel.Get();
  platform::ui::RectTransform* b = rows[1]->_panel.Get();
  EXPECT_EQ(a->AnchoredPosition(), platform::Vector2(180, -50)) << "forced into place at once";
  // Slots lie 80 units apart going down, so the second is at -50 - 80 = -130.
  EXPECT_EQ(b->AnchoredPosition(), platform::Vector2(180, -130));
  scores_[1]->ScoreAdd(5);
  Frame();
  // Read after a single frame, when the row must have left its old slot at -130 without having
  // reached the new one at -50.
  const float bY = b->AnchoredPosition().y;
  EXPECT_GT(bY, -130.0f) << "B glides up";
  EXPECT_LT(bY, -50.0f) << "but not at once";
  RunFor(2.0f);
  // The glide is checked to within half a unit, so the test does not rely on the row landing
  // exactly on its slot after two seconds.
  EXPECT_NEAR(b->AnchoredPosition().y, -50.0f, 0.5f);
  EXPECT_NEAR(a->AnchoredPosition().y, -130.0f, 0.5f);
}

TEST_F(ClockAndBoard, RowTemplateWithoutElementFailsTheBuildWithANamedError) {
  // A bare object stands in for the row. Build is not used here because it would replace this
  // template with a proper one.
  rowTemplate_ = std::make_unique<platform::SceneObject>("BadRow");
  LoadMatch([&](platform::Scene& s) {
    auto& manager = services_->AddComponent<GameManager>();
    platform::SceneObject& p = s.CreateObject("P");
    p.AddComponent<Player::PlayerScore>();
    PlayerData d;
    d._playerEntity = &p.AddComponent<Entity>();
    d._isMainPlayer = true;
    manager._playersDatas.push_back(d);
    s.CreateObject("Board").AddComponent<ScorePanel>()._rowTemplate = rowTemplate_.get();
  });
  Frame();
  EXPECT_EQ(log_.CountContaining("the row template 'BadRow' has no ScorePanelElement"), 1);
}

}  // namespace
}  // namespace GameCore::UI
