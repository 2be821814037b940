// The ads manager over an implementation driven by hand: what it subscribes and loads at
// start, its back-off reloads on the wall clock, the interstitial checks and their log
// lines, the freeze in real time, the one-shot callback fields, and the payouts that must
// not happen (late events, replaced scenes).

#include "ads_fixture.h"

#include "ads/rewarded_video_placement.h"
#include "level_flow/level_manager.h"

#include <gmock/gmock.h>

namespace ads_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Only the lines the manager writes about ads (the log also holds the singleton lookups).
std::vector<std::string> AdLines(const platform::log::LogCapture& log) {
  // These prefixes tell the manager's ad lines from the singleton lookups in the same log. The
  // last one, "on", catches the default callback handlers, whose lines are just their field's
  // name, for example "onInterAdShowedOrFailed". A new wording in the manager needs its prefix
  // here, or the exact comparisons below will not see it.
  static const std::vector<std::string> prefixes = {"INTERSTITIAL", "CAN NOT", "SHOW ", "REWARDED", "Rewarded",
                                                    "Interstitial", "Banner", "on"};
  std::vector<std::string> out;
  // Order is kept, since the tests compare the result with ElementsAre. rfind(p, 0) can match at
  // position 0 alone, so a prefix in the middle of a line does not count, and the break adds a
  // line once at most.
  for (const auto& line : log.Texts())
    for (const auto& p : prefixes)
      if (line.rfind(p, 0) == 0) {
        out.push_back(line);
        break;
      }
  return out;
}

// ---------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------

TEST_F(AdsTest, WithAdsEnabledStartSubscribesEverythingAndLoadsABannerAndAnInterstitial) {
  StartManager();
  // ElementsAre pins the order as well as the set: the three subscriptions come before Initialize
  // and the two loads after it. An implementation that raised an event from inside Initialize
  // would thus already find its handlers in place.
  EXPECT_THAT(calls_, ElementsAre("SubscribeToHandleRewardedAd", "SubscribeToHandleBannerAd",
                                  "SubscribeToHandleInterstitialAd", "Initialize", "LoadBanner", "LoadInterstitial"));
  EXPECT_TRUE(AdsManager::Instance().AdsEnabled());
}

TEST_F(AdsTest, WithTheStoredSwitchOnlyRewardedVideosAreSubscribedAndNothingIsLoaded) {
  // The setting must be stored before the manager starts. Its text differs on purpose from the
  // "ads is disabled" that the manager writes itself, which shows that the switch does not depend
  // on that exact wording.
  runtime_.GetSettings().SetString("IsAdsEnabled", "anything at all");
  StartManager();
  // Rewarded videos stay subscribed with the switch set, because the player asks for them; the
  // banner and interstitial subscriptions and both loads are absent.
  EXPECT_THAT(calls_, ElementsAre("SubscribeToHandleRewardedAd", "Initialize"));
  EXPECT_FALSE(AdsManager::Instance().AdsEnabled());
}

TEST_F(AdsTest, TheManagerOutlivesSceneChangesAndASecondOneRemovesItself) {
  AdsManager& first = StartManager();
  // This second manager comes with a later scene while the first one is still alive. The frame
  // after the load gives it the chance to find the first and remove itself.
  Load("Level", [](platform::Scene& s) { s.CreateObject("Ads again").AddComponent<AdsManager>(); });
  Frame();
  // Comparing addresses proves that the instance is still the first object and not a replacement;
  // the count of one then proves that the duplicate is gone.
  EXPECT_EQ(&AdsManager::Instance(), &first);
  EXPECT_EQ(runtime_.FindAllActive<AdsManager>().size(), 1u);
  EXPECT_TRUE(log_.Contains("The ads manager already runs on 'Ads'; the one on 'Ads again' removes itself"));
}

TEST_F(AdsTest, TheDisableSwitchIsStoredDestroysTheBannerAndRefusesLaterInterstitials) {
  AdsManager& m = StartManager();
  // Without this the startup calls would still be in the list and the exact match on
  // "DestroyBanner" below would fail.
  calls_.clear();
  m.DisableInterAndBannerAds();
  EXPECT_EQ(runtime_.GetSettings().GetString("IsAdsEnabled"), "ads is disabled");
  EXPECT_THAT(calls_, ElementsAre("DestroyBanner"));
  EXPECT_FALSE(m.AdsEnabled());
  // Level 10 lies above the minimum of 3, so the level check passes and the refusal can come from
  // the switch alone.
  runtime_.GetSettings().SetInt("CurrentDisplayLevelNumber", 10);
  log_.Clear();
  Counters c;
  AddCounters(m, c);
  m.ShowInterstitialAd();
  EXPECT_EQ(Calls("ShowInterstitial"), 0);
  // The refusal is logged first, then the default handler's line, because the refusal itself runs
  // the outcome handlers. The counter added above runs in the same pass.
  EXPECT_THAT(AdLines(log_), ElementsAre("INTERSTITIAL AD DISABLED", "onInterAdShowedOrFailed"));
  EXPECT_EQ(c.inter, 1);
}

// ---------------------------------------------------------------------------
// Back-off reloads
// ---------------------------------------------------------------------------

// Waits of the reload after each failure in a row, in seconds.
const std::vector<int> kBackOff = {2, 4, 8, 16, 32, 64, 64, 64};

// The wait doubles with each failure in a row and stops growing at 64 s: the fifth failure waits
// 32 s, the sixth 64 s, and the seventh 64 s again instead of 128 s.
TEST_F(AdsTest, InterstitialLoadFailuresInARowBackOffUpToSixtyFourSecondsAndAReadyResetsTheSeries) {
  AdsManager& m = StartManager();
  auto fail = [this] { ads_->interLoadFailed("No fill"); };
  auto loads = [this] { return Calls("LoadInterstitial"); };
  for (size_t i = 0; i < kBackOff.size(); ++i) {
    SCOPED_TRACE("failure " + std::to_string(i + 1));
    // Each round fails the load, moves the clock to one millisecond before the expected time and
    // then by that last millisecond. For the first failure that is 1999 ms without a reload, then
    // 1 ms with exactly one.
    ExpectReloadAfter(kBackOff[i], fail, loads);
    // The counter goes on past the cap: after the eighth failure it reads 8 although the wait has
    // been 64 s since the sixth.
    EXPECT_EQ(m.InterRetryAttempt(), static_cast<int32_t>(i + 1));
  }
  EXPECT_EQ(log_.Count("Interstitial LOAD failed.Description = No fill "), static_cast<int>(kBackOff.size()));
  // A successful load ends the series, so the next failure waits 2 s again and the one after it 4
  // s. Two failures are made here so that the close below has a count to reset.
  ads_->interReady();
  EXPECT_EQ(m.InterRetryAttempt(), 0);
  ExpectReloadAfter(2, fail, loads);
  ExpectReloadAfter(4, fail, loads);
  // A closed interstitial starts the count again too.
  ads_->interClosed();
  EXPECT_EQ(m.InterRetryAttempt(), 0);
  ExpectReloadAfter(2, fail, loads);
}

// The banner has its own counter and its own series, apart from the interstitial's.
TEST_F(AdsTest, BannerLoadFailuresBackOffTheSameWayAndNothingResetsTheirCount) {
  AdsManager& m = StartManager();
  auto fail = [this] { ads_->bannerLoadFailed("timeout"); };
  auto loads = [this] { return Calls("LoadBanner"); };
  for (int seconds : {2, 4, 8}) ExpectReloadAfter(seconds, fail, loads);
  // Both events would reset the interstitial's count. They come between the 8 s and the 16 s wait,
  // so a count shared by mistake would show up as a next wait of 2 s.
  ads_->interReady();
  ads_->interClosed();
  for (int seconds : {16, 32, 64, 64}) ExpectReloadAfter(seconds, fail, loads);
  // Three failures before the interstitial events and four after them make seven, which also shows
  // that the count was not restarted in between.
  EXPECT_EQ(m.BannerRetryAttempt(), 7);
  EXPECT_TRUE(log_.Contains("Banner LOAD failed.Description = timeout "));
}

TEST_F(AdsTest, AReloadStillPendingAfterASceneChangeComesAllTheSame) {
  StartManager();
  // First failure, so the reload is due 2 s later; the scene that was open when it was scheduled
  // is replaced before that time is over.
  ads_->interLoadFailed("No fill");
  Load("Level", [](platform::Scene& s) { s.CreateObject("Services").AddComponent<Templates::DelayHandler>(); });
  // Cleared after the load, so that the one call expected below can come from the pending reload
  // alone.
  calls_.clear();
  WallFor(2000);
  EXPECT_THAT(calls_, ElementsAre("LoadInterstitial"));
}

// ---------------------------------------------------------------------------
// Interstitial checks
// ---------------------------------------------------------------------------

struct InterCase {
  // Becomes the last part of the test's name through the generator at the end of the suite, so it
  // has to be unique and made of letters, digits and underscores.
  const char* name;
  bool available;
  int32_t level;  // displayed level number
  bool adsEnabled;
  bool frozen;
  std::vector<std::string> lines;  // what the request logs, the outcome handler's line included
  // True when the implementation is asked to show; the handlers then wait for its outcome. False
  // means that the request is refused and answered on the spot.
  bool shows;
  // Whether the request itself starts a new load. It is expected for an unavailable ad and for a
  // level that is too low, but not for a freeze or the disabled switch, where the loaded ad stays
  // usable.
  bool reloads;
};
// GoogleTest finds this by argument lookup and prints the case's name in failure messages; without
// it the struct would be shown as raw bytes.
void PrintTo(const InterCase& c, std::ostream* os) { *os << c.name; }

class InterstitialChecks : public AdsTest, public testing::WithParamInterface<InterCase> {};

TEST_P(InterstitialChecks, RunInOrderWithTheirLogLines) {
  const InterCase& c = GetParam();
  // No level manager is in this scene, so the level number reaches the check through the settings
  // alone.
  runtime_.GetSettings().SetInt("CurrentDisplayLevelNumber", c.level);
  AdsManager& m = StartManager(/*interFreezeTime=*/5.0f, /*minLevelToShowInter=*/3);
  if (!c.adsEnabled) m.DisableInterAndBannerAds();
  // No show is pending here, so this reward freezes interstitials but runs no handler. The default
  // log handlers therefore stay in their fields and still add their line to the request below.
  if (c.frozen) ads_->rewardedRewarded();  // an ad was watched: frozen for 5 s
  ads_->interstitialAvailable = c.available;
  // Calls and log are cleared after the setup, since the LoadInterstitial of a normal start would
  // otherwise count as a reload of the request.
  calls_.clear();
  log_.Clear();
  Counters counted;
  AddCounters(m, counted);

  m.ShowInterstitialAd();

  // A refusal runs the default handler inside the request, which adds "onInterAdShowedOrFailed"
  // after the case's own lines. A shown ad has no outcome yet, so its list stays as it is.
  std::vector<std::string> lines = c.lines;
  // No outcome has run yet: the default log handler is still first in the field.
  if (!c.shows) lines.insert(lines.end(), "onInterAdShowedOrFailed");
  EXPECT_THAT(AdLines(log_), ElementsAreArray(lines));
  EXPECT_EQ(Calls("ShowInterstitial"), c.shows ? 1 : 0);
  EXPECT_EQ(Calls("LoadInterstitial"), c.reloads ? 1 : 0);
  EXPECT_EQ(counted.inter, c.shows ? 0 : 1) << "a refusal answers inside the request";
  // A refusal empties the three fields together, the rewarded ones included; after a real show
  // they stay filled until the implementation reports an outcome.
  EXPECT_EQ(AllEmpty(m), !c.shows);
}

// The cases pin the order: availability, level, freeze, switch. At level 2 with ads disabled the
// level line appears alone, because that check ends the request. The freeze check does not end it:
// DisabledAndFrozen logs the freeze line and then the disabled line as well.
INSTANTIATE_TEST_SUITE_P(
    AdsManager, InterstitialChecks,
    testing::Values(
        InterCase{"NotAvailable", false, 5, true, false, {"INTERSTITIAL AD NOT AVAILABLE"}, false, true},
        // Availability is checked before everything else.
        InterCase{"NotAvailableAtALowLevelWhileFrozen", false, 1, true, true, {"INTERSTITIAL AD NOT AVAILABLE"}, false,
                  true},
        InterCase{"LevelTwoBelowThree", true, 2, true, false, {"CAN NOT SHOW INTERSTITIAL AD"}, false, true},
        InterCase{"LevelBelowWhileDisabled", true, 2, false, false, {"CAN NOT SHOW INTERSTITIAL AD"}, false, true},
        InterCase{"Shows", true, 3, true, false, {"SHOW INTERSTITIAL AD"}, true, false},
        InterCase{"Frozen", true, 3, true, true, {"INTERSTITIAL AD FREEZED (freeze time == 5)"}, false, false},
        InterCase{"Disabled", true, 4, false, false, {"INTERSTITIAL AD DISABLED"}, false, false},
        InterCase{"DisabledAndFrozen", true, 4, false, true,
                  {"INTERSTITIAL AD FREEZED (freeze time == 5)", "INTERSTITIAL AD DISABLED"}, false, false}),
    [](const testing::TestParamInfo<InterCase>& info) { return std::string(info.param.name); });

TEST_F(AdsTest, TheLevelGateOpensAtTheMinimumDisplayedLevel) {
  AdsManager& m = StartManager(5.0f, 3);
  // Unlike the table above, this test runs with a level manager in the scene. The ads manager
  // lives on through the load, so the reference taken before it stays valid.
  Load("Level", [](platform::Scene& s) {
    s.CreateObject("Flow").AddComponent<Templates::LevelManagement::LevelManager>();
  });
  // The number changes after the scene is loaded, so the gate has to read it at each request. With
  // a minimum of 3, level 2 is refused and level 3 passes: the bound itself is allowed.
  runtime_.GetSettings().SetInt("CurrentDisplayLevelNumber", 2);
  m.ShowInterstitialAd();
  EXPECT_TRUE(log_.Contains("CAN NOT SHOW INTERSTITIAL AD"));
  runtime_.GetSettings().SetInt("CurrentDisplayLevelNumber", 3);
  m.ShowInterstitialAd();
  EXPECT_TRUE(log_.Contains("SHOW INTERSTITIAL AD"));
}

TEST_F(AdsTest, InterstitialOutcomesRunTheHandlersOnceAndReload) {
  // A minimum of 0 keeps the level gate out of the way.
  AdsManager& m = StartManager(5.0f, 0);
  // The display failure has to come first. A closed interstitial freezes the next ones for 5 s, so
  // in the other order the second request would be refused and not shown.
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "failed to display");
    Counters c;
    // Needed in each round, because the outcome of the round before has emptied the fields.
    AddCounters(m, c);
    m.ShowInterstitialAd();
    // Cleared between the request and its outcome, so that the list below holds the outcome's
    // reload and not the show call.
    calls_.clear();
    log_.Clear();
    closed ? ads_->interClosed() : ads_->interDisplayFailed("expired");
    EXPECT_TRUE(log_.Contains(closed ? "Interstitial ad showed." : "Interstitial SHOW failed.Description = expired "));
    EXPECT_EQ(c.inter, 1);
    EXPECT_EQ(c.rewarded + c.failed, 0);
    EXPECT_TRUE(AllEmpty(m));
    EXPECT_THAT(calls_, ElementsAre("LoadInterstitial"));
    EXPECT_EQ(m.IsInterFreezed(), closed) << "only a watched interstitial freezes";
  }
}

// ---------------------------------------------------------------------------
// Freeze
// ---------------------------------------------------------------------------

TEST_F(AdsTest, AWatchedAdFreezesInterstitialsForTheFreezeTimeOfRealTime) {
  AdsManager& m = StartManager(5.0f, 0);
  runtime_.SetTimeScale(0.0f);  // a paused game: the freeze runs on real time all the same
  ads_->rewardedRewarded();
  EXPECT_TRUE(m.IsInterFreezed());
  m.ShowInterstitialAd();
  EXPECT_TRUE(log_.Contains("INTERSTITIAL AD FREEZED (freeze time == 5)"));
  EXPECT_EQ(Calls("ShowInterstitial"), 0);
  // The two runs bracket the 5 s: still frozen at 4.9 s, free at 5.1 s. The margin of 0.1 s on
  // each side leaves room for the length of a frame.
  RunFor(4.9f);
  EXPECT_TRUE(m.IsInterFreezed());
  RunFor(0.2f);
  EXPECT_FALSE(m.IsInterFreezed());
  // The refused request above left nothing behind that would block this one; it goes through as
  // soon as the freeze is over.
  m.ShowInterstitialAd();
  EXPECT_EQ(Calls("ShowInterstitial"), 1);
}

TEST_F(AdsTest, EachWatchedAdRestartsTheWholeFreeze) {
  AdsManager& m = StartManager(5.0f, 0);
  // An interstitial's close starts the first freeze although nothing was shown before it. It would
  // end at 5 s, so being frozen at 7.9 s proves that the reward at 3 s started a full new freeze.
  ads_->interClosed();
  RunFor(3.0f);
  ads_->rewardedRewarded();
  RunFor(4.9f);
  EXPECT_TRUE(m.IsInterFreezed()) << "7.9 s after the first ad, 4.9 s after the second";
  RunFor(0.2f);
  EXPECT_FALSE(m.IsInterFreezed());
}

// ---------------------------------------------------------------------------
// Callback fields
// ---------------------------------------------------------------------------

struct OutcomeCase {
  const char* name;
  // Raises one event on the scripted implementation, as an ads network would.
  std::function<void(ScriptedAds&)> fire;
  const char* defaultLine;  // the default handler that runs with the first outcome
  // Expected runs of each handler in a round. Exactly one of the three is 1 in each case, so a
  // handler run from the wrong field fails the test.
  int rewarded, failed, inter;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class Outcomes : public AdsTest, public testing::WithParamInterface<OutcomeCase> {};

// The default handlers are ordinary entries of the callback fields. The first outcome runs them
// and empties the fields, and nobody adds them again, so the second round has the test's counters
// alone.
TEST_P(Outcomes, RunTheirFieldAndEmptyAllThreeAndTheDefaultsRunOnlyTheFirstTime) {
  const OutcomeCase& c = GetParam();
  AdsManager& m = StartManager(5.0f, 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The line count at the end of the round is taken per round, so the log must not keep the
    // default line of the round before.
    log_.Clear();
    Counters counted;
    AddCounters(m, counted);
    // A rewarded event counts only for a show that is waiting for its outcome.
    if (c.rewarded + c.failed > 0) m.ShowRewardedAd("CoinMultiplicator");
    // Interstitial events are fired without a show and still run their field, whereas a rewarded
    // event needs the request made above.
    c.fire(*ads_);
    EXPECT_EQ(counted.rewarded, c.rewarded);
    EXPECT_EQ(counted.failed, c.failed);
    EXPECT_EQ(counted.inter, c.inter);
    EXPECT_TRUE(AllEmpty(m));
    EXPECT_EQ(log_.Count(c.defaultLine), round == 0 ? 1 : 0);
  }
}

// A close without a reward and a failed show are different events that end in the same field, so
// both expect the same default line and counts.
INSTANTIATE_TEST_SUITE_P(
    AdsManager, Outcomes,
    testing::Values(
        OutcomeCase{"Rewarded", [](ScriptedAds& a) { a.rewardedRewarded(); }, "onRewardedAdRewarded", 1, 0, 0},
        OutcomeCase{"RewardedClosed", [](ScriptedAds& a) { a.rewardedClosed(); }, "onRewardedAdFailedOrDiscarded", 0,
                    1, 0},
        OutcomeCase{"RewardedShowFailed", [](ScriptedAds& a) { a.rewardedShowFailed("expired"); },
                    "onRewardedAdFailedOrDiscarded", 0, 1, 0},
        OutcomeCase{"InterstitialClosed", [](ScriptedAds& a) { a.interClosed(); }, "onInterAdShowedOrFailed", 0, 0, 1},
        OutcomeCase{"InterstitialDisplayFailed", [](ScriptedAds& a) { a.interDisplayFailed("x"); },
                    "onInterAdShowedOrFailed", 0, 0, 1}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(AdsTest, ARewardedRequestThatIsNotReadyFailsAtOnceAndNeverPays) {
  AdsManager& m = StartManager();
  // Set after the start, as readiness is asked for at the time of the request.
  ads_->rewardedAvailable = false;
  Counters c;
  AddCounters(m, c);
  m.ShowRewardedAd("Shop_Coins");
  // The log has not been cleared since the start, so this match also shows that a normal start
  // writes none of the ad lines.
  EXPECT_THAT(AdLines(log_), ElementsAre("REWARDED VIDEO AD NOT READY", "onRewardedAdFailedOrDiscarded"));
  EXPECT_EQ(c.failed, 1);
  EXPECT_EQ(c.rewarded, 0);
  EXPECT_TRUE(AllEmpty(m));
  EXPECT_EQ(Calls("ShowRewardedVideo Shop_Coins"), 0);
}

TEST_F(AdsTest, AReadyRewardedRequestIsShownWithItsPlacementName) {
  AdsManager& m = StartManager();
  m.ShowRewardedAd(std::string(Templates::Ads::PlacementName(Templates::Ads::RewardedVideoPlacement::CoinMultiplicator)));
  EXPECT_EQ(Calls("ShowRewardedVideo CoinMultiplicator"), 1);
  EXPECT_TRUE(log_.Contains("SHOW REWARDED VIDEO AD"));
  // The show has no outcome yet. The flag set by the request is what lets the next rewarded event
  // run the handlers.
  EXPECT_TRUE(m.IsRewardedShowPending());
}

TEST_F(AdsTest, AvailabilityChangesAreOnlyLogged) {
  AdsManager& m = StartManager();
  Counters c;
  AddCounters(m, c);
  // Neither direction may touch the handlers: availability can change while a request waits, and
  // treating it as an outcome would pay or refuse too early.
  ads_->rewardedAvailability(true);
  ads_->rewardedAvailability(false);
  EXPECT_THAT(AdLines(log_), ElementsAre("Rewarded ad available.", "Rewarded ad not available"));
  EXPECT_EQ(c.rewarded + c.failed + c.inter, 0);
  EXPECT_FALSE(AllEmpty(m));
}

TEST_F(AdsTest, UnderTheDummyImplementationARequestIsLoggedAsShownAndNoHandlerRunsUntilCleared) {
  // Removes the factory that the fixture's constructor installed, and has to come before the
  // start, when the manager creates its implementation. No ScriptedAds exists in this test, so
  // ads_ stays null and must not be used.
  runtime_.Service<AdsImplFactory>().Set(nullptr);
  AdsManager& m = StartManager();
  EXPECT_TRUE(m.IsRewardedReady());
  Counters c;
  AddCounters(m, c);
  m.ShowRewardedAd("CoinMultiplicator");
  RunFor(10.0f);
  EXPECT_TRUE(log_.Contains("SHOW REWARDED VIDEO AD"));
  EXPECT_EQ(c.rewarded + c.failed, 0);
  EXPECT_FALSE(AllEmpty(m)) << "the handlers wait for an outcome that never comes";
  // The way out for a caller who stops waiting: it drops the handlers of all three fields without
  // running them.
  m.ClearAdEvents();
  EXPECT_TRUE(AllEmpty(m));
}

// ---------------------------------------------------------------------------
// Payouts that must not happen
// ---------------------------------------------------------------------------

TEST_F(AdsTest, ACloseAfterARewardRunsNothingAndACloseWithoutOneRunsTheFailureHandlers) {
  AdsManager& m = StartManager();
  Counters c;
  AddCounters(m, c);
  m.ShowRewardedAd("CoinMultiplicator");
  ads_->rewardedRewarded();
  // The reward was already the outcome of this show, so the close that follows finds no pending
  // show and does not run the failure handlers.
  ads_->rewardedClosed();
  EXPECT_EQ(c.rewarded, 1);
  EXPECT_EQ(c.failed, 0);

  Counters d;
  AddCounters(m, d);
  m.ShowRewardedAd("CoinMultiplicator");
  // The same event as above, but now with the show still pending, which makes it a discard.
  ads_->rewardedClosed();
  EXPECT_EQ(d.rewarded, 0);
  EXPECT_EQ(d.failed, 1);
}

TEST_F(AdsTest, OnlyTheFirstEventOfAShowIsItsOutcome) {
  AdsManager& m = StartManager();
  Counters first;
  AddCounters(m, first);
  m.ShowRewardedAd("Shop_Coins");
  // The show is over with this close, and its handlers are gone from the fields.
  ads_->rewardedClosed();    // close first: a discard
  ads_->rewardedRewarded();  // the network's reward after it
  ads_->rewardedClosed();    // and a repeated close
  EXPECT_EQ(first.failed, 1);
  EXPECT_EQ(first.rewarded, 0);
  // The second close is logged as late and the first is not, hence one line for each kind.
  EXPECT_EQ(log_.Count("Rewarded video reward after its show's outcome: no handler runs"), 1);
  EXPECT_EQ(log_.Count("Rewarded video close after its show's outcome: no handler runs"), 1);
  EXPECT_TRUE(m.IsInterFreezed()) << "the late reward still tells that an ad was watched";

  // The next request is paid by its own video only.
  Counters second;
  AddCounters(m, second);
  m.ShowRewardedAd("CoinMultiplicator");
  // The late reward of the first video must not be kept and handed to the next request.
  EXPECT_EQ(second.rewarded + second.failed, 0);
  ads_->rewardedRewarded();
  ads_->rewardedClosed();
  EXPECT_EQ(second.rewarded, 1);
  EXPECT_EQ(second.failed, 0);
}

TEST_F(AdsTest, EventsWithoutAnyShowRunNoHandler) {
  // Handlers wait in the fields (here: the defaults and a caller's) but nothing was shown:
  // an event the network sends on its own pays no one.
  AdsManager& m = StartManager();
  Counters c;
  AddCounters(m, c);
  // Three kinds of rewarded event in a row, and none takes the handlers out, since no request has
  // marked a show as pending.
  ads_->rewardedRewarded();
  ads_->rewardedClosed();
  ads_->rewardedShowFailed("x");
  EXPECT_EQ(c.rewarded + c.failed, 0);
  EXPECT_TRUE(m.IsInterFreezed()) << "a watched ad still freezes interstitials";
}

// A request carries no identity of its own. The second one adds its handlers to the same fields,
// so the first reward runs both sets and empties the fields; the close after it finds nothing to
// do.
TEST_F(AdsTest, TwoPendingRequestsShareTheFirstOutcome) {
  AdsManager& m = StartManager();
  Counters a, b;
  AddCounters(m, a);
  m.ShowRewardedAd("Shop_Coins");
  AddCounters(m, b);
  m.ShowRewardedAd("CoinMultiplicator");
  ads_->rewardedRewarded();
  ads_->rewardedClosed();
  EXPECT_EQ(a.rewarded, 1);
  EXPECT_EQ(b.rewarded, 1);
  EXPECT_EQ(a.failed + b.failed, 0);
}

TEST_F(AdsTest, AnImplementationThatAnswersInsideTheShowCallStillPaysOnce) {
  AdsManager& m = StartManager();
  // Both events arrive before ShowRewardedAd has returned. The manager therefore has to mark the
  // show as pending before it calls the implementation: marked afterwards, the reward would run
  // nothing and the flag would stay set.
  ads_->onShowRewarded = [this] {
    ads_->rewardedRewarded();
    ads_->rewardedClosed();
  };
  Counters c;
  AddCounters(m, c);
  m.ShowRewardedAd("CoinMultiplicator");
  EXPECT_EQ(c.rewarded, 1);
  EXPECT_EQ(c.failed, 0);
  EXPECT_FALSE(m.IsRewardedShowPending());
}

TEST_F(AdsTest, AHandlerThatRequestsAgainKeepsItsNewRequestsHandlers) {
  AdsManager& m = StartManager();
  int secondPaid = 0;
  // This handler changes the manager's fields while their outcome is being handled. The fields
  // have to be emptied before the handlers run, or the reward handler added here would be wiped
  // out together with the old ones.
  m.onRewardedAdFailedOrDiscarded.Add([&] {
    // A screen that offers the next video as soon as the first is discarded.
    m.onRewardedAdRewarded.Add([&secondPaid] { ++secondPaid; });
    m.ShowRewardedAd("Shop_Coins");
  });
  m.ShowRewardedAd("CoinMultiplicator");
  ads_->rewardedClosed();
  EXPECT_FALSE(m.onRewardedAdRewarded.Empty());
  // The second show has to be pending as well, so the first outcome must not clear the flag that
  // the nested request has set.
  ads_->rewardedRewarded();
  EXPECT_EQ(secondPaid, 1);
}

TEST_F(AdsTest, HandlersOfAReplacedSceneNeverRun) {
  AdsManager& m = StartManager();
  // The manager is now in a later scene than its first, which is the usual state when a level
  // makes a request.
  Load("Level 1", [](platform::Scene& s) { s.CreateObject("Shop"); });
  Frame();
  Counters c;
  AddCounters(m, c);  // free handlers: nothing ties them to the scene but the request
  m.ShowRewardedAd("Shop_Coins");
  // Replacing the scene drops the handlers added during it together with the pending show, while
  // the manager and its default handlers stay.
  Load("Level 2", [](platform::Scene& s) { s.CreateObject("Shop"); });
  // Only the default log handlers are left: no outcome has run them yet.
  EXPECT_EQ(m.onRewardedAdRewarded.Count(), 1u);
  EXPECT_EQ(m.onRewardedAdFailedOrDiscarded.Count(), 1u);
  EXPECT_EQ(m.onInterAdShowedOrFailed.Count(), 1u);
  EXPECT_FALSE(m.IsRewardedShowPending());
  // Events for the video of the old scene can still arrive after the change; without a pending
  // show they pay nobody.
  ads_->rewardedRewarded();
  ads_->rewardedClosed();
  EXPECT_EQ(c.rewarded + c.failed, 0);

  // The new scene's own request works as usual.
  Counters d;
  AddCounters(m, d);
  // The scene change must leave the manager able to take a new request, so the reward below pays
  // the new scene's handler once.
  m.ShowRewardedAd("Shop_Coins");
  ads_->rewardedRewarded();
  EXPECT_EQ(d.rewarded, 1);
}

TEST_F(AdsTest, TheDefaultLogHandlersSurviveSceneChangesUntilTheFirstOutcome) {
  AdsManager& m = StartManager();
  Load("Level 1", [](platform::Scene&) {});
  Load("Level 2", [](platform::Scene&) {});
  ads_->rewardedAvailable = false;
  m.ShowRewardedAd("Shop_Coins");
  // The first refusal runs the default handler and empties the fields. The log is not cleared
  // before the second refusal, so a count that stays at 1 shows that the default did not run
  // again.
  EXPECT_EQ(log_.Count("onRewardedAdFailedOrDiscarded"), 1);
  m.ShowRewardedAd("Shop_Coins");
  EXPECT_EQ(log_.Count("onRewardedAdFailedOrDiscarded"), 1);
}

}  // namespace
}  // namespace ads_test
