#pragma once
/// An ads network of our own behind `IAdsImpl`, for playing and testing without a real one.
///
/// It behaves the way mediation networks are known to behave, on knobs (`SimulatedAdsConfig`):
/// loads answer after a latency and fill with a given rate, failing loads fail in chosen
/// ways, loaded ads can go stale (availability flapping), shows can fail, and a watched
/// rewarded video reports its reward and its close in a chosen order (reward then close,
/// reward while still on screen, close then reward, close without reward, or a seeded mix). A rewarded video keeps
/// itself loaded, as mediation does: it loads at `Initialize`, after every show and after
/// going stale, and tells the manager each change of availability.
///
/// Everything runs on the runtime's clocks: each step waits on the wall-clock timers,
/// which the frame loop drains on the main thread, so every handler runs on the main
/// thread, never inside the manager's own call. No thread, no lock. Its randomness is its
/// own seeded source: the same seed and the same inputs give the same events, and the
/// game's random sequence is left alone.
///
/// On screen (the window and headless alike, built from the UI model): a full-screen
/// "video" with a countdown, a progress bar and a close button (closing before the end is
/// a discard; after the end the ad closes itself after `autoCloseSeconds` unless the
/// player closes it first), and a banner strip at the bottom while the banner is shown
/// and loaded. The screens are children of the host object given at construction (the
/// ads manager's, which outlives scenes), made on first use.
///
/// Lifetime: owned by the ads manager; timers still pending when it is destroyed do nothing.

#include "ads/ads_impl.h"
#include "platform/random/random.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Runtime;
}

namespace Templates::Ads {

/// The order in which a watched rewarded video reports its outcome.
enum class RewardedEventOrder : int32_t {
  RewardThenClose = 0,     ///< when the finished video is closed: the reward, then the close
  CloseThenReward = 1,     ///< the close first, the reward `lateRewardSeconds` after it
  CloseWithoutReward = 2,  ///< a close only: the network lost the reward
  Mixed = 3,               ///< per show, seeded: 50 / 20 / 15 / 15 % of the other four
  RewardAtEnd = 4,         ///< the reward when the video ends (still on screen), the close when it is closed
};

/// How a load that does not fill fails.
enum class LoadFailureKind : int32_t {
  NoFill = 0,   ///< "No fill", after the load's latency
  Timeout = 1,  ///< "Request timed out", after `timeoutSeconds`
  Offline = 2,  ///< "Network unreachable", at once (next wall-clock drain)
};

struct SimulatedAdsConfig {
  /// Seed of the network's own random source.
  uint64_t seed = 1;
  /// Chance (0..1) that a load fills.
  float fillRate = 0.9f;
  /// Seconds from a load to its answer, uniform in [min, max] (0 <= min <= max <= 60).
  float latencyMin = 0.5f;
  float latencyMax = 2.0f;
  /// How failing loads fail, one picked per failure (at least one kind).
  std::vector<LoadFailureKind> failureKinds = {LoadFailureKind::NoFill};
  /// Seconds a timed-out load waits before it fails (0..600).
  float timeoutSeconds = 10.0f;
  /// Chance (0..1) that a show of a loaded ad fails.
  float showFailRate = 0.05f;
  /// Length of the rewarded video and of an interstitial, seconds (0.5..120).
  float videoSeconds = 5.0f;
  float interstitialSeconds = 3.0f;
  RewardedEventOrder order = RewardedEventOrder::RewardThenClose;
  /// Gap between the close and the reward in `CloseThenReward`, seconds (0..60).
  float lateRewardSeconds = 0.25f;
  /// A loaded ad goes stale after this many seconds and is loaded again (0: never; 0..3600).
  float expirySeconds = 0.0f;
  /// A finished ad closes itself after this many seconds; negative: it waits for the
  /// player's close (-1..600).
  float autoCloseSeconds = -1.0f;
  /// Seconds between a rewarded load that failed and the network's next try (0..600).
  float rewardedRetrySeconds = 3.0f;

  /// Throws `std::invalid_argument` naming the knob and its allowed range.
  void Validate() const;
};

/// Knob names as the command line spells them (`--ads-order reward-close`).
std::string_view OrderName(RewardedEventOrder order);
std::optional<RewardedEventOrder> ParseOrder(std::string_view name);
std::string_view FailureKindName(LoadFailureKind kind);
std::optional<LoadFailureKind> ParseFailureKind(std::string_view name);

class SimulatedAdsNetwork final : public IAdsImpl {
 public:
  /// `host`: the object the screens are made under (it must outlive no one: the network
  /// checks it before every use). Throws `std::invalid_argument` for a bad config.
  SimulatedAdsNetwork(platform::SceneObject& host, SimulatedAdsConfig config);
  ~SimulatedAdsNetwork() override;

  // IAdsImpl
  void Initialize() override;
  void LoadInterstitial() override;
  void LoadBanner() override;
  void ShowBanner() override;
  void HideBanner() override;
  void DestroyBanner() override;
  void SubscribeToHandleInterstitialAd(Callback onReady, ErrorCallback onLoadFailed, ErrorCallback onFailedToDisplay,
                                       Callback onClosed) override;
  void SubscribeToHandleRewardedAd(AvailabilityCallback onAvailabilityChanged, ErrorCallback onShowFailed,
                                   Callback onClosed, Callback onRewarded) override;
  void SubscribeToHandleBannerAd(ErrorCallback onLoadFailed) override;
  bool IsInterstitialAvailable() override;
  void ShowInterstitial() override;
  bool IsRewardedVideoAvailable() override;
  void ShowRewardedVideo(std::string placementName) override;

  /// What the close button does: ends the ad on screen (a discard before its end).
  void CloseAd();

  enum class Showing { Nothing, RewardedVideo, Interstitial };
  Showing NowShowing() const { return showing_.kind; }
  /// Seconds of the ad on screen still to play (0 once it has ended).
  float SecondsLeft() const;
  bool IsBannerVisible() const;
  const SimulatedAdsConfig& Config() const { return config_; }

  /// The screens, once made (null before the first show).
  struct Screens {
    platform::Ref<platform::SceneObject> root;        ///< the canvas
    platform::Ref<platform::SceneObject> fullscreen;  ///< the video or interstitial
    platform::Ref<platform::ui::Text> title;
    platform::Ref<platform::ui::Text> placement;
    platform::Ref<platform::ui::Text> countdown;
    platform::Ref<platform::ui::Text> caption;
    platform::Ref<platform::ui::Image> progress;
    platform::Ref<platform::ui::Button> close;
    platform::Ref<platform::SceneObject> banner;
  };
  const Screens& GetScreens() const { return screens_; }

 private:
  enum class LoadState { Idle, Loading, Loaded };
  struct Slot {
    LoadState state = LoadState::Idle;
    uint32_t serial = 0;  // bumps with each load and each consumption: stale timers see it
  };
  struct OnScreen {
    Showing kind = Showing::Nothing;
    uint32_t serial = 0;
    RewardedEventOrder order = RewardedEventOrder::RewardThenClose;
    double endsAt = 0.0;  // wall-clock seconds
    bool ended = false;
    std::string label;    // the placement name of a rewarded video
  };

  /// Calls `action` on the wall clock after `seconds` (0: the next drain), unless the
  /// network is gone by then.
  void After(double seconds, std::function<void()> action);
  double NowSeconds() const;
  float Latency();
  /// Starts a load of `slot`; `answer(filled, error)` runs when it completes.
  void StartLoad(Slot& slot, const char* what, std::function<void(bool filled, const std::string& error)> answer);
  void ExpireLater(Slot& slot, const char* what, std::function<void()> onExpired);

  void LoadRewarded();
  void OnRewardedLoaded(bool filled, const std::string& error);
  void SetRewardedAvailable(bool available);

  void StartShow(Showing kind, const std::string& label);
  void Tick(uint32_t serial);
  void OnAdEnded();
  void EndShow(bool finished);
  RewardedEventOrder PickOrder();

  void EnsureScreens();
  void UpdateScreens();
  void UpdateBanner();
  platform::Runtime* HostRuntime() const;

  platform::Ref<platform::SceneObject> host_;
  SimulatedAdsConfig config_;
  platform::Random random_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  Callback interReady_, interClosed_, rewardedClosed_, rewardedRewarded_;
  ErrorCallback interLoadFailed_, interDisplayFailed_, rewardedShowFailed_, bannerLoadFailed_;
  AvailabilityCallback rewardedAvailability_;

  bool initialized_ = false;
  Slot rewarded_;
  Slot interstitial_;
  Slot banner_;
  bool rewardedAvailable_ = false;  // as last told to the manager
  bool bannerWanted_ = false;
  OnScreen showing_;
  uint32_t nextShowSerial_ = 1;
  Screens screens_;
};

}  // namespace Templates::Ads
