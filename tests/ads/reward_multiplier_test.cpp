// The reward multiplier: its zones at their bounds, the swing frame by frame, the needle,
// and the screen as the level builder makes it, clicked through the UI: the multiplied and
// the plain payouts into the wallet, the coin flight, the delayed no-thanks button, and one
// payout per offer whatever the player and the ads network do.

#include "ads/reward_multiplier/multiplier_indicator.h"
#include "ads/reward_multiplier/multiplier_screen.h"
#include "ads/reward_multiplier/reward_multiplier_panel.h"
#include "ads/simulated_ads_network.h"

#include "ads_fixture.h"
#include "ui_helpers.h"

#include "economy/coin_animator.h"
#include "economy/currency_viewer.h"
#include "economy/player_wallet.h"
#include "pooling/object_pooler.h"
#include "support/allocation_counter.h"

#include <gmock/gmock.h>

#include <cmath>

namespace ads_test {
namespace {

using Templates::PlayerWallet;
using Templates::Ads::DirectionalIndicator_Arc;
using Templates::Ads::DirectionalIndicator_Slider;
using Templates::Ads::MultiplierForValue;
using Templates::Ads::MultiplierIndicator_Slider;
using Templates::Ads::MultiplierScreenLayout;
using Templates::Ads::RewardMultiplierPanel;
using State = RewardMultiplierPanel::OfferState;

// ---------------------------------------------------------------------------
// Zones and the swing
// ---------------------------------------------------------------------------

TEST(MultiplierZones, AtTheirBounds) {
  struct Case {
    float value;
    int32_t multiplier;
  };
  // The upper bounds belong to the inner zone: 50 still gives 5 and 50.5 gives 4, 100 gives 4 and
  // 100.5 gives 3, 140 gives 3 and 140.5 gives 2. The sign does not matter. NaN compares false
  // with any bound, and the expected result for it is the lowest multiplier.
  const Case cases[] = {{0, 5},      {50, 5},     {-50, 5},  {50.5f, 4},  {-50.5f, 4}, {100, 4},
                        {-100, 4},   {100.5f, 3}, {140, 3},  {-140, 3},   {140.5f, 2}, {-140.5f, 2},
                        {180, 2},    {1e9f, 2},   {std::nanf(""), 2}};
  for (const Case& c : cases) EXPECT_EQ(MultiplierForValue(c.value), c.multiplier) << "value " << c.value;
}

class Swing : public testing_support::RuntimeTest {
 protected:
  // The slider runs from minus to plus range, while maxAngle is the point where the swing turns.
  // They are separate so that a test can place the turning point inside or outside what the slider
  // can show.
  void Build(int32_t maxAngle, int32_t step, float range) {
    Load("Swing", [=, this](platform::Scene& s) {
      platform::SceneObject& canvas = MakeCanvas(s);
      platform::SceneObject& o = MakeBox(s, canvas, "Swing", {0, 0}, {600, 20});
      slider_ = &o.AddComponent<platform::ui::Slider>();
      slider_->SetMinValue(-range);
      slider_->SetMaxValue(range);
      swing_ = &o.AddComponent<MultiplierIndicator_Slider>();
      swing_->_angleSlider = slider_;
      swing_->_maxAngle = maxAngle;
      swing_->_angleStep = step;
      // Collects what the event tells, in order, so a test can compare it with the slider's values
      // frame by frame.
      swing_->OnMultiplierValueChanged.Add([this](int32_t m) { told_.push_back(m); });
    });
  }
  // One reading after each frame, so the list has as many entries as frames were run.
  std::vector<float> Values(int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
      Frame();
      out.push_back(slider_->Value());
    }
    return out;
  }

  platform::ui::Slider* slider_ = nullptr;
  MultiplierIndicator_Slider* swing_ = nullptr;
  std::vector<int32_t> told_;
};

TEST_F(Swing, StepsEveryFrameTurnsAtTheMaximumAndTellsEachNewMultiplier) {
  Build(150, 60, 180);
  Frame();
  EXPECT_TRUE(Values(3) == std::vector<float>({0, 0, 0})) << "idle until started";
  swing_->StartCount();
  // Steps of 60 do not hit the maximum of 150 exactly: 120 is still below it, so the value goes on
  // to 180 and turns from there. A turning point may thus be passed by up to one step.
  EXPECT_THAT(Values(8), testing::ElementsAre(60, 120, 180, 120, 60, 0, -60, -120));
  // Each of the eight values falls into another zone than the one before it: 60 gives 4, 120 gives
  // 3, 180 gives 2, and so on back through 5 at 0. That is why there are as many entries as
  // frames.
  EXPECT_THAT(told_, testing::ElementsAre(4, 3, 2, 3, 4, 5, 4, 3));
  swing_->StopCount();
  EXPECT_THAT(Values(3), testing::ElementsAre(-120, -120, -120));
  told_.clear();
  swing_->StartCount();
  // Both the position and the direction survive the stop: from -120 the swing goes on down to -180
  // and turns there, instead of starting again at 0.
  EXPECT_THAT(Values(2), testing::ElementsAre(-180, -120)) << "on from where it stopped";
  EXPECT_THAT(told_, testing::ElementsAre(2, 3));
}

TEST_F(Swing, TheFirstActiveFrameTellsAMultiplierEvenInTheCentre) {
  // With steps of 2 the value stays well inside the innermost zone for both frames, so one entry
  // shows two things: the first multiplier is told although no bound was crossed, and an unchanged
  // one is not told again.
  Build(150, 2, 180);
  swing_->StartCount();
  Frame();
  Frame();
  EXPECT_THAT(told_, testing::ElementsAre(5));
}

TEST_F(Swing, ATurningPointTheSliderCannotReachIsReported) {
  // The slider clamps at 180, so its value could not get to a turning point of 200, and a swing
  // that waits for it would stay at the end.
  Build(200, 10, 180);
  Frame();
  EXPECT_EQ(log_.CountContaining("the field '_maxAngle' (200) lies beyond the slider's range -180..180"), 1);
}

struct ArcCase {
  const char* name;
  // Zero puts the needle on its target in the same frame; a value above zero lets it approach the
  // target over several frames.
  float smoothStep;
};
void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class Needle : public testing_support::RuntimeTest, public testing::WithParamInterface<ArcCase> {};

TEST_P(Needle, FollowsTheSliderExactlyOrLagsBehindIt) {
  platform::ui::Slider* slider = nullptr;
  DirectionalIndicator_Arc* arc = nullptr;
  platform::ui::RectTransform* pin = nullptr;
  Load("Dial", [&](platform::Scene& s) {
    platform::SceneObject& canvas = MakeCanvas(s);
    platform::SceneObject& o = MakeBox(s, canvas, "Slider", {0, 0}, {600, 20});
    slider = &o.AddComponent<platform::ui::Slider>();
    slider->SetMinValue(-180);
    slider->SetMaxValue(180);
    pin = MakeBox(s, canvas, "Needle", {0, 0}, {20, 300}).GetComponent<platform::ui::RectTransform>();
    arc = &o.AddComponent<DirectionalIndicator_Arc>();
    arc->rollBar = slider;
    arc->pinContainer = pin;
    // The turn at the slider's upper end. The needle's target is the slider's share of its maximum
    // times this value: 90 / 180 * -90 = -45 degrees.
    arc->step = -90.0f;
    arc->smoothStep = GetParam().smoothStep;
  });
  // Euler angles may come back as 0 to 360, so 315 is folded to -45 to make the comparisons below
  // work with signs.
  auto turn = [&] {
    const float z = platform::EulerAngles(pin->GetTransform().LocalRotation()).z;
    return z > 180.0f ? z - 360.0f : z;
  };
  Frame();
  slider->SetValue(90.0f);  // half way: the needle's target is −45°
  Frame();
  if (GetParam().smoothStep == 0.0f) {
    EXPECT_NEAR(turn(), -45.0f, 1e-3f);
  } else {
    // After one frame the smoothed needle must be between its start at 0 and the target, with at
    // least one degree left to go.
    EXPECT_GT(turn(), -45.0f + 1.0f) << "lags behind";
    EXPECT_LT(turn(), 0.0f) << "but follows";
    // Plenty of frames for the approach to settle; the tolerance is wider than in the exact case,
    // as a smoothed value closes in on its target bit by bit.
    Frames(600);
    EXPECT_NEAR(turn(), -45.0f, 0.05f) << "and catches up";
  }
}

INSTANTIATE_TEST_SUITE_P(DirectionalIndicator_Arc, Needle,
                         testing::Values(ArcCase{"Unsmoothed", 0.0f}, ArcCase{"Smoothed", 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Swing, ADirectionalSliderSetsTheValueWithItsDirection) {
  Build(150, 1, 180);
  DirectionalIndicator_Slider& d = slider_->GetSceneObject().AddComponent<DirectionalIndicator_Slider>();
  d.slider = slider_;
  // The swing was built but not started, so it does not write to the slider while this component
  // does.
  d.SetValue(40);
  EXPECT_EQ(slider_->Value(), 40.0f);
  d.ChangeDirection();
  d.SetValue(40);
  EXPECT_EQ(slider_->Value(), -40.0f);
  // The direction is applied before the clamp: 1000 becomes -1000 and ends at the lower bound of
  // -180.
  d.SetValue(1000);
  EXPECT_EQ(slider_->Value(), -180.0f) << "the slider clamps";
}

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------

class MultiplierScreen : public AdsTest {
 protected:
  // The pool refers to the template by a plain pointer while the fixture owns it. The template is
  // declared before the pool, so it is destroyed after the fixture's own hold on the pool.
  MultiplierScreen() {
    coinTemplate_ = std::make_unique<platform::SceneObject>(platform::Name("CoinUI"));
    coinPool_ = std::make_shared<ObjectPooling::Pool>();
    coinPool_->templateObject = coinTemplate_.get();
  }

  /// The ads manager's first scene, then a level with the wallet, the coin counter, the
  /// coin flight and the multiplier screen; returns after the level's first frame.
  void OpenLevel(MultiplierScreenLayout layout = {}) {
    // The manager has to exist first. It is kept across the load, so the panel finds it in the
    // level just as it would in the game.
    StartManager();
    Load("Level", [this, layout](platform::Scene& s) {
      platform::SceneObject& services = s.CreateObject("Services");
      services.AddComponent<Templates::DelayHandler>();
      services.AddComponent<PlayerWallet>();
      services.AddComponent<ObjectPooling::ObjectPooler>().pools.emplace_back(coinPool_);
      platform::SceneObject& canvas = MakeCanvas(s);
      platform::SceneObject& counter = MakeBox(s, canvas, "Counter", {400, 900}, {200, 80});
      auto& viewer = counter.AddComponent<Templates::UI::CurrencyViewer>();
      viewer._coinsText = &counter.AddComponent<platform::ui::Text>();
      viewer._coinImage = &counter;
      panel_ = &Templates::Ads::BuildRewardMultiplierScreen(s, canvas, layout);
      flight_ = &MakeBox(s, canvas, "Coins", {}, {}, /*fill=*/true);
      flight_->AddComponent<Templates::UI::CoinAnimator>();
    });
    Frame();
  }
  void Show(int32_t reward = 125) {
    panel_->ShowPanel(reward, [this] { ++closed_; });
  }

  int32_t Coins() { return PlayerWallet::Instance().GetCurrencyCurrentValue("Coin"); }
  std::string Amount() const { return panel_->coinsText->text; }
  bool Open() const { return panel_->GetSceneObject().ActiveInHierarchy(); }
  bool NoThanksShown() const { return panel_->noThanksButton->GetSceneObject().ActiveInHierarchy(); }
  // Pooled coins remain in the hierarchy when they are not in use, so active children are counted
  // and not children as such.
  size_t CoinsFlying() const {
    size_t n = 0;
    platform::Transform& t = flight_->GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) n += t.Child(i).Owner().ActiveSelf() ? 1 : 0;
    return n;
  }
  void ClickWatch() { ClickOn(panel_->getRewardButton->GetSceneObject(), [this] { Frame(); }); }
  void ClickNoThanks() { ClickOn(panel_->noThanksButton->GetSceneObject(), [this] { Frame(); }); }
  /// Frames until the needle shows `multiplier` (a slow swing keeps it there a while).
  void SwingTo(int32_t multiplier) {
    // The limit of 2000 frames turns a multiplier that the needle does not reach into a failed
    // assertion instead of an endless loop.
    for (int i = 0; i < 2000 && panel_->CurrentMultiplierValue() != multiplier; ++i) Frame();
    ASSERT_EQ(panel_->CurrentMultiplierValue(), multiplier);
    // Moves the needle away from the zone's edge, so that the frames used by the click that
    // follows do not carry it out again. With a step of 1 the zone of 3 spans 101 to 140, which
    // leaves ample room.
    Frames(5);
  }

  std::unique_ptr<platform::SceneObject> coinTemplate_;
  std::shared_ptr<ObjectPooling::Pool> coinPool_;
  RewardMultiplierPanel* panel_ = nullptr;
  platform::SceneObject* flight_ = nullptr;
  int closed_ = 0;
};

TEST_F(MultiplierScreen, TheAmountFollowsTheNeedleOutFromTheCentre) {
  OpenLevel();
  Show(125);
  Frame();  // the first frame of the swing tells its multiplier
  std::vector<std::string> seen;
  for (int i = 0; i < 60; ++i) {
    // Collapses repeated amounts into one entry, so the list shows the changes and not how many
    // frames each one lasted.
    if (seen.empty() || seen.back() != Amount()) seen.push_back(Amount());
    Frame();
  }
  EXPECT_THAT(seen, testing::IsSupersetOf({"625", "500", "375", "250"}));
  EXPECT_EQ(seen.front(), "625") << "the swing starts in the centre";
  // A reward of 125 gives 625, 500, 375 and 250 for the multipliers 5 to 2. Their order shows that
  // the needle moves outwards through neighbouring zones and skips none.
  EXPECT_THAT(std::vector<std::string>(seen.begin(), seen.begin() + 4), testing::ElementsAre("625", "500", "375", "250"));
}

TEST_F(MultiplierScreen, TheSwingingScreenAllocatesNothingPerFrame) {
  using testing_support::AllocationCounter;
  if (!AllocationCounter::Available()) GTEST_SKIP() << "allocation counting needs the address sanitizer build";
  OpenLevel();
  Show(125);
  // Work done once, such as the first use of each amount and the appearance of the button, has to
  // be over before the counting starts.
  Frames(120);  // warm: every amount has been shown once, the no-thanks button is out
  AllocationCounter::Start();
  Frames(240);  // two full swings: the amount changes, the needle turns
  EXPECT_EQ(AllocationCounter::Stop(), 0);
}

TEST_F(MultiplierScreen, WatchingAtTimesThreePaysThreeHundredSeventyFiveWithOneFlightAndClosesTwoSecondsLater) {
  MultiplierScreenLayout slow;
  // One step per frame keeps the needle in a zone long enough to click there.
  slow.angleStep = 1;
  OpenLevel(slow);
  Show(125);
  SwingTo(3);
  ClickWatch();
  EXPECT_EQ(panel_->State(), State::WaitingForVideo);
  EXPECT_EQ(Calls("ShowRewardedVideo CoinMultiplicator"), 1);
  // The watch button is dimmed and locked while the video is pending, so a second press cannot ask
  // for another one.
  EXPECT_FLOAT_EQ(panel_->getRewardButtonCanvas->alpha, 0.5f);
  EXPECT_FALSE(panel_->getRewardButtonCanvas->interactable);
  // The amount is noted after the click and compared 30 frames later: what the player saw when
  // pressing is what the video will pay.
  const std::string stopped = Amount();
  Frames(30);
  EXPECT_EQ(Amount(), stopped) << "the needle stopped";
  ads_->rewardedRewarded();
  // 3 * 125 = 375 is in the wallet as soon as the reward arrives. The coins in flight are for
  // show; the total is the same after they land.
  EXPECT_EQ(Coins(), 375);
  EXPECT_EQ(CoinsFlying(), 1u) << "the flight's first coin leaves at once";
  // The close that normally follows a reward must neither add the plain reward nor shut the screen
  // before the coins have had their two seconds.
  ads_->rewardedClosed();
  EXPECT_TRUE(Open());
  // The two runs bracket the closing delay: open at 1.9 s, closed at 2.1 s after the reward.
  RunFor(1.9f);
  EXPECT_TRUE(Open());
  RunFor(0.2f);
  EXPECT_FALSE(Open());
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(Coins(), 375);
}

TEST_F(MultiplierScreen, NoThanksShowsAfterItsDelayOfGameTimeAndPaysThePlainRewardAtOnce) {
  MultiplierScreenLayout layout;
  layout.showNoThanksDelay = 2.0f;
  OpenLevel(layout);
  Show(125);
  runtime_.SetTimeScale(0.0f);
  // Five seconds of real time are more than the delay of 2 s, so a timer on real time would
  // already have shown the button.
  RunFor(5.0f);
  EXPECT_FALSE(NoThanksShown()) << "game time stood still";
  runtime_.SetTimeScale(1.0f);
  RunFor(1.9f);
  EXPECT_FALSE(NoThanksShown());
  RunFor(0.2f);
  EXPECT_TRUE(NoThanksShown());
  ClickNoThanks();
  EXPECT_EQ(Coins(), 125);
  // The plain reward skips the coin flight, which is also why the screen has nothing to wait for
  // and closes within the click.
  EXPECT_EQ(CoinsFlying(), 0u);
  EXPECT_FALSE(Open());
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(Calls("ShowRewardedVideo CoinMultiplicator"), 0);
}

struct RefusalCase {
  const char* name;
  bool ready;
  // Null when the request is refused inside the click, as no show then exists that could have an
  // outcome.
  std::function<void(ScriptedAds&)> outcome;  // after the show was asked for
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PlainReward : public MultiplierScreen, public testing::WithParamInterface<RefusalCase> {};

TEST_P(PlainReward, AVideoThatDoesNotPayPaysThePlainRewardAndClosesAtOnce) {
  OpenLevel();
  Show(125);
  Frames(10);
  // Readiness is set between the showing and the click, since it matters at the moment of the
  // request.
  ads_->rewardedAvailable = GetParam().ready;
  ClickWatch();
  if (GetParam().outcome) GetParam().outcome(*ads_);
  EXPECT_EQ(Coins(), 125);
  EXPECT_EQ(CoinsFlying(), 0u);
  EXPECT_FALSE(Open());
  EXPECT_EQ(closed_, 1);
}

// NotReady is settled by the click itself, the others by an event after it. In
// ClosedBeforeItsReward the close decides: it pays 125, and the reward behind it adds nothing and
// does not call the closing callback again.
INSTANTIATE_TEST_SUITE_P(
    RewardMultiplierPanel, PlainReward,
    testing::Values(RefusalCase{"NotReady", false, nullptr},
                    RefusalCase{"ShowFailed", true, [](ScriptedAds& a) { a.rewardedShowFailed("expired"); }},
                    RefusalCase{"Discarded", true, [](ScriptedAds& a) { a.rewardedClosed(); }},
                    RefusalCase{"ClosedBeforeItsReward",
                                true,
                                [](ScriptedAds& a) {
                                  a.rewardedClosed();
                                  a.rewardedRewarded();
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiplierScreen, NoThanksWhileTheVideoIsPendingPaysOnceAndTheVideoPaysNothingAfterIt) {
  // Regression: the plain-reward handler stayed with the ads manager after the no-thanks
  // button paid, so the video's outcome paid (and closed the screen) a second time.
  MultiplierScreenLayout layout;
  // The button has to be out before the watch button is pressed, so the delay is shorter than the
  // one second run below.
  layout.showNoThanksDelay = 0.5f;
  OpenLevel(layout);
  Show(125);
  RunFor(1.0f);
  ClickWatch();
  ASSERT_TRUE(NoThanksShown());
  ClickNoThanks();  // an ads network that never answers must not hold the player
  EXPECT_EQ(Coins(), 125);
  EXPECT_EQ(closed_, 1);
  // Both events come one after the other in the same level, as a network might send them after the
  // player has already left the offer.
  for (const char* outcome : {"reward", "close"}) {
    SCOPED_TRACE(outcome);
    std::string(outcome) == "reward" ? ads_->rewardedRewarded() : ads_->rewardedClosed();
    // Longer than the two seconds a multiplied payout waits before it closes, so a late second
    // closing would still be counted.
    RunFor(3.0f);
    EXPECT_EQ(Coins(), 125);
    EXPECT_EQ(CoinsFlying(), 0u);
    EXPECT_EQ(closed_, 1);
  }
}

TEST_F(MultiplierScreen, AfterAMultipliedPayoutTheNoThanksButtonPaysNothing) {
  MultiplierScreenLayout layout;
  layout.showNoThanksDelay = 0.5f;
  OpenLevel(layout);
  Show(125);
  RunFor(1.0f);
  ClickWatch();
  ads_->rewardedRewarded();
  // Taken as a reference because this test does not steer the needle. The lowest multiplier is 2,
  // so at least 2 * 125 = 250 must have been paid.
  const int32_t paid = Coins();
  EXPECT_GE(paid, 250);
  EXPECT_FALSE(NoThanksShown()) << "nothing left to decline while the coins fly in";
  // Pressed all the same (a click that began before the payout, a script):
  panel_->noThanksButton->onClick.Invoke();
  RunFor(3.0f);
  EXPECT_EQ(Coins(), paid);
  EXPECT_EQ(closed_, 1);
}

TEST_F(MultiplierScreen, ASecondShowingIsAFreshOfferWithOneListenerPerButton) {
  OpenLevel();
  Show(125);
  RunFor(0.5f);
  ads_->rewardedAvailable = false;
  ClickWatch();  // refused at once: plain reward, closed
  ASSERT_EQ(closed_, 1);
  ads_->rewardedAvailable = true;
  // The same panel is used again. Its buttons, its state and the delay all have to start afresh,
  // and the listeners of the first showing must not pile up.
  Show(100);
  EXPECT_TRUE(Open());
  EXPECT_FLOAT_EQ(panel_->getRewardButtonCanvas->alpha, 1.0f);
  EXPECT_TRUE(panel_->getRewardButtonCanvas->interactable);
  EXPECT_FALSE(NoThanksShown()) << "the no-thanks button waits for its delay again";
  RunFor(0.5f);
  ClickWatch();
  // The refused request of the first showing did not get as far as the implementation, so one call
  // is the whole count; a doubled listener would make it two.
  EXPECT_EQ(Calls("ShowRewardedVideo CoinMultiplicator"), 1) << "one press, one request";
  ads_->rewardedRewarded();
  // The first 125 is the plain reward of the refused offer. The second part uses the new reward of
  // 100 and the multiplier at which the needle stopped: at 5, for instance, the wallet holds 625.
  EXPECT_EQ(Coins(), 125 + 100 * panel_->CurrentMultiplierValue());
}

TEST_F(MultiplierScreen, TheLevelEndingDuringTheVideoPaysNoOne) {
  OpenLevel();
  Show(125);
  RunFor(0.5f);
  ClickWatch();
  // The new level has a wallet of its own, so a payout that outlived the old screen would be
  // visible there. From here on panel_ refers to the replaced level and is not used.
  Load("Next level", [](platform::Scene& s) {
    s.CreateObject("Services").AddComponent<Templates::DelayHandler>();
    s.CreateObject("Wallet").AddComponent<PlayerWallet>();
  });
  ads_->rewardedRewarded();
  ads_->rewardedClosed();
  EXPECT_EQ(PlayerWallet::Instance().GetCurrencyCurrentValue("Coin"), 0);
}

TEST_F(MultiplierScreen, WithoutAWalletNothingIsPaidTheErrorSaysSoAndTheScreenStillCloses) {
  StartManager();
  // This level has neither a wallet nor a coin flight, and each of the two gaps is expected to log
  // one line of its own.
  Load("Level", [this](platform::Scene& s) {
    s.CreateObject("Services").AddComponent<Templates::DelayHandler>();
    platform::SceneObject& canvas = MakeCanvas(s);
    panel_ = &Templates::Ads::BuildRewardMultiplierScreen(s, canvas, {});
  });
  Frame();
  Show(125);
  RunFor(0.5f);
  ClickWatch();
  ads_->rewardedRewarded();
  EXPECT_EQ(log_.CountContaining("the reward of"), 1);
  EXPECT_EQ(log_.CountContaining("no coin flight"), 1);
  // Covers the closing delay of two seconds: the missing services must not leave the player stuck
  // on the screen.
  RunFor(2.5f);
  EXPECT_EQ(closed_, 1);
}

// ---------------------------------------------------------------------------
// Every event order of the simulated network, through the screen
// ---------------------------------------------------------------------------

struct NetworkCase {
  const char* name;
  // Applied to a configuration that always fills and never fails, so each case states just what
  // differs from it.
  std::function<void(Templates::Ads::SimulatedAdsConfig&)> tweak;
  bool closeEarly;
  bool multiplied;  // else the plain reward
};
void PrintTo(const NetworkCase& c, std::ostream* os) { *os << c.name; }

class ThroughTheNetwork : public MultiplierScreen, public testing::WithParamInterface<NetworkCase> {};

TEST_P(ThroughTheNetwork, TheScreenPaysExactlyOnce) {
  Templates::Ads::SimulatedAdsConfig config;
  config.fillRate = 1.0f;
  // Equal bounds take the randomness out of the latency, so each run has the same timing.
  config.latencyMin = config.latencyMax = 0.2f;
  config.showFailRate = 0.0f;
  config.videoSeconds = 2.0f;
  config.autoCloseSeconds = 0.5f;
  GetParam().tweak(config);
  // Replaces the factory of the scripted ads before the manager starts. ads_ therefore stays null
  // in this suite, and the events come from the simulated network itself.
  runtime_.Service<AdsImplFactory>().Set([config](AdsManager& m) -> std::unique_ptr<IAdsImpl> {
    return std::make_unique<Templates::Ads::SimulatedAdsNetwork>(m.GetSceneObject(), config);
  });
  MultiplierScreenLayout slow;
  slow.angleStep = 1;
  OpenLevel(slow);
  Show(125);
  SwingTo(4);
  ClickWatch();
  auto* network = dynamic_cast<Templates::Ads::SimulatedAdsNetwork*>(&AdsManager::Instance().Impl());
  ASSERT_NE(network, nullptr);
  if (GetParam().closeEarly) {
    // Half a second into a video of two seconds, so the close button is pressed before the reward
    // has been earned.
    RunFor(0.5f);
    ClickOn(network->GetScreens().close->GetSceneObject(), [this] { Frame(); });
  }
  // Long enough for the video, its automatic close and the panel's delay after a multiplied
  // payout, and for a second payout to show up if there were one.
  RunFor(10.0f);
  // The needle was stopped at 4, so a paid video gives 4 * 125 = 500, and the other outcomes give
  // the plain 125.
  EXPECT_EQ(Coins(), GetParam().multiplied ? 500 : 125);
  EXPECT_EQ(closed_, 1);
}

// The order of the events decides: a reward that comes before the close or while the video is on
// screen is multiplied, one that comes after the close is not. ShowFailure and NoFill end in the
// plain reward without a video being watched.
INSTANTIATE_TEST_SUITE_P(
    RewardMultiplierPanel, ThroughTheNetwork,
    testing::Values(
        NetworkCase{"RewardBeforeClose", [](auto& c) { c.order = Templates::Ads::RewardedEventOrder::RewardThenClose; },
                    false, true},
        NetworkCase{"RewardWhileStillOnScreen",
                    [](auto& c) { c.order = Templates::Ads::RewardedEventOrder::RewardAtEnd; }, false, true},
        NetworkCase{"CloseBeforeReward", [](auto& c) { c.order = Templates::Ads::RewardedEventOrder::CloseThenReward; },
                    false, false},
        NetworkCase{"CloseWithoutReward",
                    [](auto& c) { c.order = Templates::Ads::RewardedEventOrder::CloseWithoutReward; }, false, false},
        NetworkCase{"ClosedEarly", [](auto&) {}, true, false},
        NetworkCase{"ShowFailure", [](auto& c) { c.showFailRate = 1.0f; }, false, false},
        NetworkCase{"NoFill", [](auto& c) { c.fillRate = 0.0f; }, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ads_test
