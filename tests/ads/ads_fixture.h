#pragma once
// An ads manager in a first scene of its own, over an ads implementation the test drives
// by hand: it records every call the manager makes and fires whichever event the test asks
// for, when the test asks for it.

#include "ads/ads_manager.h"
#include "core/delay_handler.h"

#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ads_test {

using Templates::Ads::AdsImplFactory;
using Templates::Ads::AdsManager;
using Templates::Ads::IAdsImpl;

class ScriptedAds final : public IAdsImpl {
 public:
  explicit ScriptedAds(std::vector<std::string>& calls) : calls_(&calls) {}

  void Initialize() override { Note("Initialize"); }
  void LoadInterstitial() override { Note("LoadInterstitial"); }
  void LoadBanner() override { Note("LoadBanner"); }
  void ShowBanner() override { Note("ShowBanner"); }
  void HideBanner() override { Note("HideBanner"); }
  void DestroyBanner() override { Note("DestroyBanner"); }
  void SubscribeToHandleInterstitialAd(Callback ready, ErrorCallback loadFailed, ErrorCallback displayFailed,
                                       Callback closed) override {
    Note("SubscribeToHandleInterstitialAd");
    interReady = std::move(ready);
    interLoadFailed = std::move(loadFailed);
    interDisplayFailed = std::move(displayFailed);
    interClosed = std::move(closed);
  }
  void SubscribeToHandleRewardedAd(AvailabilityCallback availability, ErrorCallback showFailed, Callback closed,
                                   Callback rewarded) override {
    Note("SubscribeToHandleRewardedAd");
    rewardedAvailability = std::move(availability);
    rewardedShowFailed = std::move(showFailed);
    rewardedClosed = std::move(closed);
    rewardedRewarded = std::move(rewarded);
  }
  void SubscribeToHandleBannerAd(ErrorCallback loadFailed) override {
    Note("SubscribeToHandleBannerAd");
    bannerLoadFailed = std::move(loadFailed);
  }
  bool IsInterstitialAvailable() override { return interstitialAvailable; }
  void ShowInterstitial() override { Note("ShowInterstitial"); }
  bool IsRewardedVideoAvailable() override { return rewardedAvailable; }
  void ShowRewardedVideo(std::string placementName) override {
    Note("ShowRewardedVideo " + placementName);
    if (onShowRewarded) onShowRewarded();
  }

  bool interstitialAvailable = true;
  bool rewardedAvailable = true;
  /// Runs inside `ShowRewardedVideo` (an implementation that answers at once).
  std::function<void()> onShowRewarded;

  Callback interReady, interClosed, rewardedClosed, rewardedRewarded;
  ErrorCallback interLoadFailed, interDisplayFailed, rewardedShowFailed, bannerLoadFailed;
  AvailabilityCallback rewardedAvailability;

 private:
  void Note(std::string call) { calls_->push_back(std::move(call)); }
  std::vector<std::string>* calls_;
};

class AdsTest : public testing_support::RuntimeTest {
 protected:
  AdsTest() {
    runtime_.Service<AdsImplFactory>().Set([this](AdsManager&) -> std::unique_ptr<IAdsImpl> {
      auto ads = std::make_unique<ScriptedAds>(calls_);
      ads_ = ads.get();
      return ads;
    });
  }

  /// Loads a first scene with the delayed calls and the ads manager, and runs its first
  /// frame (the manager is kept across loads from then on).
  AdsManager& StartManager(float interFreezeTime = 5.0f, int32_t minLevelToShowInter = 3) {
    Load("Preloader", [=](platform::Scene& s) {
      s.CreateObject("Services").AddComponent<Templates::DelayHandler>();
      AdsManager& m = s.CreateObject("Ads").AddComponent<AdsManager>();
      m.interFreezeTime = interFreezeTime;
      m.minLevelToShowInter = minLevelToShowInter;
    });
    Frame();
    return AdsManager::Instance();
  }

  /// Moves the wall clock (and real time) by `milliseconds` in one frame.
  void WallFor(int64_t milliseconds) {
    wall_.Advance(milliseconds);
    runtime_.Tick(static_cast<float>(milliseconds) / 1000.0f);
  }

  /// Fails a load with `fail`, then checks that the reload (counted by `loads`) comes
  /// exactly `seconds` later on the wall clock, not a millisecond sooner.
  void ExpectReloadAfter(int seconds, const std::function<void()>& fail, const std::function<int()>& loads) {
    const int before = loads();
    fail();
    WallFor(seconds * 1000 - 1);
    EXPECT_EQ(loads(), before) << "the reload came before " << seconds << " s";
    WallFor(1);
    EXPECT_EQ(loads(), before + 1) << "the reload did not come at " << seconds << " s";
  }

  /// How often `call` was made since the last `calls_.clear()`.
  int Calls(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls_) n += c == call ? 1 : 0;
    return n;
  }

  /// The handlers a request adds: each counts its runs.
  struct Counters {
    int rewarded = 0;
    int failed = 0;
    int inter = 0;
  };
  void AddCounters(AdsManager& m, Counters& c) {
    m.onRewardedAdRewarded.Add([&c] { ++c.rewarded; });
    m.onRewardedAdFailedOrDiscarded.Add([&c] { ++c.failed; });
    m.onInterAdShowedOrFailed.Add([&c] { ++c.inter; });
  }
  static bool AllEmpty(const AdsManager& m) {
    return m.onRewardedAdRewarded.Empty() && m.onRewardedAdFailedOrDiscarded.Empty() && m.onInterAdShowedOrFailed.Empty();
  }

  std::vector<std::string> calls_;
  ScriptedAds* ads_ = nullptr;
};

}  // namespace ads_test
