#pragma once
/// The one place through which the game asks for advertising: rewarded videos,
/// interstitials and a banner, over an exchangeable `IAdsImpl`.
///
/// Request pattern: add one-shot handlers to the public callback fields, then request.
/// After every outcome the manager runs the matching field and empties all three (to no
/// handler at all), so a request's handlers run at most once and never linger into the
/// next request. A refusal (not available, level too low, frozen, disabled, not ready)
/// answers at once, inside the request.
///
/// Lifetime: the manager keeps its (root) scene object across scene loads from its first
/// frame on and lives for the whole run; put it in the first scene. One manager at a
/// time: a second one (that scene loaded again) removes itself and the first stays. Its
/// implementation starts as a new `AdsDummyImpl` and is set once, when the manager is
/// created, by the runtime's `AdsImplFactory` when the game chose another.
///
/// Rules the manager adds on top of its implementation:
///  - Failed loads are retried forever on the wall clock, after 2^min(6, attempts) s.
///  - Interstitials freeze for `interFreezeTime` s of real time after any watched ad
///    (an interstitial closed, a rewarded video paid out); each watched ad restarts it.
///  - Interstitials wait for displayed level `minLevelToShowInter`.
///  - The stored key "IsAdsEnabled" (present: disabled) turns interstitials and the
///    banner off for good; rewarded videos do not depend on it.
/// And two that keep payouts sound:
///  - Only the first outcome of a rewarded show counts. Events of that show that come
///    later (a reward after its close, a close after its show failure, repeats) are
///    logged and run no handler, so they cannot pay for a later request.
///  - When the loaded scenes are replaced, the handlers in the three fields are dropped
///    (they belong to screens that are gone) and a rewarded show still on screen no
///    longer pays anyone. The default log handlers stay until the first outcome.
///
/// Main thread only; its delayed reloads and its freeze timer run in the frame loop.

#include "ads/ads_impl.h"
#include "core/singleton.h"
#include "platform/events/event.h"
#include "platform/routine/routine.h"
#include "platform/runtime/runtime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Templates::Ads {

class AdsManager;

/// Chooses the ads implementation of the managers made in one runtime (the game sets it
/// from its options before the first scene loads). Without a choice: `AdsDummyImpl`.
class AdsImplFactory final : public platform::RuntimeService {
 public:
  using Make = std::function<std::unique_ptr<IAdsImpl>(AdsManager& manager)>;

  explicit AdsImplFactory(platform::Runtime&) {}

  void Set(Make make) { make_ = std::move(make); }
  /// A new implementation for `manager`; null when the game chose none.
  std::unique_ptr<IAdsImpl> MakeFor(AdsManager& manager) const;

 private:
  Make make_;
};

class AdsManager : public Singleton<AdsManager> {
 public:
  static constexpr const char* PrefsIsAdsEnabled = "IsAdsEnabled";
  /// The text stored under the key; only the key's presence is ever read.
  static constexpr const char* kAdsDisabledValue = "ads is disabled";

  AdsManager();
  /// A copy takes the editor-set values; it starts with its own default handlers and
  /// makes its own implementation when it is created.
  AdsManager(const AdsManager& other);
  ~AdsManager() override;

  // Editor-set.
  /// Seconds of real time that interstitials stay frozen after an ad was watched (0..3600).
  float interFreezeTime = 0.0f;
  /// Lowest displayed level number at which an interstitial may show.
  int32_t minLevelToShowInter = 0;

  /// Outcome of an interstitial request, shown or failed alike.
  platform::Event<> onInterAdShowedOrFailed;
  /// A rewarded request ended without a reward.
  platform::Event<> onRewardedAdFailedOrDiscarded;
  /// A rewarded request paid out.
  platform::Event<> onRewardedAdRewarded;

  /// True while the key "IsAdsEnabled" is absent from the stored settings.
  bool AdsEnabled() const;
  /// Stores "ads is disabled" under "IsAdsEnabled", then destroys the banner. Handlers
  /// already subscribed stay; every later `ShowInterstitialAd` is refused.
  void DisableInterAndBannerAds();
  /// Requests an interstitial; the outcome comes through `onInterAdShowedOrFailed`.
  void ShowInterstitialAd();
  /// Requests a rewarded video; the outcome comes through `onRewardedAdRewarded` or
  /// `onRewardedAdFailedOrDiscarded`.
  void ShowRewardedAd(const std::string& placementName);
  /// The implementation's `IsRewardedVideoAvailable()`.
  bool IsRewardedReady() const;
  /// Empties all three callback fields.
  void ClearAdEvents();

  // Read-only state (tools, tests).
  bool IsInterFreezed() const { return isInterFreezed; }
  int32_t InterRetryAttempt() const { return interRetryAttempt; }
  int32_t BannerRetryAttempt() const { return bannerRetryAttempt; }
  /// A rewarded show has been asked for and its outcome has not come yet.
  bool IsRewardedShowPending() const { return _rewardedShowPending; }
  IAdsImpl& Impl() const { return *_impl; }

  void OnCreated() override;
  void OnStart() override;
  void OnDestroyed() override;
  void VisitFields(platform::FieldVisitor& v) override;

  /// Called when the loaded scenes are being replaced (by the runtime, through a service).
  void DropHandlersOfReplacedScenes();

 private:
  void InitializeAds();
  void LoadBanner();
  void LoadInterstitial();
  void SubscribeToHandleInterstitialAd();
  void SubscribeToHandleRewardedAd();
  void SubscribeToHandleBannerAd();

  void OnInterstitialAdReadyEvent();
  void OnInterstitialAdLoadFailedEvent(std::string error);
  void OnInterstitialAdFailedToDisplayEvent(std::string error);
  void OnInterstitialAdClosedEvent();
  void CallInterShownOrFailedAndClearEvents();

  void OnRewardedVideoAvailabilityChangedEvent(bool available);
  void OnRewardedVideoAdShowFailedEvent(std::string error);
  void OnRewardedVideoAdClosedEvent();
  void OnRewardedVideoAdRewardedEvent();

  void OnBannerAdLoadFailed(std::string error);
  void FreezeInterShow();
  platform::Routine FreezeInterShowRoutine();
  void DebugAdError(const std::string& message);
  void DebugAdSuccess(const std::string& message);

  void AddDefaultHandlers();
  void EmptyEvents();
  /// Runs the handlers that `field` holds now, with all three fields emptied first.
  void RunAndEmptyEvents(platform::Event<> AdsManager::*field);
  /// Takes the outcome of the pending rewarded show; false (and a log line) when none is
  /// pending, so the event belongs to a show whose outcome was already taken.
  bool TakeRewardedOutcome(const char* event);
  /// Calls `action` on the wall clock after `seconds` (through `DelayHandler`).
  void RetryLater(float seconds, void (AdsManager::*action)());
  int32_t DisplayedLevelNumber() const;
  std::string Describe() const;

  bool isInterFreezed = false;
  platform::RoutineHandle freezeInterShow;
  int32_t interRetryAttempt = 0;
  int32_t bannerRetryAttempt = 0;
  std::unique_ptr<IAdsImpl> _impl;

  bool _rewardedShowPending = false;
  bool _defaultHandlersPending = true;  // the log handlers have not run or been emptied yet
  bool _running = false;  // created, subscribed and initialized (not a duplicate)
};

}  // namespace Templates::Ads
