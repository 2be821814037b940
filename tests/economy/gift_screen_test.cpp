// The gift progress screen as a player meets it after a won level: the bar and its
// percentage, the boost and unlock offers clicked through the UI, the videos paid out or
// not, and one close (and one run of the closing callback) per showing whatever happens.

#include "gift_screen_fixture.h"

#include "support/allocation_counter.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace items_test {
namespace {

using Templates::ItemSystems::GiftSystem::UI::PercentText;
using State = GiftProgressUpdatePanel::PanelState;

// Drives the gift progress screen through whole showings and checks what the player sees, what is
// stored and how often the closing callback runs. A test first registers items and gifts and seeds
// stored progress, then calls LoadScreen, then Show, which adds the gift's step at once and starts
// the text count, an offer or the timed close. Offers are answered with real clicks, and the test
// plays the ad network by calling the callbacks of ads_. Across these paths closed_ must reach one
// and stay there, so many tests let three more seconds pass at the end.
TEST(GiftPercent, WholeValuesWithoutDecimalsOthersWithAtMostTwo) {
  struct Case {
    float percent;
    const char* text;
  };
  const Case cases[] = {{40, "40%"}, {0, "0%"}, {100, "100%"}, {37.5f, "37.5%"}, {12.25f, "12.25%"},
                        // A percent that went through a fraction of 1 and came back a hair off.
                        {0.29f * 100.0f, "29%"}, {0.35f * 100.0f, "35%"}, {-0.0f, "0%"}};
  for (const Case& c : cases) EXPECT_EQ(PercentText(c.percent), c.text) << c.percent;
}

// Adds nothing to the fixture; it gives the plain tests a suite name of their own beside the
// parameterised ones.
class GiftScreen : public GiftScreenTest {};

TEST_F(GiftScreen, IsHiddenFromTheFirstFrameAndShowsTheNextGiftsPictureAndProgress) {
  Item("Blades", "Frost", CurrencyType::Coin, 800, false, false);
  Gift("Frost", UnlockType::UnlockToUse, 25);
  // Seeded before loading, so that the screen already finds the value in its first frame.
  runtime_.GetSettings().SetInt("FrostReceiveProgress", 40);
  LoadScreen();
  EXPECT_FALSE(ScreenShown());
  EXPECT_EQ(panel_->_giftImage->sprite, "images/items/Frost.png");
  EXPECT_EQ(panel_->_giftShadowImage->sprite, "images/items/Frost.png");
  EXPECT_EQ(Percent(), "40%");
  EXPECT_FLOAT_EQ(Bar().progressBarImage->FillAmount(), 0.4f);
  EXPECT_EQ(panel_->NextGift()->Name(), "Frost");
}

TEST_F(GiftScreen, WithoutAnOfferTheTextCountsUpAndTheScreenClosesTwoSecondsLater) {
  Item("Blades", "Frost", CurrencyType::Coin, 800, false, false);
  Gift("Frost", UnlockType::UnlockToUse, 25);
  runtime_.GetSettings().SetInt("FrostReceiveProgress", 50);
  LoadScreen();
  Show();
  EXPECT_TRUE(ScreenShown());
  EXPECT_EQ(StoredInt("FrostReceiveProgress"), 75);
  // Read before any frame runs, so the list starts with the old percentage. atoi stops at the
  // percent sign: "62%" gives 62.
  std::vector<int> shown{std::atoi(Percent().c_str())};
  for (int i = 0; i < 66; ++i) {  // 1.1 s
    Frame();
    const int value = std::atoi(Percent().c_str());
    // Keeps a value only when it changed, so the list's length is the number of different texts
    // shown in a row.
    if (shown.empty() || shown.back() != value) shown.push_back(value);
  }
  EXPECT_EQ(shown.front(), 50);
  EXPECT_EQ(shown.back(), 75);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << testing::PrintToString(shown);
  // There are 25 whole steps between 50 and 75; more than ten distinct values rule out a jump,
  // while a few may be skipped between frames.
  EXPECT_GT(shown.size(), 10u) << "counts one value after another";
  EXPECT_FALSE(Shown(&Boost()));
  EXPECT_FALSE(Shown(&Unlock()));
  RunFor(0.85f);  // 1.95 s after showing
  EXPECT_EQ(closed_, 0);
  EXPECT_TRUE(ScreenShown());
  // Brings the total to 2.05 s, just past the two seconds after which the screen closes.
  RunFor(0.1f);
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(ScreenShown());
  RunFor(3.0f);
  EXPECT_EQ(closed_, 1) << "once";
}

TEST_F(GiftScreen, CountingAndFillingAllocateNothingPerFrame) {
  using testing_support::AllocationCounter;
  if (!AllocationCounter::Available()) GTEST_SKIP() << "allocation counting needs the address sanitizer build";
  Item("Blades", "Frost", CurrencyType::Coin, 800, false, false);
  Gift("Frost", UnlockType::UnlockToUse, 35);
  LoadScreen();
  Show();
  Frame();  // the count, the fill and the close have started
  AllocationCounter::Start();
  Frames(50);  // most of the count: a new percentage almost every frame
  EXPECT_EQ(AllocationCounter::Stop(), 0);
  // Shows that the count really ran; with a text standing still, zero allocations would prove
  // nothing.
  EXPECT_NE(Percent(), "0%");
}

TEST_F(GiftScreen, TheTextAnimationEndsOnTheTruncatedNewPercent) {
  Item("Blades", "Frost", CurrencyType::Coin, 800, false, false);
  Gift("Frost", UnlockType::UnlockToShop, 20);
  runtime_.GetSettings().SetInt("FrostReceiveProgress", 90);
  LoadScreen();
  Show();
  RunFor(1.1f);
  // 90 plus the step of 20 is stored in full as 110, while the text and the bar stop at their
  // upper bound.
  EXPECT_EQ(StoredInt("FrostReceiveProgress"), 110);
  EXPECT_EQ(Percent(), "100%");
  EXPECT_FLOAT_EQ(Bar().CurrentValue(), 1.0f);
}

// A boostable gift at 50 with step 25 and boost 50, the boost video paid out: 125,
// received; what follows depends on the gift's kind and its item's price.
struct AfterBoostCase {
  const char* name;
  UnlockType kind;
  CurrencyType currency;
  int32_t price;
  bool unlockOffered;
};
// Found by googletest through the argument's type, so a failure prints the case's name and not its
// raw bytes.
void PrintTo(const AfterBoostCase& c, std::ostream* os) { *os << c.name; }

class AfterBoost : public GiftScreenTest, public testing::WithParamInterface<AfterBoostCase> {};

TEST_P(AfterBoost, APaidBoostReceivesTheGiftThenOffersTheUnlockOnlyForAOneVideoShopItem) {
  const AfterBoostCase& c = GetParam();
  Item("Blades", "Frost", c.currency, c.price, false, false);
  Gift("Frost", c.kind, 25, /*boost=*/true, 50);
  // Show adds the step, 50 + 25 = 75, which is short of 100, so the boost is offered. The paid
  // boost adds 50 and gives 125.
  runtime_.GetSettings().SetInt("FrostReceiveProgress", 50);
  LoadScreen();
  Show();
  // The offer is looked for one frame after showing, not inside the call.
  Frame();
  ASSERT_TRUE(Shown(&Boost()));
  EXPECT_EQ(panel_->State(), State::Offering);
  Watch(Boost());
  EXPECT_FALSE(Shown(&Boost()));
  EXPECT_EQ(Shows("Boost Frost Gift Progress"), 1);
  EXPECT_EQ(panel_->State(), State::WaitingForVideo);
  // The network reports the reward first and the closed video second; closing without the reward
  // before it counts as unpaid.
  ads_->rewardedRewarded();
  ads_->rewardedClosed();
  EXPECT_EQ(StoredInt("FrostReceiveProgress"), 125);
  EXPECT_EQ(StoredInt("FrostIsReceived"), 1);
  RunFor(1.1f);
  EXPECT_EQ(Percent(), "100%");
  if (c.unlockOffered) {
    EXPECT_TRUE(Shown(&Unlock()));
    // Longer than the two seconds after which the screen closes when nothing is offered.
    RunFor(2.0f);
    EXPECT_EQ(closed_, 0) << "the offer waits for the player";
  } else {
    EXPECT_FALSE(Shown(&Unlock()));
    RunFor(1.0f);  // 2.1 s after the boost
    EXPECT_EQ(closed_, 1);
  }
  // Offering the unlock must not start its video; that takes the player's click.
  EXPECT_EQ(Shows("Unlock Frost Item To Use"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    GiftScreen, AfterBoost,
    testing::Values(AfterBoostCase{"OnSaleForOneVideo", UnlockType::UnlockToShop, CurrencyType::Video, 1, true},
                    AfterBoostCase{"OnSaleForTwoVideos", UnlockType::UnlockToShop, CurrencyType::Video, 2, false},
                    AfterBoostCase{"OnSaleForCoins", UnlockType::UnlockToShop, CurrencyType::Coin, 1, false},
                    AfterBoostCase{"GivenToUse", UnlockType::UnlockToUse, CurrencyType::Video, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GiftScreen, APaidUnlockVideoGivesTheItemAndClosesAtOnce) {
  Item("Colors", "Candy", CurrencyType::Video, 1, false, false);
  Gift("Candy", UnlockType::UnlockToShop, 25);
  // 75 plus the step of 25 reaches 100, so showing the screen already receives the gift and leads
  // to the unlock offer without a boost.
  runtime_.GetSettings().SetInt("CandyReceiveProgress", 75);
  LoadScreen();
  Show();
  Frame();
  ASSERT_TRUE(Shown(&Unlock()));
  EXPECT_FALSE(Shown(&Boost()));
  EXPECT_FALSE(Inventory::Instance().GetItem("Candy").IsUnlockedToUse());
  Watch(Unlock());
  EXPECT_EQ(Shows("Unlock Candy Item To Use"), 1);
  EXPECT_EQ(closed_, 0);
  // The reward alone is enough to unlock the item and close the screen.
  ads_->rewardedRewarded();
  EXPECT_TRUE(Inventory::Instance().GetItem("Candy").IsUnlockedToUse());
  EXPECT_EQ(closed_, 1) << "at once";
  EXPECT_FALSE(ScreenShown());
  // Arrives when the screen is already closed and must not run the callback a second time.
  ads_->rewardedClosed();
  RunFor(3.0f);
  EXPECT_EQ(closed_, 1);
}

// Declining an offer, or a video that pays nothing, closes the screen at once, once.
struct NoPayoutCase {
  const char* name;
  bool unlockOffer;  // else the boost offer
  // Plays one way for the offer to end without a payout. It receives the fixture to reach the
  // clicks and the ad network.
  std::function<void(GiftScreenTest&, RewardedPanel&)> act;
};
void PrintTo(const NoPayoutCase& c, std::ostream* os) { *os << c.name; }

class NoPayout : public GiftScreenTest, public testing::WithParamInterface<NoPayoutCase> {};

TEST_P(NoPayout, ClosesTheScreenAtOnceAndChangesNothingMore) {
  const NoPayoutCase& c = GetParam();
  Item("Colors", "Candy", CurrencyType::Video, 1, false, false);
  // Two ways to reach an offer: 75 + 25 = 100 receives the gift and brings the unlock offer, while
  // a gift without stored progress stands at 25 after Show and brings the boost offer.
  if (c.unlockOffer) {
    Gift("Candy", UnlockType::UnlockToShop, 25);
    runtime_.GetSettings().SetInt("CandyReceiveProgress", 75);
  } else {
    Gift("Candy", UnlockType::UnlockToShop, 25, /*boost=*/true, 30);
  }
  LoadScreen();
  Show();
  Frame();
  RewardedPanel& offer = c.unlockOffer ? Unlock() : Boost();
  ASSERT_TRUE(Shown(&offer));
  // Read after Show has added its step, so it is the value that an unpaid offer must leave alone.
  const int32_t progress = StoredInt("CandyReceiveProgress");
  c.act(*this, offer);
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(ScreenShown());
  EXPECT_FALSE(Shown(&offer));
  // Whatever the network says later belongs to no one.
  if (ads_->rewardedRewarded) ads_->rewardedRewarded();
  RunFor(3.0f);
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(StoredInt("CandyReceiveProgress"), progress);
  EXPECT_FALSE(Inventory::Instance().GetItem("Candy").IsUnlockedToUse());
}

auto Declined = [](GiftScreenTest& t, RewardedPanel& offer) { t.Decline(offer); };
auto NotReady = [](GiftScreenTest& t, RewardedPanel& offer) {
  t.ads_->rewardedAvailable = false;  // the watch button still takes the click before its next poll
  t.Watch(offer);
};
// The click is accepted and the video requested, but the network then reports that it could not
// show it.
auto ShowFailed = [](GiftScreenTest& t, RewardedPanel& offer) {
  t.Watch(offer);
  t.ads_->rewardedShowFailed("expired");
};
// The video is closed without a reward callback before it, which is how an early exit looks to the
// game.
auto ClosedEarly = [](GiftScreenTest& t, RewardedPanel& offer) {
  t.Watch(offer);
  t.ads_->rewardedClosed();
};

INSTANTIATE_TEST_SUITE_P(GiftScreen, NoPayout,
                         testing::Values(NoPayoutCase{"BoostDeclined", false, Declined},
                                         NoPayoutCase{"UnlockDeclined", true, Declined},
                                         NoPayoutCase{"BoostVideoNotReady", false, NotReady},
                                         NoPayoutCase{"BoostVideoShowFailed", false, ShowFailed},
                                         NoPayoutCase{"BoostVideoClosedEarly", false, ClosedEarly},
                                         NoPayoutCase{"UnlockVideoClosedEarly", true, ClosedEarly}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GiftScreen, EveryGiftReceivedRunsTheClosingCallbackBeforeShowPanelReturns) {
  Item("Blades", "Frost");
  Gift("Frost", UnlockType::UnlockToShop, 25);
  // The only gift is already received, so there is none left to show.
  runtime_.GetSettings().SetInt("FrostIsReceived", 1);
  LoadScreen();
  EXPECT_EQ(panel_->NextGift(), nullptr);
  Show();
  // No frame runs between Show and this check, so the callback must have run inside the call.
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(ScreenShown());
  RunFor(3.0f);
  EXPECT_EQ(closed_, 1);
}

TEST_F(GiftScreen, AVideoThatNeverAnswersLeavesTheContinueButtonAsTheWayOut) {
  Item("Blades", "Frost");
  Gift("Frost", UnlockType::UnlockToShop, 25, /*boost=*/true, 30);
  LoadScreen();
  Show();
  Frame();
  platform::ui::Button& go = *panel_->_continueButton;
  EXPECT_FALSE(go.GetSceneObject().ActiveInHierarchy()) << "nothing to wait for yet";
  Watch(Boost());
  // Well beyond the two seconds of the timed close, which must not run while a video is pending.
  RunFor(5.0f);
  EXPECT_EQ(closed_, 0) << "the screen waits for the video";
  ASSERT_TRUE(go.GetSceneObject().ActiveInHierarchy());
  Click(go);
  EXPECT_EQ(closed_, 1);
  // The video's reward, arriving after all, boosts nothing and closes nothing.
  ads_->rewardedRewarded();
  // Only the step of 25 from Show is stored; a late boost of 30 would have made it 55.
  EXPECT_EQ(StoredInt("FrostReceiveProgress"), 25);
  EXPECT_EQ(closed_, 1);
  // Closing must also remove the screen's handler from the ads manager, or a later video's reward
  // would reach this gift.
  EXPECT_TRUE(AdsManager::Instance().onRewardedAdRewarded.Empty());
}

TEST_F(GiftScreen, AGiftReceivedHereIsFollowedByTheNextOneOnlyInTheNextScene) {
  Item("Blades", "Frost");
  Item("Colors", "Mint");
  // A step of 100 completes the gift in a single showing.
  Gift("Frost", UnlockType::UnlockToUse, 100);
  Gift("Mint", UnlockType::UnlockToUse, 50);
  LoadScreen();
  Show();
  EXPECT_EQ(StoredInt("FrostIsReceived"), 1);
  RunFor(2.1f);
  ASSERT_EQ(closed_, 1);
  EXPECT_EQ(panel_->NextGift()->Name(), "Frost") << "chosen once per scene";
  EXPECT_EQ(StoredInt("MintReceiveProgress"), -999) << "the next gift has not gathered anything";
  // Replaces the scene and points panel_ at the new screen. The stored settings stay, so Frost
  // still counts as received and the choice falls on Mint.
  LoadScreen();
  EXPECT_EQ(panel_->NextGift()->Name(), "Mint");
  EXPECT_EQ(Percent(), "0%");
}

TEST_F(GiftScreen, AStoredProgressOutsideItsRangeShowsItsNearestBound) {
  Item("Blades", "Frost");
  Gift("Frost", UnlockType::UnlockToShop, 25);
  runtime_.GetSettings().SetInt("FrostReceiveProgress", -40);
  LoadScreen();
  EXPECT_EQ(Percent(), "0%");
  EXPECT_FLOAT_EQ(Bar().progressBarImage->FillAmount(), 0.0f);
  EXPECT_FALSE(Bar().Decrease());
}

}  // namespace
}  // namespace items_test
