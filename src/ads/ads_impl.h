#pragma once
/// The ads implementation interface: the only door from the game to an ads network.
///
/// `AdsManager` is its one user. It hands the implementation its handlers once, at start,
/// and then asks for loads and shows; the implementation answers through those handlers.
/// Contract for every implementation:
///  - Handlers are called on the main thread, from the frame loop or from inside the
///    manager's own call (the manager's handlers start timed routines, the callers'
///    handlers change scene objects). Never from another thread.
///  - A paid-out rewarded video is reported with the rewarded handler before the closed
///    handler; a close that arrives first counts as a discard.
///  - Error texts go only to the log; the manager never parses them.

#include "platform/events/event.h"

#include <memory>
#include <string>

namespace Templates::Ads {

class IAdsImpl {
 public:
  using Callback = platform::Delegate<>;
  using ErrorCallback = platform::Delegate<std::string>;
  using AvailabilityCallback = platform::Delegate<bool>;

  virtual ~IAdsImpl() = default;

  /// Starts the ads service.
  virtual void Initialize() = 0;
  /// Begins loading an interstitial; the outcome comes as ready or load failed.
  virtual void LoadInterstitial() = 0;
  /// Begins loading the banner; a failure comes through the banner handler.
  virtual void LoadBanner() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  /// Removes the banner for good (until the next `LoadBanner`).
  virtual void DestroyBanner() = 0;
  /// Keeps the four interstitial handlers: ready, load failed (error), failed to display
  /// (error), closed.
  virtual void SubscribeToHandleInterstitialAd(Callback onInterstitialAdReadyEvent,
                                               ErrorCallback onInterstitialAdLoadFailedEvent,
                                               ErrorCallback onInterstitialAdFailedToDisplayEvent,
                                               Callback onInterstitialAdClosedEvent) = 0;
  /// Keeps the four rewarded-video handlers: availability changed (available), show failed
  /// (error), closed, rewarded.
  virtual void SubscribeToHandleRewardedAd(AvailabilityCallback onRewardedVideoAvailabilityChangedEvent,
                                           ErrorCallback onRewardedVideoAdShowFailedEvent,
                                           Callback onRewardedVideoAdClosedEvent,
                                           Callback onRewardedVideoAdRewardedEvent) = 0;
  /// Keeps the banner's load-failed handler (error).
  virtual void SubscribeToHandleBannerAd(ErrorCallback onBannerLoadFailedEvent) = 0;
  /// An interstitial is loaded and can be shown now.
  virtual bool IsInterstitialAvailable() = 0;
  virtual void ShowInterstitial() = 0;
  /// A rewarded video can be shown now.
  virtual bool IsRewardedVideoAvailable() = 0;
  /// Shows a rewarded video, reporting `placementName` to the ads service.
  virtual void ShowRewardedVideo(std::string placementName) = 0;
};

/// The implementation that does nothing: every ad reads as available, nothing is ever
/// shown and no handler is ever called. Under it a request is logged as shown and no
/// outcome follows.
class AdsDummyImpl final : public IAdsImpl {
 public:
  void Initialize() override {}
  void LoadInterstitial() override {}
  void LoadBanner() override {}
  void ShowBanner() override {}
  void HideBanner() override {}
  void DestroyBanner() override {}
  void SubscribeToHandleInterstitialAd(Callback, ErrorCallback, ErrorCallback, Callback) override {}
  void SubscribeToHandleRewardedAd(AvailabilityCallback, ErrorCallback, Callback, Callback) override {}
  void SubscribeToHandleBannerAd(ErrorCallback) override {}
  bool IsInterstitialAvailable() override { return true; }
  void ShowInterstitial() override {}
  bool IsRewardedVideoAvailable() override { return true; }
  void ShowRewardedVideo(std::string) override {}
};

}  // namespace Templates::Ads
