// The simulated ads network.
//
// [SECTION] Knobs
// [SECTION] Clock and loads
// [SECTION] Rewarded videos
// [SECTION] Interstitials
// [SECTION] Banner
// [SECTION] On screen

#include "ads/simulated_ads_network.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Templates::Ads {

// ---------------------------------------------------------------------------
// [SECTION] Knobs
// ---------------------------------------------------------------------------

namespace {

void Check(bool ok, const char* knob, float value, const char* range) {
  if (!ok) throw std::invalid_argument(fmt::format("simulated ads: {} must be {}, got {}", knob, range, value));
}

// Both ends count as inside; NaN and infinity are outside.
bool Within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// One table serves both directions, name from value and value from name. An order without a row
// here has an empty name, and Validate rejects it.
constexpr std::pair<RewardedEventOrder, std::string_view> kOrders[] = {
    {RewardedEventOrder::RewardThenClose, "reward-close"},
    {RewardedEventOrder::CloseThenReward, "close-reward"},
    {RewardedEventOrder::CloseWithoutReward, "close-only"},
    {RewardedEventOrder::RewardAtEnd, "reward-at-end"},
    {RewardedEventOrder::Mixed, "mixed"},
};
// Works like the table above: a kind without a row fails Validate.
constexpr std::pair<LoadFailureKind, std::string_view> kKinds[] = {
    {LoadFailureKind::NoFill, "no-fill"},
    {LoadFailureKind::Timeout, "timeout"},
    {LoadFailureKind::Offline, "offline"},
};

}  // namespace

// Throws at the first bad knob. Later code leans on these limits: the latency draw needs ordered
// bounds, the failure draw needs a non-empty list, and the progress bar divides by a length of at
// least 0.5 s.
void SimulatedAdsConfig::Validate() const {
  Check(Within(fillRate, 0.0f, 1.0f), "the fill rate", fillRate, "in 0..1");
  Check(Within(latencyMin, 0.0f, 60.0f), "the shortest latency", latencyMin, "in 0..60 s");
  Check(Within(latencyMax, 0.0f, 60.0f), "the longest latency", latencyMax, "in 0..60 s");
  // Equal bounds pass.
  if (latencyMax < latencyMin)
    throw std::invalid_argument(fmt::format("simulated ads: the longest latency ({} s) is below the shortest ({} s)",
                                            latencyMax, latencyMin));
  Check(Within(timeoutSeconds, 0.0f, 600.0f), "the time-out", timeoutSeconds, "in 0..600 s");
  Check(Within(showFailRate, 0.0f, 1.0f), "the show failure rate", showFailRate, "in 0..1");
  Check(Within(videoSeconds, 0.5f, 120.0f), "the video length", videoSeconds, "in 0.5..120 s");
  Check(Within(interstitialSeconds, 0.5f, 120.0f), "the interstitial length", interstitialSeconds, "in 0.5..120 s");
  Check(Within(lateRewardSeconds, 0.0f, 60.0f), "the late reward's gap", lateRewardSeconds, "in 0..60 s");
  Check(Within(expirySeconds, 0.0f, 3600.0f), "the expiry", expirySeconds, "in 0..3600 s (0: never)");
  // Zero is a real setting, closing the ad as soon as it has ended; a negative value leaves it up
  // until CloseAd.
  Check(Within(autoCloseSeconds, -1.0f, 600.0f), "the auto-close", autoCloseSeconds, "in -1..600 s (negative: never)");
  Check(Within(rewardedRetrySeconds, 0.0f, 600.0f), "the rewarded retry", rewardedRetrySeconds, "in 0..600 s");
  if (!OrderName(order).size()) throw std::invalid_argument("simulated ads: unknown event order");
  if (failureKinds.empty()) throw std::invalid_argument("simulated ads: at least one failure kind is needed");
  for (LoadFailureKind k : failureKinds)
    if (!FailureKindName(k).size()) throw std::invalid_argument("simulated ads: unknown failure kind");
}

std::string_view OrderName(RewardedEventOrder order) {
  for (const auto& [o, name] : kOrders)
    if (o == order) return name;
  return {};
}

// The match is exact, so "Reward-Close" or a name with a space around it gives no value.
std::optional<RewardedEventOrder> ParseOrder(std::string_view name) {
  for (const auto& [o, n] : kOrders)
    if (n == name) return o;
  return std::nullopt;
}

std::string_view FailureKindName(LoadFailureKind kind) {
  for (const auto& [k, name] : kKinds)
    if (k == kind) return name;
  return {};
}

std::optional<LoadFailureKind> ParseFailureKind(std::string_view name) {
  for (const auto& [k, n] : kKinds)
    if (n == name) return k;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// [SECTION] Clock and loads
// ---------------------------------------------------------------------------

SimulatedAdsNetwork::SimulatedAdsNetwork(platform::SceneObject& host, SimulatedAdsConfig config)
    : host_(&host), config_(std::move(config)), random_(config_.seed) {
  // A bad config throws out of the constructor, so no network exists with knobs the methods below
  // cannot handle.
  config_.Validate();
}

SimulatedAdsNetwork::~SimulatedAdsNetwork() = default;

// Null once the host object is gone or has no runtime; callers treat that as having no clock.
platform::Runtime* SimulatedAdsNetwork::HostRuntime() const {
  if (platform::SceneObject* host = host_.Get()) return host->GetRuntime();
  return nullptr;
}

// Every delayed step and most events to the subscribers go through here. A delay of 0 still hands
// the action to the timers, so a show or a close finishes its own state changes without calling a
// subscriber from the middle of them. Without a runtime the action is dropped.
void SimulatedAdsNetwork::After(double seconds, std::function<void()> action) {
  platform::Runtime* runtime = HostRuntime();
  if (!runtime) return;
  // Rounds to whole milliseconds and lifts negative delays to 0: 0.25 s becomes 250, 0.0004 s
  // becomes 0.
  const int64_t ms = std::max<int64_t>(0, std::llround(seconds * 1000.0));
  runtime->Timers().After(ms, [alive = std::weak_ptr<int>(alive_), action = std::move(action)] {
    // The timer can outlive the network. Actions capture this or a slot by reference, so the lock
    // has to be tested before the action touches either.
    if (alive.lock()) action();
  });
}

// Falls back to 0 without a runtime; otherwise it reads the same timer clock that After schedules
// on.
double SimulatedAdsNetwork::NowSeconds() const {
  platform::Runtime* runtime = HostRuntime();
  return runtime ? static_cast<double>(runtime->Timers().Clock().NowMilliseconds()) / 1000.0 : 0.0;
}

float SimulatedAdsNetwork::Latency() { return random_.Range(config_.latencyMin, config_.latencyMax); }

// Decides the outcome of the load up front and delivers it after the matching delay. The slot is
// Loading until then, and the answer runs after the slot has its new state.
void SimulatedAdsNetwork::StartLoad(Slot& slot, const char* what,
                                    std::function<void(bool filled, const std::string& error)> answer) {
  slot.state = LoadState::Loading;
  // The new serial outdates timers still pending for this slot: those of an earlier load or an
  // earlier ad compare their own number and do nothing.
  const uint32_t serial = ++slot.serial;
  // A rate of 1 fills without drawing a random number, so it also leaves the random sequence where
  // it was.
  const bool filled = config_.fillRate >= 1.0f || random_.Value() < config_.fillRate;
  double delay = 0.0;
  std::string error;
  if (filled) {
    delay = Latency();
  } else {
    const auto count = static_cast<int32_t>(config_.failureKinds.size());
    // Draws an index, not a kind, so repeats in the list add weight: with no-fill, no-fill,
    // offline, two of the three indexes give no-fill.
    switch (config_.failureKinds[static_cast<size_t>(random_.Range(0, count))]) {
      case LoadFailureKind::NoFill:
        delay = Latency();
        error = "No fill";
        break;
      case LoadFailureKind::Timeout:
        delay = config_.timeoutSeconds;
        error = "Request timed out";
        break;
      // The delay stays 0: being offline is noticed at once, without a latency draw.
      case LoadFailureKind::Offline:
        error = "Network unreachable";
        break;
    }
  }
  After(delay, [&slot, serial, filled, error, what, answer = std::move(answer)] {
    if (slot.serial != serial) return;  // destroyed or loaded again meanwhile
    // Set before the answer runs, so a handler that asks for another load after a failure finds
    // the slot Idle and is not turned away.
    slot.state = filled ? LoadState::Loaded : LoadState::Idle;
    if (filled) {
      platform::log::Info("Simulated ads: {} loaded", what);
    } else {
      platform::log::Info("Simulated ads: {} load failed: {}", what, error);
    }
    answer(filled, error);
  });
}

// Call it right after a load has filled the slot, since it remembers the slot's serial at that
// moment. An expiry of 0 sets no timer.
void SimulatedAdsNetwork::ExpireLater(Slot& slot, const char* what, std::function<void()> onExpired) {
  if (config_.expirySeconds <= 0.0f) return;
  const uint32_t serial = slot.serial;
  After(config_.expirySeconds, [&slot, serial, what, onExpired = std::move(onExpired)] {
    // Say the ad was loaded under serial 4: showing it makes the serial 5 and the next load 6, so
    // this timer, still holding 4, leaves the newer ad alone.
    if (slot.serial != serial || slot.state != LoadState::Loaded) return;
    slot.state = LoadState::Idle;
    ++slot.serial;
    platform::log::Info("Simulated ads: the loaded {} went stale", what);
    onExpired();
  });
}

// ---------------------------------------------------------------------------
// [SECTION] Rewarded videos
// ---------------------------------------------------------------------------

void SimulatedAdsNetwork::SubscribeToHandleRewardedAd(AvailabilityCallback onAvailabilityChanged,
                                                      ErrorCallback onShowFailed, Callback onClosed,
                                                      Callback onRewarded) {
  // Replaces the earlier callbacks. They are called later without a test for being empty, so
  // subscribe with working ones before Initialize starts the first load.
  rewardedAvailability_ = std::move(onAvailabilityChanged);
  rewardedShowFailed_ = std::move(onShowFailed);
  rewardedClosed_ = std::move(onClosed);
  rewardedRewarded_ = std::move(onRewarded);
}

// A second call does nothing. Rewarded videos load by themselves from here on, while interstitials
// and the banner wait for their own load calls.
void SimulatedAdsNetwork::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  platform::log::Info("Simulated ads: started (seed {}, fill {}, latency {}..{} s, order {})", config_.seed,
                      config_.fillRate, config_.latencyMin, config_.latencyMax, OrderName(config_.order));
  LoadRewarded();
}

// Does nothing unless the slot is Idle, so the retry timer, the expiry and the end of a show can
// each call it without starting two loads at once.
void SimulatedAdsNetwork::LoadRewarded() {
  if (!initialized_ || rewarded_.state != LoadState::Idle) return;
  StartLoad(rewarded_, "rewarded video", [this](bool filled, const std::string& error) { OnRewardedLoaded(filled, error); });
}

void SimulatedAdsNetwork::OnRewardedLoaded(bool filled, const std::string&) {
  if (!filled) {
    // The slot is Idle again by now, so the retry gets through unless another caller has started a
    // load in the meantime. The error text goes no further than the log.
    After(config_.rewardedRetrySeconds, [this] { LoadRewarded(); });
    return;
  }
  SetRewardedAvailable(true);
  // A stale video is first reported as gone, then replaced by a new load.
  ExpireLater(rewarded_, "rewarded video", [this] {
    SetRewardedAvailable(false);
    LoadRewarded();
  });
}

// Reports changes, not repeats. The flag switches at once and the event follows with its own copy
// of the value, so a quick false and true arrive as two events.
void SimulatedAdsNetwork::SetRewardedAvailable(bool available) {
  if (available == rewardedAvailable_) return;
  rewardedAvailable_ = available;
  After(0.0, [this, available] { rewardedAvailability_(available); });
}

// Reads the slot itself, so it can be ahead of the availability event still waiting in the timers.
bool SimulatedAdsNetwork::IsRewardedVideoAvailable() { return rewarded_.state == LoadState::Loaded; }

void SimulatedAdsNetwork::ShowRewardedVideo(std::string placementName) {
  // Logs at once but reports through the timers, so the caller's show request returns before the
  // failure callback runs.
  auto fail = [this](std::string error) {
    platform::log::Info("Simulated ads: rewarded video show failed: {}", error);
    After(0.0, [this, error = std::move(error)] { rewardedShowFailed_(error); });
  };
  // These two refusals come before the slot is touched, so a loaded video survives being asked for
  // while another ad is up.
  if (showing_.kind != Showing::Nothing) return fail("Another ad is showing");
  if (rewarded_.state != LoadState::Loaded) return fail("No video is ready");
  // The loaded video is used up by the show, whether it plays or not.
  rewarded_.state = LoadState::Idle;
  // Outdates the expiry timer of the video just used.
  ++rewarded_.serial;
  SetRewardedAvailable(false);
  if (config_.showFailRate > 0.0f && random_.Value() < config_.showFailRate) {
    fail("The ad expired before it could play");
    // No show follows that could start the next load at its end, so the replacement is requested
    // here.
    LoadRewarded();
    return;
  }
  StartShow(Showing::RewardedVideo, placementName);
}

// Returns a concrete order, never Mixed. Mixed splits the draw into 50, 20, 15 and 15 percent:
// 0.60 gives the reward at the end, 0.72 the close before the reward. A fixed order draws no
// random number.
RewardedEventOrder SimulatedAdsNetwork::PickOrder() {
  if (config_.order != RewardedEventOrder::Mixed) return config_.order;
  const float v = random_.Value();
  if (v < 0.50f) return RewardedEventOrder::RewardThenClose;
  if (v < 0.70f) return RewardedEventOrder::RewardAtEnd;
  if (v < 0.85f) return RewardedEventOrder::CloseThenReward;
  return RewardedEventOrder::CloseWithoutReward;
}

// ---------------------------------------------------------------------------
// [SECTION] Interstitials
// ---------------------------------------------------------------------------

void SimulatedAdsNetwork::SubscribeToHandleInterstitialAd(Callback onReady, ErrorCallback onLoadFailed,
                                                          ErrorCallback onFailedToDisplay, Callback onClosed) {
  interReady_ = std::move(onReady);
  interLoadFailed_ = std::move(onLoadFailed);
  interDisplayFailed_ = std::move(onFailedToDisplay);
  interClosed_ = std::move(onClosed);
}

// A call during a load is ignored, as the running load will answer it. An interstitial already
// loaded is announced as ready again, so the caller still gets its answer.
void SimulatedAdsNetwork::LoadInterstitial() {
  if (interstitial_.state == LoadState::Loading) return;
  if (interstitial_.state == LoadState::Loaded) {
    After(0.0, [this] { interReady_(); });
    return;
  }
  StartLoad(interstitial_, "interstitial", [this](bool filled, const std::string& error) {
    if (!filled) {
      interLoadFailed_(error);
      return;
    }
    // Set before the ready callback, so it remembers the serial of this ad even if the handler
    // shows it at once. Expiry sends no event: the slot just turns Idle, and
    // IsInterstitialAvailable tells.
    ExpireLater(interstitial_, "interstitial", [] {});
    interReady_();
  });
}

// Unlike the rewarded check, this is also false while an ad of either kind is on screen.
bool SimulatedAdsNetwork::IsInterstitialAvailable() {
  return interstitial_.state == LoadState::Loaded && showing_.kind == Showing::Nothing;
}

// Follows the rewarded show, except that nothing is loaded afterwards, neither after a failure nor
// after the close; the next interstitial needs a new LoadInterstitial.
void SimulatedAdsNetwork::ShowInterstitial() {
  auto fail = [this](std::string error) {
    platform::log::Info("Simulated ads: interstitial show failed: {}", error);
    After(0.0, [this, error = std::move(error)] { interDisplayFailed_(error); });
  };
  if (showing_.kind != Showing::Nothing) return fail("Another ad is showing");
  if (interstitial_.state != LoadState::Loaded) return fail("No interstitial is loaded");
  interstitial_.state = LoadState::Idle;
  ++interstitial_.serial;
  if (config_.showFailRate > 0.0f && random_.Value() < config_.showFailRate)
    return fail("The ad expired before it could play");
  StartShow(Showing::Interstitial, "");
}

// ---------------------------------------------------------------------------
// [SECTION] Banner
// ---------------------------------------------------------------------------

void SimulatedAdsNetwork::SubscribeToHandleBannerAd(ErrorCallback onLoadFailed) {
  bannerLoadFailed_ = std::move(onLoadFailed);
}

// Ignored while a banner is loading or loaded. A failed load is reported and not retried, but it
// leaves the slot Idle, so a new call can try again.
void SimulatedAdsNetwork::LoadBanner() {
  if (banner_.state != LoadState::Idle) return;
  StartLoad(banner_, "banner", [this](bool filled, const std::string& error) {
    if (!filled) {
      bannerLoadFailed_(error);
      return;
    }
    UpdateBanner();
  });
}

// Records the wish even when no banner is loaded; the load's answer calls UpdateBanner, which then
// brings it up.
void SimulatedAdsNetwork::ShowBanner() {
  bannerWanted_ = true;
  UpdateBanner();
}

void SimulatedAdsNetwork::HideBanner() {
  bannerWanted_ = false;
  UpdateBanner();
}

// The raised serial discards the answer of a load still under way. The wish is cleared too, so
// after a new LoadBanner the banner stays hidden until ShowBanner.
void SimulatedAdsNetwork::DestroyBanner() {
  bannerWanted_ = false;
  banner_.state = LoadState::Idle;
  ++banner_.serial;
  UpdateBanner();
}

bool SimulatedAdsNetwork::IsBannerVisible() const { return bannerWanted_ && banner_.state == LoadState::Loaded; }

// Brings the banner object in line with the wish and the slot. The objects are built when the
// banner first has to be seen; hiding before that has nothing to do.
void SimulatedAdsNetwork::UpdateBanner() {
  const bool visible = IsBannerVisible();
  if (visible) EnsureScreens();
  if (platform::SceneObject* banner = screens_.banner.Get()) banner->SetActive(visible);
}

// ---------------------------------------------------------------------------
// [SECTION] On screen
// ---------------------------------------------------------------------------

void SimulatedAdsNetwork::StartShow(Showing kind, const std::string& label) {
  const float length = kind == Showing::RewardedVideo ? config_.videoSeconds : config_.interstitialSeconds;
  showing_ = OnScreen{};
  showing_.kind = kind;
  // Ticks and the auto-close timer carry this number, so those left from an earlier show cannot
  // end a later one.
  showing_.serial = nextShowSerial_++;
  // The order is fixed at the start because one of them pays while the ad is still up. An
  // interstitial gets a filler value that EndShow does not read.
  showing_.order = kind == Showing::RewardedVideo ? PickOrder() : RewardedEventOrder::RewardThenClose;
  showing_.endsAt = NowSeconds() + length;
  showing_.label = label;
  platform::log::Info("Simulated ads: showing {}{} for {} s", kind == Showing::RewardedVideo ? "a rewarded video" : "an interstitial",
                      label.empty() ? std::string() : " (" + label + ")", length);
  // Without a host scene nothing is drawn, but the show still runs its course on the timers.
  EnsureScreens();
  UpdateScreens();
  const uint32_t serial = showing_.serial;
  After(std::min(0.25, showing_.endsAt - NowSeconds()), [this, serial] { Tick(serial); });
}

float SimulatedAdsNetwork::SecondsLeft() const {
  if (showing_.kind == Showing::Nothing) return 0.0f;
  return static_cast<float>(std::max(0.0, showing_.endsAt - NowSeconds()));
}

// Refreshes the screen about four times a second until the end. The chain stops by itself when the
// ad is closed, replaced or already ended.
void SimulatedAdsNetwork::Tick(uint32_t serial) {
  if (showing_.kind == Showing::Nothing || showing_.serial != serial || showing_.ended) return;
  const double left = showing_.endsAt - NowSeconds();
  if (left <= 0.0) {
    OnAdEnded();
    return;
  }
  UpdateScreens();
  // The last wait is cut to the time left: with 0.1 s to go the next tick comes after 0.1 s, not
  // 0.25 s.
  After(std::min(0.25, left), [this, serial] { Tick(serial); });
}

// The ad has played out but stays on screen; it goes away through CloseAd or the auto-close below.
void SimulatedAdsNetwork::OnAdEnded() {
  showing_.ended = true;
  UpdateScreens();
  // Networks that pay on completion say so while the ad is still on screen.
  if (showing_.kind == Showing::RewardedVideo && showing_.order == RewardedEventOrder::RewardAtEnd)
    After(0.0, [this] { rewardedRewarded_(); });
  if (config_.autoCloseSeconds >= 0.0f) {
    const uint32_t serial = showing_.serial;
    After(config_.autoCloseSeconds, [this, serial] {
      // The player may have closed the ad before this timer fires, and another may be showing by
      // then, hence both checks.
      if (showing_.kind != Showing::Nothing && showing_.serial == serial) EndShow(/*finished=*/true);
    });
  }
}

void SimulatedAdsNetwork::CloseAd() {
  if (showing_.kind == Showing::Nothing) return;
  // The clock counts as well as the flag: a close at the exact end, before the tick that sets the
  // flag, still counts as watched.
  EndShow(/*finished=*/showing_.ended || NowSeconds() >= showing_.endsAt);
}

// Takes the ad down and posts the events its outcome calls for. A rewarded video closed early
// posts the close alone, whatever its order.
void SimulatedAdsNetwork::EndShow(bool finished) {
  const OnScreen ended = showing_;
  // Cleared before the events go out, so a handler that wants to show another ad is not refused
  // because of this one.
  showing_ = OnScreen{};
  UpdateScreens();
  if (ended.kind == Showing::Interstitial) {
    platform::log::Info("Simulated ads: interstitial closed");
    After(0.0, [this] { interClosed_(); });
    return;
  }
  if (!finished) {
    platform::log::Info("Simulated ads: rewarded video closed {:.1f} s before its end: no reward",
                        ended.endsAt - NowSeconds());
    After(0.0, [this] { rewardedClosed_(); });
  } else {
    platform::log::Info("Simulated ads: rewarded video watched to its end, closed ({})", OrderName(ended.order));
    // Events with the same delay are posted in the order they should arrive, so the sequence of
    // these calls matters.
    switch (ended.order) {
      case RewardedEventOrder::RewardThenClose:
        After(0.0, [this] { rewardedRewarded_(); });
        After(0.0, [this] { rewardedClosed_(); });
        break;
      case RewardedEventOrder::RewardAtEnd:
        // Closed at the very moment it ended: the reward still comes first.
        if (!ended.ended) After(0.0, [this] { rewardedRewarded_(); });
        After(0.0, [this] { rewardedClosed_(); });
        break;
      case RewardedEventOrder::CloseThenReward:
        After(0.0, [this] { rewardedClosed_(); });
        // The reward comes after the close by the configured gap; a subscriber that drops its
        // handlers on close would miss it.
        After(config_.lateRewardSeconds, [this] { rewardedRewarded_(); });
        break;
      case RewardedEventOrder::CloseWithoutReward:
      // PickOrder has already turned Mixed into a concrete order, so this label just completes the
      // switch.
      case RewardedEventOrder::Mixed:
        After(0.0, [this] { rewardedClosed_(); });
        break;
    }
  }
  // The slot has been empty since the show began; the next video is requested now, after watched
  // and skipped videos alike.
  LoadRewarded();
}

// Builds the ad and banner objects once, under one root. Without a host or a scene the references
// stay empty, which UpdateScreens and UpdateBanner test for.
void SimulatedAdsNetwork::EnsureScreens() {
  using platform::Color;
  using platform::SceneObject;
  namespace ui = platform::ui;
  using platform::ui::PlaceRect;
  if (screens_.root.Get()) return;
  SceneObject* host = host_.Get();
  if (!host || !host->GetScene()) return;
  platform::Scene& scene = *host->GetScene();
  SceneObject& root = ui::CreateChild(scene, *host, "SimulatedAds");
  root.AddComponent<platform::ui::Canvas>().sortOrder = 1000;  // over every screen of the game
  screens_.root = &root;

  SceneObject& full = ui::CreateFillingChild(scene, root, "Fullscreen");
  ui::AddImage(full, "", Color{0.03f, 0.03f, 0.07f, 0.97f}, /*catchesPointer=*/true);  // the game below takes no tap
  screens_.fullscreen = &full;

  SceneObject& card = ui::CreateChild(scene, full, "Card");
  PlaceRect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80}, {900, 1180});
  ui::AddImage(card, "rounded", Color::FromBytes(52, 70, 140));
  SceneObject& title = ui::CreateChild(scene, card, "Title");
  PlaceRect(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -60}, {-60, 110});
  screens_.title = &ui::AddText(title, "Simulated video ad", 66, Color::White());
  SceneObject& placement = ui::CreateChild(scene, card, "Placement");
  PlaceRect(placement, {0, 1}, {1, 1}, {0.5f, 1}, {0, -170}, {-60, 70});
  screens_.placement = &ui::AddText(placement, "", 40, Color{1, 1, 1, 0.7f}, /*bold=*/false);
  SceneObject& disc = ui::CreateChild(scene, card, "Picture");
  PlaceRect(disc, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {460, 460});
  ui::AddImage(disc, "circle", Color::FromBytes(255, 206, 64));
  SceneObject& ring = ui::CreateChild(scene, disc, "Ring");
  PlaceRect(ring, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {40, 40});
  ui::AddImage(ring, "ring", Color{1, 1, 1, 0.6f});
  SceneObject& count = ui::CreateFillingChild(scene, disc, "Countdown");
  screens_.countdown = &ui::AddText(count, "", 190, Color::FromBytes(40, 30, 10));
  SceneObject& caption = ui::CreateChild(scene, card, "Caption");
  PlaceRect(caption, {0, 0}, {1, 0}, {0.5f, 0}, {0, 190}, {-60, 80});
  screens_.caption = &ui::AddText(caption, "", 44, Color::White(), /*bold=*/false);
  SceneObject& track = ui::CreateChild(scene, card, "ProgressTrack");
  PlaceRect(track, {0, 0}, {1, 0}, {0.5f, 0}, {0, 90}, {-120, 26});
  ui::AddImage(track, "rounded", Color{1, 1, 1, 0.2f});
  SceneObject& bar = ui::CreateFillingChild(scene, track, "Progress");
  auto& fill = ui::AddImage(bar, "rounded", Color::FromBytes(255, 206, 64));
  // The bar keeps its full size and is revealed from the fill amount that UpdateScreens sets.
  fill.type = platform::ui::ImageType::Filled;
  fill.fillMethod = platform::ui::FillMethod::Horizontal;
  screens_.progress = &fill;

  SceneObject& close = ui::CreateChild(scene, full, "Close");
  PlaceRect(close, {1, 1}, {1, 1}, {1, 1}, {-40, -60}, {230, 110});
  auto& button = ui::AddButton(close, "rounded", Color{1, 1, 1, 0.22f});
  // The button belongs to the host's scene and may outlive the network, so the click tests the
  // same token as the timers.
  button.onClick.Add([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) CloseAd();
  });
  SceneObject& closeLabel = ui::CreateFillingChild(scene, close, "Label");
  ui::AddText(closeLabel, "Close", 46, Color::White());
  screens_.close = &button;
  full.SetActive(false);

  // The banner hangs from the root, not from the full-screen part, so ending an ad does not hide
  // it.
  SceneObject& banner = ui::CreateChild(scene, root, "Banner");
  PlaceRect(banner, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150});
  ui::AddImage(banner, "", Color::FromBytes(246, 246, 240), /*catchesPointer=*/true);
  SceneObject& badge = ui::CreateChild(scene, banner, "Badge");
  PlaceRect(badge, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {30, 0}, {90, 60});
  ui::AddImage(badge, "rounded", Color::FromBytes(255, 190, 40));
  SceneObject& badgeText = ui::CreateFillingChild(scene, badge, "Label");
  ui::AddText(badgeText, "Ad", 38, Color::FromBytes(40, 30, 10));
  SceneObject& bannerText = ui::CreateChild(scene, banner, "Text");
  PlaceRect(bannerText, {0, 0}, {1, 1}, {0.5f, 0.5f}, {60, 0}, {-160, 0});
  ui::AddText(bannerText, "Simulated banner: sharper blades, shinier planets", 40, Color::FromBytes(40, 40, 50),
          /*bold=*/false);
  banner.SetActive(false);
  screens_.banner = &banner;
}

void SimulatedAdsNetwork::UpdateScreens() {
  platform::SceneObject* full = screens_.fullscreen.Get();
  if (!full) return;
  const bool onScreen = showing_.kind != Showing::Nothing;
  full->SetActive(onScreen);
  if (!onScreen) return;
  const bool rewarded = showing_.kind == Showing::RewardedVideo;
  const float length = rewarded ? config_.videoSeconds : config_.interstitialSeconds;
  const float left = SecondsLeft();
  // Rounds up, so 4.2 s left reads 5. The small slack absorbs clock noise: 5.0005 s reads 5
  // instead of jumping to 6.
  const int whole = static_cast<int>(std::ceil(left - 1e-3f));
  if (auto* t = screens_.title.Get()) t->text = rewarded ? "Simulated video ad" : "Simulated interstitial";
  if (auto* t = screens_.placement.Get()) t->text = showing_.label.empty() ? "" : "placement " + showing_.label;
  if (auto* t = screens_.countdown.Get()) t->text = showing_.ended ? "OK" : std::to_string(whole);
  if (auto* t = screens_.caption.Get()) {
    if (showing_.ended) {
      t->text = rewarded ? "Reward earned: close the ad" : "Close the ad to go on";
    } else {
      t->text = rewarded ? fmt::format("Reward in {} s (closing now skips it)", whole) : fmt::format("Ad ends in {} s", whole);
    }
  }
  // With a 15 s video and 3.75 s left the bar stands at 0.75. Once the ad has ended it is pinned
  // to full.
  if (auto* p = screens_.progress.Get()) p->SetFillAmount(showing_.ended ? 1.0f : 1.0f - left / length);
}

}  // namespace Templates::Ads
