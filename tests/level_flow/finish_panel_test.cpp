// The finish screen: banners and stars over scaled time after a win or a loss, and its
// buttons, clicked through the UI, moving the level sequence on or restarting the level.

#include "level_flow_fixture.h"

#include "core/constants.h"
#include "level_flow/finish_panel.h"
#include "platform/graphics/animator.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

#include <gmock/gmock.h>

namespace flow_test {
namespace {

using Templates::Constants::AnimatorHashes;
using Templates::LevelManagement::FinishPanel;
using Templates::LevelManagement::FinishStar;

class FinishScreen : public LevelFlowTest {
 protected:
  // Each button is 200 by 100 around its centre, so Next covers x 200 to 400 and Restart x 700 to
  // 900. They do not overlap, and a press at either centre can only mean one of them.
  static constexpr platform::Vector2 kNextAt{300, 400};
  static constexpr platform::Vector2 kRestartAt{800, 400};

  FinishScreen() {
    // The hook runs on every level load, not here, so a test can still change starCount_ before
    // StartStoredLevel(). A restart runs it again and points panel_ and stars_ at the new scene.
    extra_ = [this](platform::Scene& s) { BuildScreen(s); };
    SetQueue({"L0", "L1", "L2"});
  }

  void BuildScreen(platform::Scene& s) {
    using namespace platform::ui;
    platform::SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    auto box = [&](platform::SceneObject& parent, const char* name, platform::Vector2 center) -> platform::SceneObject& {
      platform::SceneObject& o = CreateChild(s, parent, name);
      PlaceAt(o, {0, 0}, center, {200, 100});
      return o;
    };
    platform::SceneObject& screen = box(canvas, "Finish", {540, 960});
    // The box helper makes everything 200 by 100. Centred on (540, 960), this full size puts the
    // screen's lower-left corner at (0, 0), which lets the button positions below double as
    // pointer positions.
    screen.GetComponent<RectTransform>()->SetSizeDelta({1080, 1920});
    panel_ = &screen.AddComponent<FinishPanel>();
    panel_->winBanner = &box(screen, "Win", {540, 1500});
    panel_->loseBanner = &box(screen, "Lose", {540, 1500});
    // BuildScreen() runs again for each scene, and without this the list would keep pointers to
    // the stars of the scene before.
    stars_.clear();
    for (int i = 0; i < starCount_; ++i) {
      platform::SceneObject& star = box(screen, "Star", {300.0f + 200.0f * i, 1200});
      FinishStar& f = star.AddComponent<FinishStar>();
      f.animator = &star.AddComponent<platform::Animator>();
      // The lit picture is a child of the star, so Lit() can read its active flag apart from the
      // star's own.
      f.starToActivate = &box(star, "Lit", {100, 50});
      stars_.push_back(&f);
      panel_->stars.emplace_back(&f);
    }
    // Each entry carries a pointer to the panel's list that its button belongs in, so one loop
    // body fills both nextButtons and restartButtons.
    for (auto [name, at, list] : {std::tuple{"Next", kNextAt, &panel_->nextButtons},
                                  std::tuple{"Restart", kRestartAt, &panel_->restartButtons}}) {
      platform::SceneObject& b = s.CreateObject(name, &screen.GetTransform());
      RectTransform& r = b.AddComponent<RectTransform>();
      r.SetAnchors({0, 0}, {0, 0});
      r.SetPivot({0.5f, 0.5f});
      r.SetSizeDelta({200, 100});
      r.SetAnchoredPosition(at);  // from the screen's bottom-left corner, which is the screen's
      b.AddComponent<Image>();
      list->emplace_back(&b.AddComponent<Button>());
    }
  }

  /// Which stars are lit (their lit object shown and their animator parameter set).
  std::vector<bool> Lit() const {
    std::vector<bool> out;
    for (FinishStar* s : stars_) {
      const bool shown = s->starToActivate->ActiveSelf();
      // Every call of Lit() also checks that picture and animator agree. A mismatch is reported as
      // a failure but does not end the test, and the returned value follows the picture.
      EXPECT_EQ(s->animator->GetBool(AnimatorHashes::FinishStarPopup), shown);
      out.push_back(shown);
    }
    return out;
  }
  platform::SceneObject& Screen() const { return panel_->GetSceneObject(); }
  void Click(platform::Vector2 at) {
    runtime_.Input().PushPointerDown(at);
    Frame();
    runtime_.Input().PushPointerUp(at);
    Frame();
  }
  void StartAndEnd(bool win) {
    // The start has to come first, because the hub raises a win or a loss only while a match runs.
    Hub().OnStartGame.Invoke();
    win ? Hub().CallOnWinLevel() : Hub().CallOnLoseLevel();
  }

  int starCount_ = 3;
  FinishPanel* panel_ = nullptr;
  std::vector<FinishStar*> stars_;
};

TEST_F(FinishScreen, HiddenUntilTheMatchEnds) {
  StartStoredLevel();
  EXPECT_FALSE(Screen().ActiveSelf());
  EXPECT_FALSE(panel_->winBanner->ActiveSelf());
  EXPECT_FALSE(panel_->loseBanner->ActiveSelf());
  Hub().CallOnWinLevel();  // no match runs: the hub raises nothing
  EXPECT_FALSE(Screen().ActiveSelf());
}

TEST_F(FinishScreen, AWinLightsThreeStarsAtZeroPointSixAndOnePointTwoSeconds) {
  StartStoredLevel();
  StartAndEnd(true);
  EXPECT_TRUE(Screen().ActiveSelf());
  EXPECT_TRUE(panel_->winBanner->ActiveSelf());
  EXPECT_FALSE(panel_->loseBanner->ActiveSelf());
  EXPECT_THAT(Lit(), testing::ElementsAre(true, false, false)) << "the first at once";
  // The waits bracket both moments: 0.55 s is just short of 0.6, 0.65 just past it, 1.15 short of
  // 1.2 and 1.25 past it. Changing one wait shifts all the later ones.
  RunFor(0.55f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, false, false));
  RunFor(0.1f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, true, false)) << "0.6 s";
  RunFor(0.5f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, true, false));
  RunFor(0.1f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, true, true)) << "1.2 s";
  RunFor(3.0f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, true, true));
}

TEST_F(FinishScreen, ALossShowsItsBannerAndOneStar) {
  StartStoredLevel();
  StartAndEnd(false);
  EXPECT_FALSE(panel_->winBanner->ActiveSelf());
  EXPECT_TRUE(panel_->loseBanner->ActiveSelf());
  // The wait is far longer than the 1.2 s a win needs for its last star, so a loss that lit
  // further stars would be seen.
  RunFor(3.0f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, false, false));
}

TEST_F(FinishScreen, TimeScaleZeroHoldsTheStars) {
  StartStoredLevel();
  StartAndEnd(true);
  // The scale is set after the win, when the first star is already lit. Two unscaled seconds would
  // be enough for the other two, so their staying dark shows that the routine waits on scaled
  // time.
  runtime_.SetTimeScale(0.0f);
  RunFor(2.0f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, false, false));
}

TEST_F(FinishScreen, ASecondResultTurnsEarlierStarsOffFirst) {
  StartStoredLevel();
  StartAndEnd(true);
  RunFor(0.7f);  // two stars lit, the third one still to come
  // The second match runs on the same screen without a reload, so whatever the win left lit or
  // running is still there when the loss arrives.
  StartAndEnd(false);
  EXPECT_TRUE(panel_->loseBanner->ActiveSelf());
  EXPECT_FALSE(panel_->winBanner->ActiveSelf());
  // This reaches 2.7 s after the win, well past its third star at 1.2 s. A win routine still
  // running would have lit more than the loss's single star by now.
  RunFor(2.0f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, false, false)) << "the win's routine does not go on lighting";
}

TEST_F(FinishScreen, FewerStarsThanTheCountShowAllThereAre) {
  // This must be set before the level loads, since BuildScreen() reads it then. A win wants three
  // stars, so the lighting has to stop at the end of a list of two.
  starCount_ = 2;
  StartStoredLevel();
  StartAndEnd(true);
  RunFor(2.0f);
  EXPECT_THAT(Lit(), testing::ElementsAre(true, true));
}

TEST_F(FinishScreen, NextMovesTheSequenceOnEvenAfterALoss) {
  StartStoredLevel();
  int moves = 0;
  Hub().OnLoadNextScene.Add(platform::Delegate<>([&moves] { ++moves; }));
  StartAndEnd(false);
  Frame();
  runtime_.Input().PushPointerDown(kNextAt);
  Frame();
  runtime_.Input().PushPointerUp(kNextAt);
  Frame();  // the click: raised, screen hidden, the load waits for the next frame
  // The event is counted before the next frame and the active level after it, which pins the
  // order: the click raises at once, the load follows one frame later.
  EXPECT_EQ(moves, 1);
  Frame();
  EXPECT_EQ(ActiveIndex(), 1);
  EXPECT_EQ(Stored("CurrentLevelIndex"), 1);
  EXPECT_EQ(Manager().CurrentDisplayLevelNumber(), 2);
}

TEST_F(FinishScreen, RestartReloadsTheSameLevelAndStopsTheStars) {
  StartStoredLevel();
  // Starting from index 1 tells a restart apart from a fall back to the first level, which at
  // index 0 would look the same.
  Next();  // level index 1
  StartAndEnd(true);
  // The id has to be taken now, because the reload makes BuildScreen() overwrite panel_.
  const platform::ObjectId oldPanel = panel_->Id();
  int restarts = 0;
  Hub().OnRestartScene.Add(platform::Delegate<>([&restarts] { ++restarts; }));
  runtime_.Input().PushPointerDown(kRestartAt);
  Frame();
  runtime_.Input().PushPointerUp(kRestartAt);
  Frame();
  EXPECT_EQ(restarts, 1);
  // The reload has not happened yet, so panel_ and stars_ still belong to the old scene here.
  // After the next Frame() the same names refer to the new one.
  EXPECT_FALSE(Screen().ActiveSelf()) << "hidden by the button";
  EXPECT_THAT(Lit(), testing::ElementsAre(true, false, false)) << "the routine stopped with the screen";
  Frame();
  EXPECT_NE(panel_->Id(), oldPanel) << "a new scene";
  EXPECT_EQ(ActiveIndex(), 1);
  EXPECT_EQ(Stored("CurrentLevelIndex"), 1);
  EXPECT_EQ(Manager().CurrentDisplayLevelNumber(), 2);
  // This is the new scene's screen, which has to start hidden like on any level load.
  EXPECT_FALSE(Screen().ActiveSelf());
}

}  // namespace
}  // namespace flow_test
