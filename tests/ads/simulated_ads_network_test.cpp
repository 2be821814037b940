// The simulated ads network under the real ads manager: every event order it can deliver,
// each with the payout a request must get (exactly once, or none); its loads, failures and
// availability on the wall clock; its screens, clicked through the UI; its knobs; and the
// same seed giving the same events.

#include "ads/simulated_ads_network.h"

#include "ads_fixture.h"
#include "ui_helpers.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace ads_test {
namespace {

using Templates::Ads::LoadFailureKind;
using Templates::Ads::RewardedEventOrder;
using Templates::Ads::SimulatedAdsConfig;
using Templates::Ads::SimulatedAdsNetwork;
using Showing = SimulatedAdsNetwork::Showing;

// A quick, predictable network: fills at once-ish, never fails unless a case says so.
SimulatedAdsConfig Quick() {
  // Takes chance out of the network: each load fills, each show works and, with both latency
  // bounds equal, an ad is ready 0.5 s after its load begins. Tests start from this and change
  // what they are about. The event order stays at the config's default.
  SimulatedAdsConfig c;
  c.seed = 7;
  c.fillRate = 1.0f;
  c.latencyMin = c.latencyMax = 0.5f;
  c.showFailRate = 0.0f;
  c.videoSeconds = 3.0f;
  // A negative value leaves a finished ad on screen until its close button is clicked; 0, as in
  // the interstitial test, closes it as soon as it ends.
  c.autoCloseSeconds = -1.0f;
  return c;
}

class Simulated : public AdsTest {
 protected:
  // Puts the factory in place that builds the network once a manager asks for one, so it has to
  // run before StartManager. The manager gets the owning pointer; network_ is a plain view of the
  // same object, null until then and good only as long as the manager keeps it.
  void Use(const SimulatedAdsConfig& config) {
    runtime_.Service<AdsImplFactory>().Set([this, config](AdsManager& m) -> std::unique_ptr<IAdsImpl> {
      auto network = std::make_unique<SimulatedAdsNetwork>(m.GetSceneObject(), config);
      network_ = network.get();
      return network;
    });
  }
  AdsManager& Start(const SimulatedAdsConfig& config) {
    Use(config);
    AdsManager& m = StartManager(/*interFreezeTime=*/5.0f, /*minLevelToShowInter=*/0);
    return m;
  }
  /// Real seconds in frames of 1/60 s; the wall clock moves with them.
  void Play(float seconds) { RunFor(seconds); }

  /// A request as the reward multiplier makes it: multiplied on a reward, plain otherwise.
  struct Payout {
    int multiplied = 0;
    int plain = 0;
    int Total() const { return multiplied + plain; }
  };
  // The listeners go in before the request, so no outcome can slip past them. They hold a
  // reference to p, which must outlive the events. The test that sends many requests also depends
  // on the manager dropping both listeners once a request is answered, or an earlier Payout would
  // count again.
  void Request(AdsManager& m, Payout& p, const char* placement = "CoinMultiplicator") {
    m.onRewardedAdRewarded.Add([&p] { ++p.multiplied; });
    m.onRewardedAdFailedOrDiscarded.Add([&p] { ++p.plain; });
    m.ShowRewardedAd(placement);
  }
  // Needs an ad on screen; a test whose show may fail asks NowShowing first.
  void ClickClose() { ClickOn(network_->GetScreens().close->GetSceneObject(), [this] { Frame(); }); }

  SimulatedAdsNetwork* network_ = nullptr;
};

// ---------------------------------------------------------------------------
// Event orders × payouts
// ---------------------------------------------------------------------------

enum class Player { WatchAndClose, WatchAndWait, CloseEarly, LeaveTheScene };
enum class Paid { Multiplied, Plain, Nothing };

struct OrderCase {
  const char* name;
  std::function<void(SimulatedAdsConfig&)> tweak;
  Player player;
  Paid paid;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class EventOrders : public Simulated, public testing::WithParamInterface<OrderCase> {};

// Each case runs the same script: load for 1 s, request, act as the player, then wait 20 s for
// stragglers before counting. One counter may rise, by one, or neither for Paid::Nothing.
TEST_P(EventOrders, PayARequestExactlyOnceOrNotAtAll) {
  const OrderCase& c = GetParam();
  SimulatedAdsConfig config = Quick();
  c.tweak(config);
  AdsManager& m = Start(config);
  Play(1.0f);  // the first video has loaded (or failed to)
  Payout p;
  Request(m, p);
  switch (c.player) {
    case Player::WatchAndClose:
      Play(config.videoSeconds + 0.5f);
      // A failed load or show leaves nothing on screen and so nothing to click.
      if (network_->NowShowing() != Showing::Nothing) ClickClose();
      break;
    case Player::WatchAndWait:
      break;
    case Player::CloseEarly:
      Play(1.0f);
      if (network_->NowShowing() != Showing::Nothing) ClickClose();
      break;
    case Player::LeaveTheScene:
      Play(1.0f);
      // Replaces the scene with the request still open. The video plays on and closes itself, and
      // its outcome must reach neither counter.
      Load("Next level", [](platform::Scene& s) { s.CreateObject("Services").AddComponent<Templates::DelayHandler>(); });
      break;
  }
  Play(20.0f);  // every late event has come by now
  EXPECT_EQ(network_->NowShowing(), Showing::Nothing);
  switch (c.paid) {
    case Paid::Multiplied:
      EXPECT_EQ(p.multiplied, 1);
      EXPECT_EQ(p.plain, 0);
      break;
    case Paid::Plain:
      EXPECT_EQ(p.multiplied, 0);
      EXPECT_EQ(p.plain, 1);
      break;
    case Paid::Nothing:
      EXPECT_EQ(p.Total(), 0);
      break;
  }
  EXPECT_FALSE(m.IsRewardedShowPending());
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedAdsNetwork, EventOrders,
    testing::Values(
        OrderCase{"RewardBeforeClose", [](auto& c) { c.order = RewardedEventOrder::RewardThenClose; },
                  Player::WatchAndClose, Paid::Multiplied},
        OrderCase{"RewardBeforeAutoClose",
                  [](auto& c) {
                    c.order = RewardedEventOrder::RewardThenClose;
                    c.autoCloseSeconds = 1.0f;
                  },
                  Player::WatchAndWait, Paid::Multiplied},
        OrderCase{"RewardWhileStillOnScreen", [](auto& c) { c.order = RewardedEventOrder::RewardAtEnd; },
                  Player::WatchAndClose, Paid::Multiplied},
        // A close that comes first counts as a discard; the reward after it pays no one.
        OrderCase{"CloseBeforeReward", [](auto& c) { c.order = RewardedEventOrder::CloseThenReward; },
                  Player::WatchAndClose, Paid::Plain},
        OrderCase{"CloseWithoutReward", [](auto& c) { c.order = RewardedEventOrder::CloseWithoutReward; },
                  Player::WatchAndClose, Paid::Plain},
        OrderCase{"ClosedBeforeTheEnd", [](auto& c) { c.order = RewardedEventOrder::RewardAtEnd; },
                  Player::CloseEarly, Paid::Plain},
        OrderCase{"ShowFailure", [](auto& c) { c.showFailRate = 1.0f; }, Player::WatchAndClose, Paid::Plain},
        OrderCase{"LoadFailuresInARow",
                  [](auto& c) {
                    // A fill rate of 0 makes each load fail, so the request finds no video and has
                    // to be answered plain.
                    c.fillRate = 0.0f;
                    c.failureKinds = {LoadFailureKind::NoFill, LoadFailureKind::Offline, LoadFailureKind::Timeout};
                  },
                  Player::WatchAndClose, Paid::Plain},
        // Loaded at 0.5 s, stale at 0.9 s, loaded again only at 1.4 s: asked for at 1 s.
        OrderCase{"GoneStaleJustBefore", [](auto& c) { c.expirySeconds = 0.4f; }, Player::WatchAndClose, Paid::Plain},
        OrderCase{"SceneReplacedDuringTheVideo", [](auto& c) { c.autoCloseSeconds = 0.5f; }, Player::LeaveTheScene,
                  Paid::Nothing}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// The default order pays at the click on close, not when the video ends: at 3.5 s the 3 s video is
// over and nothing has come. ElementsAre with one entry also demands that the close adds no
// discard after the reward.
TEST_F(Simulated, ARewardAtTheCloseComesBeforeTheClose) {
  AdsManager& m = Start(Quick());
  Play(1.0f);
  std::vector<std::string> order;
  m.onRewardedAdRewarded.Add([&order] { order.push_back("rewarded"); });
  m.onRewardedAdFailedOrDiscarded.Add([&order] { order.push_back("discarded"); });
  m.ShowRewardedAd("Shop_Coins");
  Play(3.5f);
  EXPECT_TRUE(order.empty()) << "nothing before the player closes the finished video";
  ClickClose();
  Frame();
  EXPECT_THAT(order, testing::ElementsAre("rewarded"));
  EXPECT_EQ(log_.Count("Rewarded ad rewarded."), 1);
}

TEST_F(Simulated, AMixOfOrdersPaysEveryRequestExactlyOnce) {
  SimulatedAdsConfig config = Quick();
  config.order = RewardedEventOrder::Mixed;
  config.showFailRate = 0.2f;
  config.fillRate = 0.7f;
  config.failureKinds = {LoadFailureKind::NoFill, LoadFailureKind::Offline};
  config.rewardedRetrySeconds = 0.5f;
  config.autoCloseSeconds = 0.3f;
  AdsManager& m = Start(config);
  // Sized once and not grown: Request keeps references to the elements, which a reallocation would
  // leave dangling.
  std::vector<Payout> payouts(60);
  int multiplied = 0;
  for (Payout& p : payouts) {
    // Two seconds cover a retry after 0.5 s and a load of 0.5 s, so a video has a fair chance of
    // being ready. The 5 s after the request cover the 3 s video, its close 0.3 s later and a
    // reward that comes after the close.
    Play(2.0f);
    Request(m, p);
    Play(config.videoSeconds + 2.0f);
    EXPECT_EQ(p.Total(), 1);
    multiplied += p.multiplied;
  }
  Play(5.0f);
  // Counts all of them again at the end, since an event of a later request might have paid an
  // earlier one too.
  for (const Payout& p : payouts) EXPECT_EQ(p.Total(), 1);
  // The mix delivers both outcomes.
  EXPECT_GT(multiplied, 10);
  // The bounds are wide, as they just rule out one outcome swallowing the other; with the seed
  // from Quick the draws repeat from run to run.
  EXPECT_LT(multiplied, 50);
}

// ---------------------------------------------------------------------------
// Loads, availability, main thread
// ---------------------------------------------------------------------------

TEST_F(Simulated, TheRewardedVideoLoadsAfterItsLatencyAndTellsItsAvailability) {
  AdsManager& m = Start(Quick());
  EXPECT_FALSE(m.IsRewardedReady());
  Play(0.45f);
  EXPECT_FALSE(m.IsRewardedReady());
  Play(0.1f);
  EXPECT_TRUE(m.IsRewardedReady());
  Frame();
  EXPECT_EQ(log_.Count("Rewarded ad available."), 1);
}

TEST_F(Simulated, AvailabilityFlapsWhenLoadedAdsGoStale) {
  SimulatedAdsConfig config = Quick();
  // With 0.5 s to load again, one round takes 2.5 s. The next expiry would be at 10 s, just after
  // the 9.5 s played, which is why there are four arrivals and three losses.
  config.expirySeconds = 2.0f;
  Start(config);
  Play(9.5f);
  // Loaded at 0.5 s, stale at 2.5, loaded at 3, stale at 5, loaded at 5.5, stale at 7.5, loaded at 8.
  EXPECT_EQ(log_.Count("Rewarded ad available."), 4);
  EXPECT_EQ(log_.Count("Rewarded ad not available"), 3);
}

TEST_F(Simulated, OutcomesArriveFromTheFrameLoopNeverInsideTheRequest) {
  SimulatedAdsConfig config = Quick();
  config.showFailRate = 1.0f;
  AdsManager& m = Start(config);
  Play(1.0f);
  Payout p;
  // With every show failing, the answer is known early, yet the caller must not be called back
  // from inside ShowRewardedAd: the count is 0 on return and 1 after a single frame.
  Request(m, p);
  EXPECT_EQ(p.Total(), 0) << "inside the request";
  Frame();
  EXPECT_EQ(p.plain, 1);
  EXPECT_TRUE(log_.Contains("Rewarded video SHOW failed.Description = The ad expired before it could play "));
}

TEST_F(Simulated, InterstitialLoadFailuresInARowAreRetriedWithTheManagersBackOff) {
  SimulatedAdsConfig config = Quick();
  config.fillRate = 0.0f;
  config.failureKinds = {LoadFailureKind::Offline};  // answers at the next drain
  Start(config);
  // The failures fall at about 0, 2, 6, 14 and 30 s, as the wait starts at 2 s and doubles; the
  // extra 0.5 s lets the fifth one arrive.
  Play(2.0f + 4.0f + 8.0f + 16.0f + 0.5f);
  EXPECT_EQ(log_.Count("Interstitial LOAD failed.Description = Network unreachable "), 5);
  EXPECT_EQ(AdsManager::Instance().InterRetryAttempt(), 5);
}

TEST_F(Simulated, ATimedOutLoadFailsAfterItsTimeOut) {
  SimulatedAdsConfig config = Quick();
  config.fillRate = 0.0f;
  config.failureKinds = {LoadFailureKind::Timeout};
  // The time-out takes the place of the 0.5 s latency rather than adding to it, or the failure
  // would come at 4.5 s and miss the check at 4.1 s.
  config.timeoutSeconds = 4.0f;
  Start(config);
  Play(3.9f);
  EXPECT_EQ(log_.CountContaining("Interstitial LOAD failed"), 0);
  Play(0.2f);
  EXPECT_EQ(log_.Count("Interstitial LOAD failed.Description = Request timed out "), 1);
}

TEST_F(Simulated, AWatchedInterstitialClosesAndFreezesTheNext) {
  SimulatedAdsConfig config = Quick();
  config.autoCloseSeconds = 0.0f;
  AdsManager& m = Start(config);
  Play(1.0f);
  Counters c;
  AddCounters(m, c);
  m.ShowInterstitialAd();
  EXPECT_EQ(network_->NowShowing(), Showing::Interstitial);
  Play(config.interstitialSeconds + 0.2f);
  EXPECT_EQ(network_->NowShowing(), Showing::Nothing);
  EXPECT_EQ(c.inter, 1);
  EXPECT_TRUE(m.IsInterFreezed());
  EXPECT_TRUE(log_.Contains("Interstitial ad showed."));
}

// ---------------------------------------------------------------------------
// On screen
// ---------------------------------------------------------------------------

TEST_F(Simulated, TheVideoCountsDownOnItsFullScreenAndItsCloseButtonEndsIt) {
  SimulatedAdsConfig config = Quick();
  config.videoSeconds = 5.0f;
  config.order = RewardedEventOrder::RewardAtEnd;
  AdsManager& m = Start(config);
  Play(1.0f);
  Payout p;
  Request(m, p);
  const auto& screens = network_->GetScreens();
  ASSERT_NE(screens.fullscreen.Get(), nullptr);
  EXPECT_TRUE(screens.fullscreen->ActiveInHierarchy());
  EXPECT_EQ(screens.countdown->text, "5");
  EXPECT_EQ(screens.placement->text, "placement CoinMultiplicator");
  // At 2.1 s of 5 there are 2.9 s left, shown rounded up as 3, and the bar is at about 0.42,
  // inside the tolerance around 0.4.
  Play(2.1f);
  EXPECT_EQ(screens.countdown->text, "3");
  EXPECT_NEAR(screens.progress->FillAmount(), 0.4f, 0.06f);
  Play(3.0f);
  EXPECT_EQ(screens.caption->text, "Reward earned: close the ad");
  EXPECT_TRUE(screens.fullscreen->ActiveInHierarchy()) << "it waits for the player";
  EXPECT_EQ(p.multiplied, 1) << "paid at the end, while still on screen";
  ClickClose();
  EXPECT_FALSE(screens.fullscreen->ActiveInHierarchy());
  Play(1.0f);
  EXPECT_EQ(p.Total(), 1);
}

TEST_F(Simulated, TheFullScreenVideoTakesEveryTapAwayFromTheGameBelow) {
  AdsManager& m = Start(Quick());
  int gameTaps = 0;
  platform::ui::Button* play = nullptr;
  Load("Level", [&](platform::Scene& s) {
    platform::SceneObject& canvas = MakeCanvas(s);
    play = &MakeButton(s, canvas, "Play", {0, 0});
    play->onClick.Add([&gameTaps] { ++gameTaps; });
  });
  Play(1.0f);
  // The first tap proves that the button can be hit where it is; without it, the unchanged count
  // under the video would show nothing.
  ClickOn(play->GetSceneObject(), [this] { Frame(); });
  EXPECT_EQ(gameTaps, 1) << "the button works";
  Payout p;
  Request(m, p);
  ClickOn(play->GetSceneObject(), [this] { Frame(); });
  EXPECT_EQ(gameTaps, 1) << "the video covers it";
}

TEST_F(Simulated, TheBannerStripShowsWhileShownAndLoaded) {
  SimulatedAdsConfig config = Quick();
  AdsManager& m = Start(config);
  // Asked for before the banner has loaded; the network remembers the wish and shows the strip
  // once the 0.5 s are over.
  network_->ShowBanner();
  EXPECT_FALSE(network_->IsBannerVisible()) << "still loading";
  Play(0.6f);
  EXPECT_TRUE(network_->IsBannerVisible());
  ASSERT_NE(network_->GetScreens().banner.Get(), nullptr);
  EXPECT_TRUE(network_->GetScreens().banner->ActiveInHierarchy());
  network_->HideBanner();
  EXPECT_FALSE(network_->GetScreens().banner->ActiveInHierarchy());
  network_->ShowBanner();
  EXPECT_TRUE(network_->GetScreens().banner->ActiveInHierarchy());
  m.DisableInterAndBannerAds();
  EXPECT_FALSE(network_->GetScreens().banner->ActiveInHierarchy());
}

TEST_F(Simulated, ItsScreensOutliveSceneChangesWithTheManager) {
  AdsManager& m = Start(Quick());
  Play(1.0f);
  Payout p;
  Request(m, p);
  // An empty scene replaces the first while the video plays. Screens that belonged to a scene
  // would go with it; these must stay and still take the click on close after the 3 s video has
  // run out.
  Load("Level", [](platform::Scene&) {});
  ASSERT_NE(network_->GetScreens().fullscreen.Get(), nullptr);
  EXPECT_TRUE(network_->GetScreens().fullscreen->ActiveInHierarchy());
  Play(5.0f);
  ClickClose();
  EXPECT_EQ(network_->NowShowing(), Showing::Nothing);
}

// ---------------------------------------------------------------------------
// Knobs and seeds
// ---------------------------------------------------------------------------

struct BadKnob {
  const char* name;
  std::function<void(SimulatedAdsConfig&)> tweak;
  const char* message;
};
void PrintTo(const BadKnob& c, std::ostream* os) { *os << c.name; }

class Knobs : public testing::TestWithParam<BadKnob> {};

// An exception of another type is not caught here and fails the test. The NaN case matters because
// NaN makes both comparisons of a plain range check, below 0 and above 1, come out false.
TEST_P(Knobs, OutOfRangeValuesAreRefusedWithTheKnobsName) {
  SimulatedAdsConfig config;
  GetParam().tweak(config);
  try {
    config.Validate();
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedAdsNetwork, Knobs,
    testing::Values(BadKnob{"FillAboveOne", [](auto& c) { c.fillRate = 1.5f; }, "the fill rate must be in 0..1, got 1.5"},
                    BadKnob{"NegativeLatency", [](auto& c) { c.latencyMin = -1.0f; }, "the shortest latency"},
                    BadKnob{"LatencyRangeReversed",
                            [](auto& c) {
                              c.latencyMin = 3.0f;
                              c.latencyMax = 1.0f;
                            },
                            "the longest latency (1 s) is below the shortest (3 s)"},
                    BadKnob{"VideoTooShort", [](auto& c) { c.videoSeconds = 0.1f; }, "the video length"},
                    BadKnob{"NaNShowFailure", [](auto& c) { c.showFailRate = std::nanf(""); }, "the show failure rate"},
                    BadKnob{"NoFailureKind", [](auto& c) { c.failureKinds.clear(); }, "at least one failure kind"},
                    BadKnob{"UnknownOrder", [](auto& c) { c.order = static_cast<RewardedEventOrder>(9); },
                            "unknown event order"}),
    [](const testing::TestParamInfo<BadKnob>& info) { return std::string(info.param.name); });

TEST(SimulatedAdsKnobs, NamesReadBackAsTheyAreWritten) {
  for (auto o : {RewardedEventOrder::RewardThenClose, RewardedEventOrder::RewardAtEnd, RewardedEventOrder::CloseThenReward,
                 RewardedEventOrder::CloseWithoutReward, RewardedEventOrder::Mixed})
    EXPECT_EQ(Templates::Ads::ParseOrder(Templates::Ads::OrderName(o)), o);
  for (auto k : {LoadFailureKind::NoFill, LoadFailureKind::Timeout, LoadFailureKind::Offline})
    EXPECT_EQ(Templates::Ads::ParseFailureKind(Templates::Ads::FailureKindName(k)), k);
  // A spelling that is not one of the written names must give an empty result, not some default
  // order.
  EXPECT_FALSE(Templates::Ads::ParseOrder("reward-then-close"));
}

// The network's own lines of a scripted session: requests every 3 s for a minute.
std::vector<std::string> Session(uint64_t seed) {
  // Declared outside the inner block since the runtime holds a pointer to the clock; the block
  // ends the runtime before the captured lines are read.
  platform::ManualWallClock wall;
  platform::log::LogCapture log;
  std::vector<std::string> lines;
  {
    platform::RuntimeOptions o;
    // The same in all sessions, so a difference between two of them can come from config.seed
    // alone.
    o.seed = 99;
    o.wallClock = &wall;
    platform::Runtime runtime(o);
    SimulatedAdsConfig config;
    config.seed = seed;
    config.order = RewardedEventOrder::Mixed;
    config.fillRate = 0.6f;
    config.showFailRate = 0.2f;
    config.autoCloseSeconds = 0.5f;
    runtime.Service<AdsImplFactory>().Set([config](AdsManager& m) -> std::unique_ptr<IAdsImpl> {
      return std::make_unique<SimulatedAdsNetwork>(m.GetSceneObject(), config);
    });
    runtime.Catalog().Set("First", [](platform::Scene& s) {
      s.CreateObject("Services").AddComponent<Templates::DelayHandler>();
      s.CreateObject("Ads").AddComponent<AdsManager>();
    });
    runtime.LoadSceneNow("First");
    // 3600 frames of 16 ms are 57.6 s; a request every 180 frames is one each 2.88 s, 20 in all,
    // the first before any video has loaded.
    for (int frame = 0; frame < 60 * 60; ++frame) {
      if (frame % 180 == 0) AdsManager::Instance().ShowRewardedAd("Shop_Coins");
      // The network times its loads by the wall clock, so that clock has to move by the same 16 ms
      // as the frame.
      wall.Advance(16);
      runtime.Tick(0.016f);
    }
  }
  for (const auto& line : log.Texts())
    if (line.rfind("Simulated ads:", 0) == 0) lines.push_back(line);
  return lines;
}

TEST(SimulatedAdsDeterminism, TheSameSeedGivesTheSameEventsAndAnotherSeedOthers) {
  const auto a = Session(5);
  // Two empty sessions would be equal too; the size check makes sure that there are events to
  // compare.
  EXPECT_GT(a.size(), 20u);
  EXPECT_EQ(a, Session(5));
  EXPECT_NE(a, Session(6));
}

}  // namespace
}  // namespace ads_test
