/*
 * Drives one showing of the gift screen as a small state machine: the gift taken at start gains
 * progress, the bar follows, and the gift's status picks an offer or a delayed close. Clicks,
 * video outcomes and delayed calls check `_state` and act only where they still apply. An accepted
 * offer goes through `RequestVideo`, whose reward handler must call `SettleVideo` before anything
 * else. A showing ends in `Close`, which runs the caller's callback. `OnStart` has to run before
 * `ShowPanel`, since it takes the queue and the gift.
 */
#include "economy/gift_screen/gift_progress_update_panel.h"

#include "ads/ads_manager.h"
#include "core/delay_handler.h"
#include "economy/inventory.h"
#include "platform/log/log.h"

#include <exception>

namespace Templates::ItemSystems::GiftSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::GiftSystem::UI::GiftProgressUpdatePanel)

using platform::Delegate;

// The callback, queue, gift, state and showing count stay at their defaults, so a copy made during
// a showing is hidden and owes nobody a callback.
GiftProgressUpdatePanel::GiftProgressUpdatePanel(const GiftProgressUpdatePanel& other)
    : Component(other),
      _panelContainer(other._panelContainer),
      _giftImage(other._giftImage),
      _giftShadowImage(other._giftShadowImage),
      _nextGiftProgress(other._nextGiftProgress),
      _boostPanel(other._boostPanel),
      _unlockPanel(other._unlockPanel),
      _continueButton(other._continueButton) {}

void GiftProgressUpdatePanel::VisitFields(platform::FieldVisitor& v) {
  v.Field("_panelContainer", _panelContainer);
  v.Field("_giftImage", _giftImage);
  v.Field("_giftShadowImage", _giftShadowImage);
  v.Field("_nextGiftProgress", _nextGiftProgress);
  v.Field("_boostPanel", _boostPanel);
  v.Field("_unlockPanel", _unlockPanel);
  v.Field("_continueButton", _continueButton);
}

std::string GiftProgressUpdatePanel::Describe() const {
  return Type().name + " on '" + GetSceneObject().GetName().Str() + "'";
}

// `_nextGift` points into the queue's own vector, so it is handed out only while the reference to
// the queue still resolves. Callers have to handle null.
GiftItem* GiftProgressUpdatePanel::Gift() { return _giftsQueue.Get() ? _nextGift : nullptr; }

const GiftItem* GiftProgressUpdatePanel::NextGift() const { return _giftsQueue.Get() ? _nextGift : nullptr; }

// ---------------------------------------------------------------------------
// Before the first frame: the gift of this scene
// ---------------------------------------------------------------------------

void GiftProgressUpdatePanel::OnStart() {
  if (platform::SceneObject* container = _panelContainer.Get()) container->SetActive(false);
  ShowContinue(false);
  if (platform::ui::Button* button = _continueButton.Get())
    button->onClick.Add(Delegate<>::Bind<&GiftProgressUpdatePanel::OnContinueClicked>(this));
  GiftsQueue& queue = GiftsQueue::Instance();
  _giftsQueue = &queue;
  // `Next` throws when no gift is left, so this check has to come first.
  if (queue.IsAllReceived()) return;
  _nextGift = &queue.Next();
  const std::string& icon = _nextGift->Icon().path;
  if (platform::ui::Image* image = _giftImage.Get()) image->sprite = icon;
  if (platform::ui::Image* image = _giftShadowImage.Get()) image->sprite = icon;
  // The bar starts at the stored progress, before this level's step. With 40 stored and a step of
  // 20 it stands at 40% here, and `ShowPanel` later moves it to 60%.
  if (NextGiftProgressBar* bar = _nextGiftProgress.Get())
    bar->Initialize(static_cast<float>(_nextGift->ReceiveProgress()));
}

// ---------------------------------------------------------------------------
// Showing
// ---------------------------------------------------------------------------

void GiftProgressUpdatePanel::ShowPanel(Delegate<> onPanelClosed) {
  ++_showing;
  _onPanelClosed = std::move(onPanelClosed);
  // The callback is stored and the state leaves `Hidden` before the first possible `Close`. In
  // `Hidden` that call returns at once, and the callback would not run.
  _state = PanelState::ShowingProgress;
  if (platform::SceneObject* container = _panelContainer.Get()) container->SetActive(true);
  if (!_giftsQueue.Get() || _giftsQueue->IsAllReceived()) {
    Close();
    return;
  }
  GiftItem* gift = Gift();
  if (!gift) {
    platform::log::Error("{}: the screen was shown before its first frame took the next gift; it closes", Describe());
    Close();
    return;
  }
  try {
    gift->IncreaseProgress();
  } catch (const std::exception& e) {
    // The progress may be stored although receiving failed (an item missing from the
    // shop or the inventory): the player still moves on.
    platform::log::Error("{}: adding the progress of the gift '{}' failed: {}", Describe(), gift->Name(), e.what());
    CloseAfterDelay();
    return;
  }
  if (NextGiftProgressBar* bar = _nextGiftProgress.Get())
    bar->UpdateVisualProgress(static_cast<float>(gift->ReceiveProgress()));
  OfferByStatus(/*afterBoost=*/false);
}

// `afterBoost` limits a showing to one boost: 40 plus a step of 20 plus a boost of 20 gives 80,
// which may still be boostable, yet the screen then closes after the delay.
void GiftProgressUpdatePanel::OfferByStatus(bool afterBoost) {
  GiftItem* gift = Gift();
  // This default leads to the delayed close, so a missing gift or a status that throws ends the
  // showing without an offer.
  GiftItem::GiftStatus status = GiftItem::GiftStatus::LockedCanNotBeBoosted;
  try {
    if (gift) status = gift->CurrentStatus();
  } catch (const std::exception& e) {
    platform::log::Error("{}: the status of the gift '{}' is unknown: {}", Describe(), gift->Name(), e.what());
  }
  if (status == GiftItem::GiftStatus::UnlockedToShopForOneVideo) {
    ShowUnlockOffer();
  } else if (status == GiftItem::GiftStatus::LockedCanBeBoosted && !afterBoost && _boostPanel.Get()) {
    _state = PanelState::Offering;
    _boostPanel->ShowPanel(Delegate<>::Bind<&GiftProgressUpdatePanel::TryBoostProgress>(this),
                           Delegate<>::Bind<&GiftProgressUpdatePanel::Close>(this));
  } else {
    CloseAfterDelay();
  }
}

void GiftProgressUpdatePanel::ShowUnlockOffer() {
  Ads::RewardedPanel* panel = _unlockPanel.Get();
  if (!panel) {
    CloseAfterDelay();
    return;
  }
  _state = PanelState::Offering;
  panel->ShowPanel(Delegate<>::Bind<&GiftProgressUpdatePanel::TryUnlockItemToUse>(this),
                   Delegate<>::Bind<&GiftProgressUpdatePanel::Close>(this));
}

void GiftProgressUpdatePanel::CloseAfterDelay() {
  // `CloseShowing` closes only in this state, so it is set before the wait begins.
  _state = PanelState::ShowingProgress;
  if (!DelayHandler::Exists()) {
    platform::log::Error("{}: no DelayHandler in the scene to wait {} s with; the screen closes now", Describe(),
                         ShowProgressDelay);
    Close();
    return;
  }
  const uint32_t showing = _showing;
  DelayHandler::Instance().DelayedCallRoutine(ShowProgressDelay,
                                              Delegate<>::Bind(this, [this, showing] { CloseShowing(showing); }));
}

// If `ShowPanel` runs again while showing 1 waits to close, the count becomes 2 and the call that
// carries 1 does nothing. The state check drops a call whose showing has already closed.
void GiftProgressUpdatePanel::CloseShowing(uint32_t showing) {
  if (showing == _showing && _state == PanelState::ShowingProgress) Close();
}

// ---------------------------------------------------------------------------
// The offers and their videos
// ---------------------------------------------------------------------------

void GiftProgressUpdatePanel::TryBoostProgress() {
  if (Ads::RewardedPanel* panel = _boostPanel.Get()) panel->HidePanel();
  GiftItem* gift = Gift();
  // Only the first acceptance counts: `RequestVideo` moves the state on, so a second click
  // requests no second video.
  if (!gift || _state != PanelState::Offering) return;
  RequestVideo("Boost " + gift->Name() + " Gift Progress", &GiftProgressUpdatePanel::BoostProgress);
}

// `SettleVideo` comes first, so a reward that arrives after the player pressed Continue is
// dropped. A boost that throws is logged, then the bar shows whatever progress is stored and the
// status is asked again.
void GiftProgressUpdatePanel::BoostProgress() {
  if (!SettleVideo()) return;
  GiftItem* gift = Gift();
  if (!gift) {
    Close();
    return;
  }
  try {
    gift->BoostProgress();
  } catch (const std::exception& e) {
    platform::log::Error("{}: boosting the gift '{}' failed: {}", Describe(), gift->Name(), e.what());
  }
  if (NextGiftProgressBar* bar = _nextGiftProgress.Get())
    bar->UpdateVisualProgress(static_cast<float>(gift->ReceiveProgress()));
  OfferByStatus(/*afterBoost=*/true);
}

void GiftProgressUpdatePanel::TryUnlockItemToUse() {
  if (Ads::RewardedPanel* panel = _unlockPanel.Get()) panel->HidePanel();
  GiftItem* gift = Gift();
  if (!gift || _state != PanelState::Offering) return;
  RequestVideo("Unlock " + gift->Name() + " Item To Use", &GiftProgressUpdatePanel::UnlockItemToUse);
}

// `Close` stands outside the try block, so it also runs after a failed lookup and for a missing
// gift.
void GiftProgressUpdatePanel::UnlockItemToUse() {
  if (!SettleVideo()) return;
  if (GiftItem* gift = Gift()) {
    try {
      InventorySystem::Inventory::Instance().GetItem(gift->Name()).UnlockToUse();
    } catch (const std::exception& e) {
      platform::log::Error("{}: the item of the gift '{}' cannot be given: {}", Describe(), gift->Name(), e.what());
    }
  }
  Close();
}

// State, button and handlers are in place before the request at the end, so an outcome reported
// from inside `ShowRewardedAd` is settled like a later one.
void GiftProgressUpdatePanel::RequestVideo(const std::string& placement, void (GiftProgressUpdatePanel::*onRewarded)()) {
  _state = PanelState::WaitingForVideo;
  if (!Ads::AdsManager::Exists()) {
    platform::log::Warning("{}: no ads manager runs, so no video can be shown; the screen closes", Describe());
    Close();
    return;
  }
  ShowContinue(true);
  Ads::AdsManager& ads = Ads::AdsManager::Instance();
  ads.onRewardedAdFailedOrDiscarded.Add(Delegate<>::Bind<&GiftProgressUpdatePanel::Close>(this));
  // `Bind` takes the method as a template argument, so the runtime pointer can only choose between
  // fixed bindings. A pointer other than `BoostProgress` registers `UnlockItemToUse`; a third
  // reward handler needs a branch here and a removal in `SettleVideo`.
  if (onRewarded == &GiftProgressUpdatePanel::BoostProgress) {
    ads.onRewardedAdRewarded.Add(Delegate<>::Bind<&GiftProgressUpdatePanel::BoostProgress>(this));
  } else {
    ads.onRewardedAdRewarded.Add(Delegate<>::Bind<&GiftProgressUpdatePanel::UnlockItemToUse>(this));
  }
  ads.ShowRewardedAd(placement);
}

// Ends the wait for a video once: the first call moves the state on and later ones return false.
// It does not know which reward handler was added, so it removes both.
bool GiftProgressUpdatePanel::SettleVideo() {
  if (_state != PanelState::WaitingForVideo) return false;
  _state = PanelState::ShowingProgress;
  ShowContinue(false);
  if (Ads::AdsManager::Exists()) {
    // Emptied already when the manager ran one of them; not when the player went on.
    Ads::AdsManager& ads = Ads::AdsManager::Instance();
    ads.onRewardedAdFailedOrDiscarded.Remove(Delegate<>::Bind<&GiftProgressUpdatePanel::Close>(this));
    ads.onRewardedAdRewarded.Remove(Delegate<>::Bind<&GiftProgressUpdatePanel::BoostProgress>(this));
    ads.onRewardedAdRewarded.Remove(Delegate<>::Bind<&GiftProgressUpdatePanel::UnlockItemToUse>(this));
  }
  return true;
}

void GiftProgressUpdatePanel::OnContinueClicked() {
  if (_state == PanelState::WaitingForVideo) Close();
}

void GiftProgressUpdatePanel::ShowContinue(bool shown) {
  if (platform::ui::Button* button = _continueButton.Get()) button->GetSceneObject().SetActive(shown);
}

void GiftProgressUpdatePanel::Close() {
  if (_state == PanelState::Hidden || _state == PanelState::Closing) return;
  SettleVideo();
  // Set before the offer panels are hidden: they were given `Close` as a handler, and a call
  // coming back from `HidePanel` would stop at the guard above.
  _state = PanelState::Closing;
  if (Ads::RewardedPanel* panel = _boostPanel.Get()) panel->HidePanel();
  if (Ads::RewardedPanel* panel = _unlockPanel.Get()) panel->HidePanel();
  if (platform::SceneObject* container = _panelContainer.Get()) container->SetActive(false);
  // The callback is moved out and the state reset before it runs, so a callback that calls
  // `ShowPanel` again starts a new showing whose own callback is not wiped.
  const Delegate<> closed = std::move(_onPanelClosed);
  _onPanelClosed = {};
  _state = PanelState::Hidden;
  if (closed) closed();
}

}  // namespace Templates::ItemSystems::GiftSystem::UI
