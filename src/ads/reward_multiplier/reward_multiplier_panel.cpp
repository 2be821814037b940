/*
 * Runs one reward offer at a time, from showing the screen to paying coins and telling the caller
 * that it closed. `ShowPanel` opens an offer, and a press on the reward button freezes the
 * multiplier and asks for a video. The video's outcome or the no-thanks button then leads to
 * `GetMultipliedReward` or `GetNormalReward`. `_state` moves from Offering, through
 * WaitingForVideo if a video is asked for, to Paid and Hidden, and `Settle` guards the step to
 * Paid. Delayed calls carry the offer's number, so those left from an earlier offer have no
 * effect.
 */
#include "ads/reward_multiplier/reward_multiplier_panel.h"

#include "ads/ads_manager.h"
#include "ads/rewarded_video_placement.h"
#include "core/delay_handler.h"
#include "economy/coin_animator.h"
#include "economy/currency_viewer.h"
#include "economy/player_wallet.h"
#include "platform/log/log.h"

#include <exception>
#include <limits>
#include <string>

namespace Templates::Ads {

SHEARBALL_COMPONENT(Templates::Ads::RewardMultiplierPanel)

namespace {
using platform::Delegate;

// Removing before adding keeps one registration when the panel is shown repeatedly; otherwise the
// second offer's press would run the handler twice.
void ListenOnce(platform::ui::Button* button, const Delegate<>& handler) {
  if (!button) return;
  button->onClick.Remove(handler);
  button->onClick.Add(handler);
}
}  // namespace

void RewardMultiplierPanel::VisitFields(platform::FieldVisitor& v) {
  v.Field("multiplierIndicator", multiplierIndicator);
  v.Field("coinsMoveFrom", coinsMoveFrom);
  v.Field("coinsText", coinsText);
  v.Field("getRewardButton", getRewardButton);
  v.Field("getRewardButtonCanvas", getRewardButtonCanvas);
  v.Field("showNoThanksDelay", showNoThanksDelay, platform::Range{0.0f, 3600.0f});
  v.Field("noThanksButton", noThanksButton);
  v.Field("ShowCoinsDelay", ShowCoinsDelay, platform::Range{0.0f, 3600.0f});
}

std::string RewardMultiplierPanel::Describe() const {
  return Type().name + " on '" + GetSceneObject().GetName().Str() + "'";
}

void RewardMultiplierPanel::ShowPanel(int32_t rewardForCurrentLevel, Delegate<> onPanelClosed) {
  // Each delayed call compares its captured number with `_offer`. If offer 1 closes early and
  // offer 2 opens, the delay left from 1 finds 2 here and does nothing.
  const uint32_t offer = ++_offer;
  _onPanelClosed = std::move(onPanelClosed);
  RewardedMultiplierIndicator* indicator = multiplierIndicator.Get();
  if (indicator) indicator->GetSceneObject().SetActive(true);
  if (rewardForCurrentLevel < 0) {
    // Paying a negative reward would take coins away.
    platform::log::Error("{}: the reward {} is below 0; 0 is offered", Describe(), rewardForCurrentLevel);
    rewardForCurrentLevel = 0;
  }
  // Must be set before the indicator starts, because `UpdateMultiplierValue` multiplies by it for
  // the text.
  _rewardForCurrentLevel = rewardForCurrentLevel;
  _state = OfferState::Offering;
  // A fresh offer: the button is bright and the no-thanks button waits for its delay again.
  if (platform::ui::CanvasGroup* group = getRewardButtonCanvas.Get()) {
    group->alpha = 1.0f;
    group->interactable = true;
  }
  if (platform::ui::Button* no = noThanksButton.Get()) no->GetSceneObject().SetActive(false);

  if (indicator) {
    indicator->StartCount(Delegate<int32_t>::Bind<&RewardMultiplierPanel::UpdateMultiplierValue>(this));
  } else {
    platform::log::Error("{}: the field 'multiplierIndicator' names no indicator; the plain reward is offered",
                         Describe());
    // Sets the multiplier to 1, so the text shows the plain reward and a watched video pays that
    // same amount.
    UpdateMultiplierValue(1);
  }
  ListenOnce(getRewardButton.Get(), Delegate<>::Bind<&RewardMultiplierPanel::TryMultiplyReward>(this));
  DelayHandler::Instance().DelayedCallRoutine(showNoThanksDelay,
                                              Delegate<>::Bind(this, [this, offer] { ShowNoThanksButton(offer); }));
}

void RewardMultiplierPanel::ShowNoThanksButton(uint32_t offer) {
  // WaitingForVideo is let through on purpose of the test: the button may still appear while a
  // video is pending, and pressing it then settles the offer with the plain reward.
  if (offer != _offer || _state == OfferState::Paid || _state == OfferState::Hidden) return;
  platform::ui::Button* no = noThanksButton.Get();
  if (!no) return;
  no->GetSceneObject().SetActive(true);
  ListenOnce(no, Delegate<>::Bind<&RewardMultiplierPanel::GetNormalReward>(this));
}

// Keeps the value that `GetMultipliedReward` later pays with, so text and payout use the same
// factor. The product is taken in 64 bits: 5 times 500,000,000 is 2,500,000,000, more than an
// `int32_t` holds.
void RewardMultiplierPanel::UpdateMultiplierValue(int32_t value) {
  _currentMultiplierValue = value;
  if (platform::ui::Text* text = coinsText.Get())
    text->text = std::to_string(int64_t{value} * int64_t{_rewardForCurrentLevel});
}

void RewardMultiplierPanel::TryMultiplyReward() {
  // One request per offer: a second press (or a press after the payout) does nothing.
  if (_state != OfferState::Offering) return;
  if (platform::ui::CanvasGroup* group = getRewardButtonCanvas.Get()) {
    group->alpha = 0.5f;
    group->interactable = false;
  }
  // Stopped before the video is requested, so the multiplier at the moment of the press is the one
  // that counts.
  if (RewardedMultiplierIndicator* indicator = multiplierIndicator.Get()) indicator->StopCount();
  if (!AdsManager::Exists()) {
    platform::log::Warning("{}: no ads manager runs, so no video can be shown; the plain reward is paid", Describe());
    // `_state` is still Offering here, which `Settle` accepts, so the plain payout goes through.
    GetNormalReward();
    return;
  }
  // The state and both handlers must be in place before the video is requested: an answer arriving
  // during `ShowRewardedAd` would otherwise find no handler, or be refused by
  // `GetMultipliedReward` for the wrong state.
  _state = OfferState::WaitingForVideo;
  AdsManager& ads = AdsManager::Instance();
  ads.onRewardedAdRewarded.Add(Delegate<>::Bind<&RewardMultiplierPanel::GetMultipliedReward>(this));
  ads.onRewardedAdFailedOrDiscarded.Add(Delegate<>::Bind<&RewardMultiplierPanel::GetNormalReward>(this));
  ads.ShowRewardedAd(std::string(PlacementName(RewardedVideoPlacement::CoinMultiplicator)));
}

// Claims the offer for one payout: the first caller gets true, and later ones get false because
// the state is already Paid. If the player declines while the video is pending, the plain reward
// is paid and a late video reward pays nothing more.
bool RewardMultiplierPanel::Settle() {
  if (_state != OfferState::Offering && _state != OfferState::WaitingForVideo) return false;
  _state = OfferState::Paid;
  // Nothing is left to decline while the coins fly in.
  if (platform::ui::Button* no = noThanksButton.Get()) no->GetSceneObject().SetActive(false);
  // The video may still answer later: its outcome must find nothing of this offer.
  if (AdsManager::Exists()) {
    AdsManager& ads = AdsManager::Instance();
    ads.onRewardedAdRewarded.Remove(Delegate<>::Bind<&RewardMultiplierPanel::GetMultipliedReward>(this));
    ads.onRewardedAdFailedOrDiscarded.Remove(Delegate<>::Bind<&RewardMultiplierPanel::GetNormalReward>(this));
  }
  return true;
}

// Failures end in the log and are not thrown, so the caller still goes on to close the screen. The
// offer is already Paid by then, so it is not tried again.
void RewardMultiplierPanel::Pay(int64_t coins) {
  try {
    // Checked before the cast below, which would otherwise change the amount. The throw lands in
    // this function's own handler, and no coins are added.
    if (coins > std::numeric_limits<int32_t>::max()) throw std::out_of_range("the reward does not fit a coin amount");
    PlayerWallet::Instance().IncreaseCurrency("Coin", static_cast<int32_t>(coins));
    // One line per payout: a run's coins can be checked against its log.
    platform::log::Info("Reward paid: {} coins", coins);
  } catch (const std::exception& e) {
    platform::log::Error("{}: the reward of {} coins is not paid: {}", Describe(), coins, e.what());
  }
}

void RewardMultiplierPanel::GetNormalReward() {
  if (!Settle()) return;
  Pay(_rewardForCurrentLevel);
  Close();
}

void RewardMultiplierPanel::GetMultipliedReward() {
  // The state is tested first so that a stray video reward does not use up an offer that is still
  // open: `Settle` would accept Offering as well.
  if (_state != OfferState::WaitingForVideo || !Settle()) return;
  Pay(int64_t{_rewardForCurrentLevel} * int64_t{_currentMultiplierValue});
  // The flight is decoration: the counter already shows the coins. Its failure must not
  // keep the screen open.
  try {
    platform::SceneObject* from = coinsMoveFrom.Get();
    if (!from) throw std::invalid_argument("the field 'coinsMoveFrom' names no object");
    UI::CoinAnimator::Instance().SpawnMovingCoins(from->GetTransform(), UI::CurrencyViewer::Instance().CoinImage());
  } catch (const std::exception& e) {
    platform::log::Warning("{}: no coin flight: {}", Describe(), e.what());
  }
  // Copied now because `_offer` may have moved on when the delay ends; `CloseOffer` then leaves
  // the newer offer open.
  const uint32_t offer = _offer;
  DelayHandler::Instance().DelayedCallRoutine(ShowCoinsDelay, Delegate<>::Bind(this, [this, offer] { CloseOffer(offer); }));
}

void RewardMultiplierPanel::CloseOffer(uint32_t offer) {
  if (offer == _offer) Close();
}

void RewardMultiplierPanel::Close() {
  // A second call returns here, so the callback runs at most once per offer.
  if (_state == OfferState::Hidden) return;
  _state = OfferState::Hidden;
  if (RewardedMultiplierIndicator* indicator = multiplierIndicator.Get()) indicator->GetSceneObject().SetActive(false);
  // The callback is moved out and the member emptied before the call, with the state already
  // Hidden. The callback may therefore call `ShowPanel` at once, and the new offer's callback is
  // not wiped afterwards.
  const Delegate<> closed = std::move(_onPanelClosed);
  _onPanelClosed = {};
  if (closed) closed();
}

}  // namespace Templates::Ads
