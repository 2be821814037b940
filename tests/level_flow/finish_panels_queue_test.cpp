// The after-win chain: a win opens the reward multiplier with 125 coins, its close opens
// the gift screen, whose close moves the level sequence on with the handlers of that
// moment; a loss opens neither; the finish screen shows its banner beside them.

#include "level_flow/finish_panels_queue.h"

#include "ads/reward_multiplier/multiplier_screen.h"
#include "core/observer.h"
#include "economy/gift_screen_fixture.h"
#include "economy/player_wallet.h"
#include "level_flow/finish_panel.h"

#include <gmock/gmock.h>

namespace items_test {
namespace {

using Templates::Observer;
using Templates::PlayerWallet;
using Templates::Ads::RewardMultiplierPanel;
using Templates::LevelManagement::FinishPanel;
using Templates::LevelManagement::FinishPanelsQueue;

// Records, from a handler it adds to the win before its first frame (as the finish
// screen does), whether the multiplier screen was open by then.
class WinProbe : public platform::Component {
 public:
  platform::Ref<RewardMultiplierPanel> multiplier;
  bool multiplierOpenFirst = false;
  int wins = 0;
  void OnStart() override {
    Observer::Instance().OnWinLevel.Add(platform::Delegate<>::Bind(this, [this] {
      ++wins;
      // The flag records the state at the moment this handler runs, so it is true only if the
      // handler that opens the multiplier ran earlier in the same raising. An empty reference
      // counts as not open.
      multiplierOpenFirst = multiplier.Get() && multiplier->GetSceneObject().ActiveInHierarchy();
    }));
  }
};
SHEARBALL_COMPONENT(items_test::WinProbe)

// Which after-win screens the queue is given.
struct Parts {
  // Switching a part off only leaves the queue's reference to it unset. The screen itself is still
  // built, so tests can go on asking whether it is shown.
  bool multiplier = true;
  bool gift = true;
};

class AfterWin : public GiftScreenTest {
 public:
  /// A level: the hub, the finish screen, both after-win screens and the queue beside them.
  void LoadLevel(Parts parts = {}) {
    // Every coin check counts from this balance: a plain payout of 125 ends at 225, a loss stays
    // at 100.
    setup_->defaultCoins = 100;
    LoadScreen([this, parts](platform::Scene& s, platform::SceneObject& canvas) {
      s.Find("Services")->AddComponent<Observer>();
      platform::SceneObject& finish = ads_test::MakeBox(s, canvas, "FinishScreen", {}, {}, /*fill=*/true);
      finish_ = &finish.AddComponent<FinishPanel>();
      finish_->winBanner = &ads_test::MakeBox(s, finish, "Win");
      finish_->loseBanner = &ads_test::MakeBox(s, finish, "Lose");
      multiplier_ = &Templates::Ads::BuildRewardMultiplierScreen(s, canvas);
      // The gift screen was built first: keep it above the multiplier, as the level builder does.
      panel_->GetTransform().SetAsLastSibling();
      // The probe stands before the queue: only the queue adding its handler when it is
      // created (not before its first frame) puts it first.
      probe_ = &ads_test::MakeBox(s, canvas, "Probe").AddComponent<WinProbe>();
      probe_->multiplier = multiplier_;
      auto& queue = ads_test::MakeBox(s, canvas, "FinishPanelsQueue").AddComponent<FinishPanelsQueue>();
      if (parts.multiplier) queue._rewardMultiplierPanel = multiplier_;
      if (parts.gift) queue._giftProgressUpdatePanel = panel_;
    });
    // Added before any win, this counter is among the handlers that exist when the multiplier
    // closes, so it sees every move to the next level.
    Observer::Instance().OnLoadNextScene.Add([this] { ++movedOn_; });
    // Without a running match the hub would ignore the win or loss that the tests raise next.
    Observer::Instance().OnStartGame.Invoke();
  }

  bool MultiplierShown() const { return multiplier_->GetSceneObject().ActiveInHierarchy(); }
  int32_t Coins() { return PlayerWallet::Instance().GetCurrencyCurrentValue("Coin"); }
  void NoThanks() {
    // The button appears only after the screen's own delay, and the extra 0.05 s steps safely past
    // that moment.
    RunFor(multiplier_->showNoThanksDelay + 0.05f);
    // A failed assertion here leaves only this helper. The click is skipped, but the calling test
    // carries on and will report further failures.
    ASSERT_TRUE(multiplier_->noThanksButton->GetSceneObject().ActiveInHierarchy());
    Click(*multiplier_->noThanksButton);
  }

  FinishPanel* finish_ = nullptr;
  RewardMultiplierPanel* multiplier_ = nullptr;
  WinProbe* probe_ = nullptr;
  int movedOn_ = 0;
};

struct PayoutCase {
  const char* name;
  // The answer plays the player's reaction to the open multiplier screen, and the flag below says
  // whether that reaction earns the multiplied payout or the plain 125.
  std::function<void(AfterWin&)> answer;
  bool multiplied;
};
// GoogleTest finds this by its name and signature and prints the case's name in messages instead
// of its raw bytes.
void PrintTo(const PayoutCase& c, std::ostream* os) { *os << c.name; }

class AfterWinPayout : public AfterWin, public testing::WithParamInterface<PayoutCase> {};

TEST_P(AfterWinPayout, TheMultiplierOffers125AndTheGiftScreenOpensOnlyAfterItClosed) {
  Item("Blades", "Frost");
  // The gift's step of 25 is the progress expected later, once the gift screen has opened.
  Gift("Frost", UnlockType::UnlockToUse, 25);
  LoadLevel();
  Observer::Instance().CallOnWinLevel();
  Frame();
  ASSERT_TRUE(MultiplierShown());
  const int32_t multiplier = multiplier_->CurrentMultiplierValue();
  EXPECT_EQ(multiplier_->coinsText->text, std::to_string(125 * multiplier)) << "125 times the needle's zone";
  EXPECT_FALSE(ScreenShown()) << "the gift screen waits for the multiplier";
  GetParam().answer(*this);
  // The value is read again because the needle may have moved on between the first reading and the
  // click. If it stands at 3, the payout is 125 × 3 = 375 and the wallet ends at 475.
  const int32_t expected = GetParam().multiplied ? 125 * multiplier_->CurrentMultiplierValue() : 125;
  // The wallet is checked before the wait below, so the coins must be credited with the answer and
  // not when their flight ends.
  EXPECT_EQ(Coins(), 100 + expected);
  if (GetParam().multiplied) {
    EXPECT_TRUE(MultiplierShown()) << "the coins fly for 2 s first";
    EXPECT_FALSE(ScreenShown());
    // Only the multiplied payout has a flight to wait for. With the plain 125 the multiplier is
    // already closed and the gift screen open by the time the answer returns.
    RunFor(2.05f);
  }
  EXPECT_FALSE(MultiplierShown());
  EXPECT_TRUE(ScreenShown());
  // The progress is stored as soon as the gift screen opens, not when it closes, and the level
  // sequence has not moved yet.
  EXPECT_EQ(StoredInt("FrostReceiveProgress"), 25);
  EXPECT_EQ(movedOn_, 0);
  // The gift screen closes by itself after about 2 s, with no click needed.
  RunFor(2.05f);
  EXPECT_FALSE(ScreenShown());
  EXPECT_EQ(movedOn_, 1) << "the gift screen's close moves the level sequence on";
  // The extra time would reveal a second move or a second payout from anything still running.
  RunFor(3.0f);
  EXPECT_EQ(movedOn_, 1);
  EXPECT_EQ(Coins(), 100 + expected) << "paid once";
}

INSTANTIATE_TEST_SUITE_P(
    AfterWin, AfterWinPayout,
    testing::Values(PayoutCase{"NoThanks", [](AfterWin& t) { t.NoThanks(); }, false},
                    PayoutCase{"VideoWatched",
                               [](AfterWin& t) {
                                 t.Click(*t.multiplier_->getRewardButton);
                                 // The ad's callbacks are called by hand, the reward before the
                                 // close. The case below leaves the reward out, and the close
                                 // alone then pays just the plain 125.
                                 t.ads_->rewardedRewarded();
                                 t.ads_->rewardedClosed();
                               },
                               true},
                    PayoutCase{"VideoClosedEarly",
                               [](AfterWin& t) {
                                 t.Click(*t.multiplier_->getRewardButton);
                                 t.ads_->rewardedClosed();
                               },
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AfterWin, ALossOpensNeitherScreenAndTheFinishScreenShowsItsBanner) {
  Item("Blades", "Frost");
  Gift("Frost", UnlockType::UnlockToUse, 25);
  LoadLevel();
  Observer::Instance().CallOnLoseLevel();
  // The wait is longer than the coin flight and the gift screen together, about 4 s, so a screen
  // that opened late would have had its chance to store progress or move the level on.
  RunFor(6.0f);
  EXPECT_FALSE(MultiplierShown());
  EXPECT_FALSE(ScreenShown());
  EXPECT_TRUE(finish_->loseBanner->ActiveInHierarchy());
  EXPECT_EQ(Coins(), 100);
  EXPECT_EQ(StoredInt("FrostReceiveProgress"), -999) << "no progress for a loss";
  EXPECT_EQ(movedOn_, 0);
  EXPECT_THAT(calls_, testing::Not(testing::Contains(testing::StartsWith("ShowRewardedVideo"))));
}

TEST_F(AfterWin, OnAWinTheMultiplierOpensFirstAndTheFinishScreensBannerInTheSameRaising) {
  Item("Blades", "Frost");
  Gift("Frost", UnlockType::UnlockToUse, 25);
  LoadLevel();
  Observer::Instance().CallOnWinLevel();
  // No frame runs between the win and these checks, so both screens must have opened inside the
  // call itself.
  EXPECT_EQ(probe_->wins, 1);
  EXPECT_TRUE(probe_->multiplierOpenFirst) << "the queue's handler was added when it was created";
  EXPECT_TRUE(MultiplierShown());
  EXPECT_TRUE(finish_->GetSceneObject().ActiveInHierarchy());
  EXPECT_TRUE(finish_->winBanner->ActiveInHierarchy());
}

TEST_F(AfterWin, AHandlerAddedToTheMoveOnAfterTheMultiplierClosedIsNotRun) {
  Item("Blades", "Frost");
  Gift("Frost", UnlockType::UnlockToUse, 25);
  LoadLevel();
  Observer::Instance().CallOnWinLevel();
  // The queue takes the move-on handlers as they stand when the multiplier closes and hands them
  // to the gift screen. The first counter is added before that moment and runs once; the second
  // comes after it and stays at 0.
  int early = 0, late = 0;
  Observer::Instance().OnLoadNextScene.Add([&early] { ++early; });  // while the multiplier shows
  NoThanks();
  ASSERT_TRUE(ScreenShown());
  Observer::Instance().OnLoadNextScene.Add([&late] { ++late; });  // while the gift screen shows
  RunFor(2.05f);
  EXPECT_EQ(movedOn_, 1);
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 0);
}

struct MissingCase {
  const char* name;
  Parts parts;
  const char* error;
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class AfterWinMissing : public AfterWin, public testing::WithParamInterface<MissingCase> {};

TEST_P(AfterWinMissing, AMissingScreenIsLoggedAndSkippedAndTheLevelStillMovesOn) {
  const MissingCase& c = GetParam();
  Item("Blades", "Frost");
  Gift("Frost", UnlockType::UnlockToUse, 25);
  LoadLevel(c.parts);
  Observer::Instance().CallOnWinLevel();
  // The moment of the message depends on what is missing. Without a multiplier it is logged at the
  // win itself; without a gift screen nothing is logged until the multiplier closes, hence 0 here
  // and 1 after NoThanks().
  EXPECT_EQ(log_.CountContaining(c.error), c.parts.multiplier ? 0 : 1);
  if (c.parts.multiplier) {
    EXPECT_TRUE(MultiplierShown());
    NoThanks();
    EXPECT_EQ(log_.CountContaining(c.error), 1);
  }
  EXPECT_FALSE(MultiplierShown());
  // With the multiplier missing, the gift screen is already open here, straight from the win. With
  // the gift screen missing, neither screen is left showing.
  EXPECT_EQ(ScreenShown(), c.parts.gift);
  // The wait covers the gift screen's 2 s where there is one. Both cases must end with exactly one
  // move, neither stuck nor moved twice.
  RunFor(2.05f);
  EXPECT_EQ(movedOn_, 1);
}

INSTANTIATE_TEST_SUITE_P(
    AfterWin, AfterWinMissing,
    testing::Values(MissingCase{"NoMultiplier", {false, true}, "names no multiplier screen; the gift screen opens"},
                    MissingCase{"NoGiftScreen", {true, false}, "names no gift screen; the next level starts"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace items_test
