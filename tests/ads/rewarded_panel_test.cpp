// The timed rewarded offer (countdown, lapse, the delayed no-thanks button, the player's
// choice clicked through the UI) and the button that waits for a rewarded video.

#include "ads/rewarded_panel.h"

#include "ads_fixture.h"
#include "ui_helpers.h"

#include "platform/ui/canvas_group.h"

#include <gmock/gmock.h>

#include <cmath>

namespace ads_test {
namespace {

using Templates::Ads::RewardedPanel;
using Templates::Ads::RewardedVideoWaiter;
using Templates::Ads::WaitVisual;

// Tests name just the fields they change, through designated initializers; the rest keep these
// values, so a new default here shifts every test that leaves the field out.
struct PanelSetup {
  int32_t maxTime = 5;
  int32_t minTime = 0;
  bool hideOnTimerEnds = true;
  bool showNoThanksButton = false;
  float showDelay = 2.0f;
};

class Offer : public AdsTest {
 protected:
  // Builds the offer inactive and runs one frame, so nothing counts until Show. The builder takes
  // a copy of setup and fills in the panel's fields before the screen is switched off. Show and
  // the helpers below dereference panel_, so a test calls Open first.
  void Open(PanelSetup setup) {
    Load("Screen", [this, setup](platform::Scene& s) {
      s.CreateObject("Services").AddComponent<Templates::DelayHandler>();
      platform::SceneObject& canvas = MakeCanvas(s);
      platform::SceneObject& screen = MakeBox(s, canvas, "Offer", {}, {}, /*fill=*/true);
      panel_ = &screen.AddComponent<RewardedPanel>();
      panel_->maxTime = setup.maxTime;
      panel_->minTime = setup.minTime;
      panel_->hideOnTimerEnds = setup.hideOnTimerEnds;
      panel_->showNoThanksButton = setup.showNoThanksButton;
      panel_->showDelay = setup.showDelay;
      panel_->timerText = &MakeText(s, screen, "Timer", {0, 300});
      panel_->getRewardButton = &MakeButton(s, screen, "Get", {0, -200});
      platform::ui::Button& no = MakeButton(s, screen, "NoThanks", {0, -500});
      // Starts hidden, so a true NoThanksShown means that the panel itself switched the button on.
      no.GetSceneObject().SetActive(false);
      panel_->noThanksButton = &no;
      screen.SetActive(false);
    });
    Frame();
  }
  // The counters are not reset between showings, so they add up over a whole test, and got_ +
  // discarded_ is the number of answers given so far.
  void Show() {
    panel_->ShowPanel([this] { ++got_; }, [this] { ++discarded_; });
  }
  std::string TimerText() const { return panel_->timerText->text; }
  bool Shown() const { return panel_->GetSceneObject().ActiveInHierarchy(); }
  bool NoThanksShown() const { return panel_->noThanksButton->GetSceneObject().ActiveInHierarchy(); }
  void ClickGet() { ClickOn(panel_->getRewardButton->GetSceneObject(), [this] { Frame(); }); }
  void ClickNoThanks() { ClickOn(panel_->noThanksButton->GetSceneObject(), [this] { Frame(); }); }

  RewardedPanel* panel_ = nullptr;
  int got_ = 0;
  int discarded_ = 0;
};

struct CountdownCase {
  int32_t maxTime, minTime;
};
void PrintTo(const CountdownCase& c, std::ostream* os) { *os << c.maxTime << " to " << c.minTime; }

class Countdown : public Offer, public testing::WithParamInterface<CountdownCase> {};

// Samples in the middle of each second, clear of the moments at which the number changes. From 3
// to 1 the loop looks at 0.5, 1.5 and 2.5 s for 3, 2 and 1, and the panel must be gone at 3 s;
// from 2 to 2 a single number stands for one second.
TEST_P(Countdown, ShowsEachNumberForOneSecondAndLapsesOneSecondAfterTheLast) {
  const CountdownCase c = GetParam();
  Open({.maxTime = c.maxTime, .minTime = c.minTime, .hideOnTimerEnds = true});
  runtime_.SetTimeScale(0.0f);  // the offer counts in real time
  Show();
  EXPECT_EQ(TimerText(), std::to_string(c.maxTime)) << "at once";
  for (int32_t shown = c.maxTime; shown >= c.minTime; --shown) {
    RunFor(0.5f);
    EXPECT_EQ(TimerText(), std::to_string(shown));
    EXPECT_EQ(panel_->Time(), shown);
    EXPECT_TRUE(Shown());
    RunFor(0.5f);
  }
  EXPECT_FALSE(Shown()) << (c.maxTime - c.minTime + 1) << " s after opening";
  EXPECT_EQ(discarded_, 1);
  EXPECT_EQ(got_, 0);
  // Goes on past the lapse to catch a countdown that keeps running and discards a second time.
  RunFor(3.0f);
  EXPECT_EQ(discarded_, 1);
}

INSTANTIATE_TEST_SUITE_P(RewardedPanel, Countdown,
                         testing::Values(CountdownCase{5, 0}, CountdownCase{3, 1}, CountdownCase{2, 2}),
                         [](const auto& info) {
                           return "From" + std::to_string(info.param.maxTime) + "To" + std::to_string(info.param.minTime);
                         });

// Six numbers from 5 down to 0 take 6 s, and the two checks at 5.95 s and 6.05 s close in on that
// moment from both sides.
TEST_F(Offer, TheCountdownEndsExactlyOneSecondAfterItsLastNumber) {
  Open({.maxTime = 5, .minTime = 0});
  Show();
  RunFor(5.95f);
  EXPECT_TRUE(Shown());
  RunFor(0.1f);
  EXPECT_FALSE(Shown());
}

// A lapse takes hideOnTimerEnds on and showNoThanksButton off, as in Countdown; the three cases
// below are the remaining combinations of the two flags.
struct NoLapseCase {
  const char* name;
  bool hideOnTimerEnds, showNoThanksButton;
};
void PrintTo(const NoLapseCase& c, std::ostream* os) { *os << c.name; }

class NoLapse : public Offer, public testing::WithParamInterface<NoLapseCase> {};

TEST_P(NoLapse, TheOfferWaitsForAButtonWithItsLastNumber) {
  Open({.maxTime = 3, .minTime = 0, .hideOnTimerEnds = GetParam().hideOnTimerEnds,
        .showNoThanksButton = GetParam().showNoThanksButton, .showDelay = 1.0f});
  Show();
  RunFor(10.0f);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(TimerText(), "0");
  EXPECT_EQ(got_ + discarded_, 0);
}

INSTANTIATE_TEST_SUITE_P(RewardedPanel, NoLapse,
                         testing::Values(NoLapseCase{"WithNoThanksButton", true, true},
                                         NoLapseCase{"WithoutHideOnTimerEnds", false, false},
                                         NoLapseCase{"WithNeither", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Offer, TheNoThanksButtonShowsAfterItsDelayOfRealTimeAndDeclines) {
  // Nine down to 0 lasts 10 s, so the countdown is still running when the button is checked at 1.9
  // s and 2.1 s and cannot be what hides the panel.
  Open({.maxTime = 9, .minTime = 0, .showNoThanksButton = true, .showDelay = 2.0f});
  runtime_.SetTimeScale(0.0f);
  Show();
  RunFor(1.9f);
  EXPECT_FALSE(NoThanksShown());
  RunFor(0.2f);
  EXPECT_TRUE(NoThanksShown());
  ClickNoThanks();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(discarded_, 1);
  EXPECT_EQ(got_, 0);
}

TEST_F(Offer, GetRewardStopsTheCountdownHidesThePanelAndPaysOnceAndTheNextShowingCountsAfresh) {
  Open({.maxTime = 5, .minTime = 0});
  Show();
  RunFor(2.5f);
  ClickGet();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(got_, 1);
  // At 2.5 s the count stands at 3. The value is read after the click and compared again 5 s
  // later, beyond the 6 s at which a countdown still running would have lapsed and raised
  // discarded_.
  const int32_t stoppedAt = panel_->Time();
  RunFor(5.0f);
  EXPECT_EQ(panel_->Time(), stoppedAt) << "the countdown stopped";
  EXPECT_EQ(got_ + discarded_, 1);

  Show();
  EXPECT_EQ(TimerText(), "5");
  RunFor(1.5f);
  EXPECT_EQ(TimerText(), "4");
}

TEST_F(Offer, APanelShownAgainAnswersOneClickOnce) {
  // Regression: each showing added the click listener again, so a panel hidden from
  // outside (or shown twice) paid its reward once per showing on a single click, and
  // ran two countdowns at once.
  Open({.maxTime = 5, .minTime = 0});
  Show();
  panel_->HidePanel();
  Show();
  Show();
  RunFor(1.5f);
  EXPECT_EQ(TimerText(), "4") << "one countdown";
  ClickGet();
  EXPECT_EQ(got_, 1);
}

TEST_F(Offer, HiddenFromOutsideItRunsNeitherCallback) {
  Open({.maxTime = 2, .minTime = 0, .hideOnTimerEnds = true});
  Show();
  RunFor(0.5f);
  panel_->HidePanel();
  // The lapse would fall at 3 s; the test runs to 5.5 s to show that HidePanel cancels it.
  RunFor(5.0f);
  EXPECT_EQ(got_ + discarded_, 0);
}

// ---------------------------------------------------------------------------
// RewardedVideoWaiter
// ---------------------------------------------------------------------------

class Waiter : public AdsTest {
 protected:
  // The manager starts first and the network is set to have no video before the waiter exists, so
  // the waiter's first look finds none and each test begins in the waiting state.
  void Build(WaitVisual visual) {
    StartManager();
    ads_->rewardedAvailable = false;
    Load("Shop", [this, visual](platform::Scene& s) {
      platform::SceneObject& canvas = MakeCanvas(s);
      platform::ui::Button& buy = MakeButton(s, canvas, "Buy", {0, 0});
      group_ = &buy.GetSceneObject().AddComponent<platform::ui::CanvasGroup>();
      image_ = &MakeBox(s, canvas, "Loading", {0, 0}, {100, 100}).AddComponent<platform::ui::Image>();
      waiter_ = &s.CreateObject("Waiter").AddComponent<RewardedVideoWaiter>();
      waiter_->waitVisual = visual;
      waiter_->fadeWhileWait = group_;
      waiter_->loadImage = image_;
    });
    Frame();
  }
  // Angles come back in the range 0 to 360, so a turn of -20 degrees reads as 340.
  float ImageTurn() const { return platform::EulerAngles(image_->GetTransform().LocalRotation()).z; }

  platform::ui::CanvasGroup* group_ = nullptr;
  platform::ui::Image* image_ = nullptr;
  RewardedVideoWaiter* waiter_ = nullptr;
};

TEST_F(Waiter, FadesItsButtonWhileNoVideoIsReadyAndRestoresItWithinAFifthOfASecond) {
  Build(WaitVisual::FadeWhileWait);
  EXPECT_FLOAT_EQ(group_->alpha, 0.5f);
  EXPECT_FALSE(group_->interactable);
  ads_->rewardedAvailable = true;
  // Just over the 0.2 s between two polls, so one look at the network has to be enough, here and
  // on the way back.
  RunFor(0.21f);
  EXPECT_FLOAT_EQ(group_->alpha, 1.0f);
  EXPECT_TRUE(group_->interactable);
  ads_->rewardedAvailable = false;
  RunFor(0.21f);
  EXPECT_FLOAT_EQ(group_->alpha, 0.5f);
}

TEST_F(Waiter, SwapsItsButtonForALoadingImageTurningTwentyDegreesAStep) {
  Build(WaitVisual::RotateLoadImage);
  EXPECT_FALSE(group_->GetSceneObject().ActiveSelf());
  EXPECT_TRUE(image_->GetSceneObject().ActiveSelf());
  EXPECT_NEAR(ImageTurn(), 340.0f, 1e-3f) << "the first step turns at once";
  runtime_.SetTimeScale(0.0f);
  for (int step = 2; step <= 5; ++step) {
    RunFor(0.2f);
    // Each poll takes 20 degrees off: step 2 reads 320 and step 5 reads 260. The time scale is
    // zero by now, so the turning has to run on real time.
    EXPECT_NEAR(ImageTurn(), std::fmod(360.0f - 20.0f * static_cast<float>(step), 360.0f), 1e-2f) << "step " << step;
  }
  ads_->rewardedAvailable = true;
  RunFor(0.2f);
  EXPECT_TRUE(group_->GetSceneObject().ActiveSelf());
  EXPECT_FALSE(image_->GetSceneObject().ActiveSelf());
}

TEST_F(Waiter, StopsWithItsObjectAndStartsAgainWhenEnabled) {
  Build(WaitVisual::FadeWhileWait);
  waiter_->GetSceneObject().SetActive(false);
  ads_->rewardedAvailable = true;
  // Long enough for about five polls, none of which may happen. The check after SetActive(true)
  // has no frame in between, so enabling must poll at once.
  RunFor(1.0f);
  EXPECT_FLOAT_EQ(group_->alpha, 0.5f) << "not polling while inactive";
  waiter_->GetSceneObject().SetActive(true);
  EXPECT_FLOAT_EQ(group_->alpha, 1.0f);
}

TEST_F(Waiter, RefusesAWaitVisualOutsideTheEnumeration) {
  Build(static_cast<WaitVisual>(7));
  EXPECT_EQ(log_.CountContaining("the field 'waitVisual' holds 7, which is not a wait visual"), 1);
}

// There is no StartManager here, and waitVisual keeps its default, which fades. About five polls
// fit into the second, yet the complaint is logged once.
TEST_F(Waiter, WithoutAnAdsManagerItWaitsAsIfNoVideoWereReadyAndSaysSoOnce) {
  Load("Shop", [this](platform::Scene& s) {
    platform::SceneObject& canvas = MakeCanvas(s);
    group_ = &MakeBox(s, canvas, "Buy", {0, 0}, {100, 100}).AddComponent<platform::ui::CanvasGroup>();
    auto& w = s.CreateObject("Waiter").AddComponent<RewardedVideoWaiter>();
    w.fadeWhileWait = group_;
  });
  RunFor(1.0f);
  EXPECT_FLOAT_EQ(group_->alpha, 0.5f);
  EXPECT_EQ(log_.CountContaining("no ads manager runs"), 1);
}

}  // namespace
}  // namespace ads_test
