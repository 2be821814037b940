// Analytics forwarding: what the publisher's facade records for each level's start and
// result, through a short game of real level scenes, and what happens without a facade.

#include "ads/analytics_event_sender.h"

#include "level_flow/level_flow_fixture.h"
#include "services/publisher_services.h"

#include <gmock/gmock.h>

namespace Templates::Ads {
namespace {

using Services::PublisherServices;

class Analytics : public flow_test::LevelFlowTest {
 protected:
  // The sender joins the level scenes through the fixture's hook, so each test decides for itself
  // whether a facade exists before the first level opens.
  Analytics() {
    extra_ = [](platform::Scene& s) { s.CreateObject("Analytics").AddComponent<AnalyticsEventSender>(); };
    SetQueue({"L1", "L2", "L3"});
  }

  /// The recorded lines without their time stamps.
  std::vector<std::string> Recorded() const {
    std::vector<std::string> out;
    const PublisherServices* facade = PublisherServices::Instance();
    // An empty list can also mean that no facade runs, so a test that expects nothing recorded has
    // to start one first.
    if (!facade) return out;
    for (const std::string& line : facade->Recorder()->Lines()) {
      // Cuts whatever stands before the "event" key and puts the opening brace back:
      // {"t":12,"event":"x"} becomes {"event":"x"}. A line without that key is kept whole, so it
      // shows up in a comparison instead of vanishing.
      const size_t event = line.find("\"event\"");
      out.push_back(event == std::string::npos ? line : std::string("{").append(line, event));
    }
    return out;
  }
  // Has to run before the first level is opened. The facade is created in a scene of its own and
  // is still found from the levels that follow.
  void WithFacade() {
    runtime_.Catalog().Set("Preloader", [](platform::Scene& s) { s.CreateObject("SDK").AddComponent<PublisherServices>(); });
    runtime_.LoadSceneNow("Preloader");
    Frame();
  }
};

TEST_F(Analytics, StartsWithTheDisplayedNumberAndResultsWithScoreZero) {
  WithFacade();
  // Stored before the level starts, and different from the level's place in the queue, which would
  // be 1. The 7 in the events therefore comes from the displayed number.
  runtime_.GetSettings().SetInt("CurrentDisplayLevelNumber", 7);
  StartStoredLevel();
  Hub().OnStartGame.Invoke();
  Hub().CallOnWinLevel();
  // The same level is started again without moving on, so the second start carries 7 as well; a
  // win by itself does not change the number sent here.
  Hub().OnStartGame.Invoke();
  Hub().CallOnLoseLevel();
  EXPECT_THAT(Recorded(), testing::ElementsAre(R"({"event":"game_started","levelNumber":7})",
                                               R"({"event":"game_finished","levelCompleted":true,"score":0})",
                                               R"({"event":"game_started","levelNumber":7})",
                                               R"({"event":"game_finished","levelCompleted":false,"score":0})"));
}

TEST_F(Analytics, TheFunnelOfAShortGame) {
  WithFacade();
  StartStoredLevel();
  Hub().OnStartGame.Invoke();
  Hub().CallOnLoseLevel();
  // The restart loads the level again with a new sender. Should the old one still listen, the next
  // start would be recorded twice.
  Hub().OnRestartScene.Invoke();  // a restart sends nothing of its own
  Frame();
  Hub().OnStartGame.Invoke();
  Hub().CallOnWinLevel();
  // Moves on to the next level, which is why the last start carries 2. The lost attempt and its
  // repeat both carry 1.
  Next();
  Hub().OnStartGame.Invoke();
  EXPECT_THAT(Recorded(), testing::ElementsAre(R"({"event":"game_started","levelNumber":1})",
                                               R"({"event":"game_finished","levelCompleted":false,"score":0})",
                                               R"({"event":"game_started","levelNumber":1})",
                                               R"({"event":"game_finished","levelCompleted":true,"score":0})",
                                               R"({"event":"game_started","levelNumber":2})"));
}

TEST_F(Analytics, WithoutAFacadeTheOtherHandlersStillRun) {
  StartStoredLevel();
  int later = 0;
  // These two handlers share the events with the sender. If its missing facade ended the walk
  // through the handlers, the count would stay below 2.
  Hub().OnStartGame.Add(platform::Delegate<>([&later] { ++later; }));
  Hub().OnWinLevel.Add(platform::Delegate<>([&later] { ++later; }));
  Hub().OnStartGame.Invoke();
  EXPECT_TRUE(Hub().IsGameLaunched());
  Hub().CallOnWinLevel();
  EXPECT_EQ(later, 2);
  // One warning per event, and the one for the start names the level, so the gap can be traced in
  // the log.
  EXPECT_EQ(log_.Count(platform::log::Level::Warning,
                       "AnalyticsEventSender: no publisher services facade runs; the start of level 1 is not forwarded"),
            1);
  EXPECT_EQ(log_.Count(platform::log::Level::Warning,
                       "AnalyticsEventSender: no publisher services facade runs; the won level is not forwarded"),
            1);
}

TEST_F(Analytics, WithoutALevelSequenceTheStartIsReportedAndTheWalkGoesOn) {
  WithFacade();
  // This scene has the events and the sender but no level flow, so there is no level number to ask
  // for.
  runtime_.Catalog().Set("Bare", [](platform::Scene& s) {
    platform::SceneObject& o = s.CreateObject("Services");
    o.AddComponent<Observer>();
    o.AddComponent<AnalyticsEventSender>();
  });
  runtime_.LoadSceneNow("Bare");
  Frame();
  int later = 0;
  Hub().OnStartGame.Add(platform::Delegate<>([&later] { ++later; }));
  Hub().OnStartGame.Invoke();
  EXPECT_EQ(later, 1);
  // Matched by its beginning, since the reason for the failure follows the colon.
  EXPECT_EQ(log_.CountContaining("AnalyticsEventSender: the level start is not forwarded: "), 1);
  // A facade does run in this test, so an empty list means that no start with a made-up number was
  // sent.
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace Templates::Ads
