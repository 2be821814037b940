/*
 * Carries ad requests from the game to one implementation and brings outcomes back to the handlers
 * waiting in three event fields. A request either passes its checks and reaches the
 * implementation, or is refused on the spot by running the same field as a failure. Answers arrive
 * at the event methods, which run one field through RunAndEmptyEvents; a watched ad also starts
 * the interstitial freeze. Rewarded outcomes must first take a pending flag, so one show gives one
 * outcome. OnCreated has to choose the implementation, subscribe and initialize in that order, and
 * AdsSceneWatch has leftover handlers dropped when scenes are replaced.
 */
#include "ads/ads_manager.h"

#include "core/delay_handler.h"
#include "core/prefs_property.h"
#include "level_flow/level_manager.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Templates::Ads {

SHEARBALL_COMPONENT(Templates::Ads::AdsManager)

namespace {

using platform::Delegate;

// Tells the manager when the scenes around it are being replaced, before their objects
// are released: the handlers those scenes' screens left in its fields must never run.
class AdsSceneWatch final : public platform::RuntimeService {
 public:
  explicit AdsSceneWatch(platform::Runtime&) {}
  void Watch(AdsManager& manager) { manager_ = &manager; }
  void SceneUnloading(platform::Runtime&, platform::Scene& scene) override {
    // The reference reads as null once the manager is gone. A manager whose own scene is unloading
    // is skipped, because it goes away with that scene.
    AdsManager* m = manager_.Get();
    if (m && m->GetScene() != &scene) m->DropHandlersOfReplacedScenes();
  }

 private:
  platform::Ref<AdsManager> manager_;
};

// 2, 4, 8, 16, 32, then 64 seconds.
float BackOffSeconds(int32_t attempt) { return std::exp2(static_cast<float>(std::min(6, std::max(0, attempt)))); }

}  // namespace

std::unique_ptr<IAdsImpl> AdsImplFactory::MakeFor(AdsManager& manager) const {
  // Calling an empty std::function would throw, so no choice gives null and OnCreated then keeps
  // the dummy.
  return make_ ? make_(manager) : nullptr;
}

// The dummy is there from construction, so _impl is never null and no call through it needs a
// check.
AdsManager::AdsManager() : _impl(std::make_unique<AdsDummyImpl>()) { AddDefaultHandlers(); }

// Members not listed here take their initializers, so a copy of a running manager has _running
// false, no freeze and retry counts of 0. A new editor-set field must be added to this list or
// copies lose its value.
AdsManager::AdsManager(const AdsManager& other)
    : Singleton(other),
      interFreezeTime(other.interFreezeTime),
      minLevelToShowInter(other.minLevelToShowInter),
      _impl(std::make_unique<AdsDummyImpl>()) {
  AddDefaultHandlers();
}

AdsManager::~AdsManager() = default;

void AdsManager::AddDefaultHandlers() {
  // Only the pointer to the text is kept, so the text must be a string literal or otherwise
  // outlive the handlers.
  auto logs = [this](const char* text) {
    return Delegate<>::Bind(this, [text] { platform::log::Info(std::string_view(text)); });
  };
  onInterAdShowedOrFailed.Add(logs("onInterAdShowedOrFailed"));
  onRewardedAdFailedOrDiscarded.Add(logs("onRewardedAdFailedOrDiscarded"));
  onRewardedAdRewarded.Add(logs("onRewardedAdRewarded"));
}

std::string AdsManager::Describe() const { return Type().name + " on '" + GetSceneObject().GetName().Str() + "'"; }

void AdsManager::VisitFields(platform::FieldVisitor& v) {
  v.Field("interFreezeTime", interFreezeTime, platform::Range{0.0f, 3600.0f});
  v.Field("minLevelToShowInter", minLevelToShowInter, platform::Range{0, 1000000});
}

// ---------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------

void AdsManager::OnCreated() {
  platform::Runtime& runtime = *GetRuntime();
  // A manager that gets past this loop sets _running, so the flag marks the one in charge. A
  // duplicate returns with it false and the dummy still in place: it never subscribes, loads or
  // registers with the scene watch.
  for (AdsManager* other : runtime.FindAllActive<AdsManager>()) {
    if (other == this || !other->_running) continue;
    platform::log::Info("The ads manager already runs on '{}'; the one on '{}' removes itself",
                        other->GetSceneObject().GetName().View(), GetSceneObject().GetName().View());
    runtime.Destroy(*this);
    return;
  }
  _running = true;
  if (std::unique_ptr<IAdsImpl> chosen = runtime.Service<AdsImplFactory>().MakeFor(*this)) _impl = std::move(chosen);
  runtime.Service<AdsSceneWatch>().Watch(*this);

  // Subscribed before InitializeAds, so an implementation that answers from inside Initialize or
  // the first load finds its handlers set. With ads disabled at this point, banner and
  // interstitial events stay unconnected for this manager's whole life.
  SubscribeToHandleRewardedAd();
  if (AdsEnabled()) {
    SubscribeToHandleBannerAd();
    SubscribeToHandleInterstitialAd();
  }
  InitializeAds();
}

void AdsManager::OnStart() {
  // Kept from the first frame on, not at creation: a scene being built is walking its
  // roots then, and moving one away would make the walk skip the next.
  platform::SceneObject& object = GetSceneObject();
  if (object.GetTransform().Parent()) {
    platform::log::Error("{}: the ads manager is not on a root object, so it cannot outlive its scene; put it on a "
                         "root object of the first scene",
                         Describe());
    return;
  }
  GetRuntime()->KeepAcrossLoads(object);
}

// The implementation is replaced, not reset to null, so a late call still finds an object.
void AdsManager::OnDestroyed() {
  // The implementation may hold timers that call back into this manager: they go with it.
  _impl = std::make_unique<AdsDummyImpl>();
}

void AdsManager::InitializeAds() {
  _impl->Initialize();
  if (AdsEnabled()) {
    LoadBanner();
    LoadInterstitial();
  }
}

void AdsManager::LoadBanner() { _impl->LoadBanner(); }

void AdsManager::LoadInterstitial() { _impl->LoadInterstitial(); }

void AdsManager::SubscribeToHandleInterstitialAd() {
  _impl->SubscribeToHandleInterstitialAd(
      Delegate<>::Bind<&AdsManager::OnInterstitialAdReadyEvent>(this),
      Delegate<std::string>::Bind<&AdsManager::OnInterstitialAdLoadFailedEvent>(this),
      Delegate<std::string>::Bind<&AdsManager::OnInterstitialAdFailedToDisplayEvent>(this),
      Delegate<>::Bind<&AdsManager::OnInterstitialAdClosedEvent>(this));
}

void AdsManager::SubscribeToHandleRewardedAd() {
  _impl->SubscribeToHandleRewardedAd(Delegate<bool>::Bind<&AdsManager::OnRewardedVideoAvailabilityChangedEvent>(this),
                                     Delegate<std::string>::Bind<&AdsManager::OnRewardedVideoAdShowFailedEvent>(this),
                                     Delegate<>::Bind<&AdsManager::OnRewardedVideoAdClosedEvent>(this),
                                     Delegate<>::Bind<&AdsManager::OnRewardedVideoAdRewardedEvent>(this));
}

void AdsManager::SubscribeToHandleBannerAd() {
  _impl->SubscribeToHandleBannerAd(Delegate<std::string>::Bind<&AdsManager::OnBannerAdLoadFailed>(this));
}

// ---------------------------------------------------------------------------
// Public operations
// ---------------------------------------------------------------------------

bool AdsManager::AdsEnabled() const {
  platform::Runtime* runtime = GetRuntime();
  // A manager not yet tied to a runtime asks the current one; with no runtime at all, ads count as
  // enabled.
  if (!runtime) runtime = platform::Runtime::Current();
  return !runtime || !runtime->GetSettings().HasKey(PrefsIsAdsEnabled);
}

void AdsManager::DisableInterAndBannerAds() {
  GetRuntime()->GetSettings().SetString(PrefsIsAdsEnabled, kAdsDisabledValue);
  _impl->DestroyBanner();
}

bool AdsManager::IsRewardedReady() const { return _impl->IsRewardedVideoAvailable(); }

void AdsManager::ClearAdEvents() { EmptyEvents(); }

void AdsManager::EmptyEvents() {
  onInterAdShowedOrFailed.Clear();
  onRewardedAdFailedOrDiscarded.Clear();
  onRewardedAdRewarded.Clear();
  // From here on a scene change no longer puts the log handlers back.
  _defaultHandlersPending = false;
}

void AdsManager::RunAndEmptyEvents(platform::Event<> AdsManager::*field) {
  // The fields are emptied before the handlers run, not after: a handler that makes the
  // next request from inside its call keeps that request's handlers, and one that throws
  // leaves nothing behind to run a second time.
  const platform::Event<> outcome = this->*field;
  EmptyEvents();
  outcome.Invoke();
}

void AdsManager::DropHandlersOfReplacedScenes() {
  // Read first, because EmptyEvents clears the flag; AddDefaultHandlers does not set it, so it is
  // restored by hand below.
  const bool keepDefaults = _defaultHandlersPending;
  EmptyEvents();
  if (keepDefaults) {
    AddDefaultHandlers();
    _defaultHandlersPending = true;
  }
  if (_rewardedShowPending) {
    _rewardedShowPending = false;
    DebugAdSuccess("Rewarded video still showing while its scene was replaced: its outcome pays no one");
  }
}

void AdsManager::ShowInterstitialAd() {
  if (!_impl->IsInterstitialAvailable()) {
    DebugAdError("INTERSTITIAL AD NOT AVAILABLE");
    CallInterShownOrFailedAndClearEvents();
    LoadInterstitial();
    return;
  }
  // With a minimum of 3, displayed level 2 is refused and level 3 passes.
  if (DisplayedLevelNumber() < minLevelToShowInter) {
    DebugAdError("CAN NOT SHOW INTERSTITIAL AD");
    CallInterShownOrFailedAndClearEvents();
    LoadInterstitial();
    return;
  }
  const bool enabled = AdsEnabled();
  if (enabled && !isInterFreezed) {
    DebugAdSuccess("SHOW INTERSTITIAL AD");
    _impl->ShowInterstitial();
    return;
  }
  // Both reasons can hold at once and are then both logged, but the handlers run once. No load is
  // started, since the interstitial already available has not been used.
  if (isInterFreezed) DebugAdError(fmt::format("INTERSTITIAL AD FREEZED (freeze time == {})", interFreezeTime));
  if (!enabled) DebugAdError("INTERSTITIAL AD DISABLED");
  CallInterShownOrFailedAndClearEvents();
}

void AdsManager::ShowRewardedAd(const std::string& placementName) {
  // Availability is the sole condition: level, freeze and the stored key are not looked at.
  if (IsRewardedReady()) {
    DebugAdSuccess("SHOW REWARDED VIDEO AD");
    // Pending before the call: an implementation may answer inside it.
    _rewardedShowPending = true;
    _impl->ShowRewardedVideo(placementName);
    return;
  }
  DebugAdError("REWARDED VIDEO AD NOT READY");
  RunAndEmptyEvents(&AdsManager::onRewardedAdFailedOrDiscarded);
}

int32_t AdsManager::DisplayedLevelNumber() const {
  if (LevelManagement::LevelManager::Exists())
    return LevelManagement::LevelManager::Instance().CurrentDisplayLevelNumber();
  // Between scenes or in a scene without the level sequence: the number it keeps.
  return PrefsProperty<int32_t>("CurrentDisplayLevelNumber", 1).Value();
}

// ---------------------------------------------------------------------------
// Interstitial handlers
// ---------------------------------------------------------------------------

void AdsManager::OnInterstitialAdReadyEvent() { interRetryAttempt = 0; }

void AdsManager::OnInterstitialAdLoadFailedEvent(std::string error) {
  DebugAdError("Interstitial LOAD failed.Description = " + error + " ");
  // Counted before the wait is worked out, so a first failure gives attempt 1 and 2 s, a third 8
  // s. A ready or closed interstitial sets the count back to 0.
  ++interRetryAttempt;
  RetryLater(BackOffSeconds(interRetryAttempt), &AdsManager::LoadInterstitial);
}

void AdsManager::OnInterstitialAdFailedToDisplayEvent(std::string error) {
  DebugAdError("Interstitial SHOW failed.Description = " + error + " ");
  CallInterShownOrFailedAndClearEvents();
  LoadInterstitial();
}

void AdsManager::OnInterstitialAdClosedEvent() {
  interRetryAttempt = 0;
  DebugAdSuccess("Interstitial ad showed.");
  CallInterShownOrFailedAndClearEvents();
  LoadInterstitial();
  FreezeInterShow();
}

void AdsManager::CallInterShownOrFailedAndClearEvents() { RunAndEmptyEvents(&AdsManager::onInterAdShowedOrFailed); }

// ---------------------------------------------------------------------------
// Rewarded handlers
// ---------------------------------------------------------------------------

void AdsManager::OnRewardedVideoAvailabilityChangedEvent(bool available) {
  DebugAdSuccess(available ? "Rewarded ad available." : "Rewarded ad not available");
}

bool AdsManager::TakeRewardedOutcome(const char* event) {
  if (_rewardedShowPending) {
    // Cleared before the caller runs any handler, so a handler that asks for another video can set
    // the flag for the new show. With a reward followed by its close, the reward takes the flag
    // and pays; the close finds it false and the discard handlers do not run.
    _rewardedShowPending = false;
    return true;
  }
  DebugAdSuccess(fmt::format("Rewarded video {} after its show's outcome: no handler runs", event));
  return false;
}

void AdsManager::OnRewardedVideoAdShowFailedEvent(std::string error) {
  // Logged before the outcome is taken, so the error text of a late failure is not lost.
  DebugAdError("Rewarded video SHOW failed.Description = " + error + " ");
  if (!TakeRewardedOutcome("show failure")) return;
  RunAndEmptyEvents(&AdsManager::onRewardedAdFailedOrDiscarded);
}

void AdsManager::OnRewardedVideoAdClosedEvent() {
  if (!TakeRewardedOutcome("close")) return;
  RunAndEmptyEvents(&AdsManager::onRewardedAdFailedOrDiscarded);
}

void AdsManager::OnRewardedVideoAdRewardedEvent() {
  DebugAdSuccess("Rewarded ad rewarded.");
  // A reward that comes late still means an ad was watched: the freeze holds either way.
  if (TakeRewardedOutcome("reward")) RunAndEmptyEvents(&AdsManager::onRewardedAdRewarded);
  FreezeInterShow();
}

// ---------------------------------------------------------------------------
// Banner, retries, freeze, log
// ---------------------------------------------------------------------------

void AdsManager::OnBannerAdLoadFailed(std::string error) {
  DebugAdError("Banner LOAD failed.Description = " + error + " ");
  // Nothing lowers this count, as the interface reports no banner success; from the sixth failure
  // on, the wait is 64 s.
  ++bannerRetryAttempt;
  RetryLater(BackOffSeconds(bannerRetryAttempt), &AdsManager::LoadBanner);
}

void AdsManager::RetryLater(float seconds, void (AdsManager::*action)()) {
  // Bound to the manager: a reload still pending when the manager is gone is skipped.
  Delegate<> call = Delegate<>::Bind(this, [this, action] { (this->*action)(); });
  if (DelayHandler::Exists()) {
    DelayHandler::Instance().DelayedCallAsync(seconds, std::move(call));
    return;
  }
  platform::log::Warning("{}: no DelayHandler in the loaded scenes; the reload in {} s waits on the runtime's wall clock",
                         Describe(), seconds);
  // The delay is given in whole milliseconds, so 2 s becomes 2000; the lambda owns the delegate
  // until then.
  GetRuntime()->Timers().After(std::llround(seconds * 1000.0f), [call = std::move(call)] { call(); });
}

void AdsManager::FreezeInterShow() {
  isInterFreezed = true;
  // The old timer must stop, or it would end the new freeze early: with a 30 s freeze and ads
  // watched at 0 and 20 s, interstitials are free again at 50 s, not 30.
  StopRoutine(freezeInterShow);
  freezeInterShow = {};
  if (!GetSceneObject().ActiveInHierarchy()) {
    // Its timer could never run: an inactive manager would freeze interstitials for good.
    platform::log::Error("{}: the ads manager's object is inactive, so the interstitial freeze cannot run; "
                         "interstitials are not frozen",
                         Describe());
    isInterFreezed = false;
    return;
  }
  freezeInterShow = StartRoutine(FreezeInterShowRoutine());
}

platform::Routine AdsManager::FreezeInterShowRoutine() {
  co_await platform::WaitForSecondsRealtime{interFreezeTime};
  isInterFreezed = false;
  // The handle is emptied along with the flag, so the next freeze does not try to stop a finished
  // routine.
  freezeInterShow = {};
}

// Goes out at info level like the successes; only the wording sets them apart.
void AdsManager::DebugAdError(const std::string& message) { platform::log::Info(message); }

void AdsManager::DebugAdSuccess(const std::string& message) { platform::log::Info(message); }

}  // namespace Templates::Ads
