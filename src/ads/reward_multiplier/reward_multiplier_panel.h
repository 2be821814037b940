#pragma once
/// The reward multiplier screen of a won level: the level's coin reward under a swinging
/// needle; the get-reward button plays a rewarded video for the reward times the needle's
/// multiplier, the no-thanks button (shown `showNoThanksDelay` s of game time after the
/// screen opens) takes the plain reward.
///
/// `ShowPanel(reward, onPanelClosed)` shows the indicator's object (what the screen shows
/// and hides) and starts the swing; the coin amount follows the needle's zone. Then:
///  - get-reward: the button dims (0.5, not interactable), the swing stops, and the
///    rewarded video "CoinMultiplicator" is requested. A reward pays reward × the last
///    multiplier, starts a coin flight to the coin counter and closes the screen
///    `ShowCoinsDelay` s later; a refusal, a failure or a discard pays the plain reward
///    and closes at once.
///  - no-thanks: the plain reward, no coin flight, closed at once.
/// Closing hides the screen and runs `onPanelClosed` once.
///
/// An offer pays once, whatever the order of clicks and video events: the first payout
/// settles it, and the screen's handlers leave the ads manager then. So the no-thanks
/// button stays a way out while a video is pending (an ads network that never answers
/// cannot hold the player), but the video's outcome pays nothing after it. Showing the
/// screen again starts a fresh offer (button bright again, no-thanks hidden again) and
/// never adds a second listener to a button.
///
/// Payouts go to `PlayerWallet` ("Coin"); the coin flight is `CoinAnimator` from
/// `coinsMoveFrom` to `CurrencyViewer::CoinImage()`. A missing wallet is logged as an
/// error (nothing is paid); a missing flight is logged as a warning. The screen closes in
/// either case.

#include "ads/reward_multiplier/multiplier_indicator.h"
#include "platform/events/event.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <string>

namespace Templates::Ads {

class RewardMultiplierPanel : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<RewardedMultiplierIndicator> multiplierIndicator;
  /// Where the coin flight starts.
  platform::Ref<platform::SceneObject> coinsMoveFrom;
  /// Shows reward × current multiplier.
  platform::Ref<platform::ui::Text> coinsText;
  platform::Ref<platform::ui::Button> getRewardButton;
  platform::Ref<platform::ui::CanvasGroup> getRewardButtonCanvas;
  /// Seconds of game time before the no-thanks button shows.
  float showNoThanksDelay = 2.0f;
  platform::Ref<platform::ui::Button> noThanksButton;
  /// Seconds of game time between a multiplied payout and closing.
  float ShowCoinsDelay = 2.0f;

  /// Opens the screen for `rewardForCurrentLevel` coins (0 or more); `onPanelClosed` runs
  /// once when it closes.
  void ShowPanel(int32_t rewardForCurrentLevel, platform::Delegate<> onPanelClosed);

  /// Where the offer stands.
  enum class OfferState { Hidden, Offering, WaitingForVideo, Paid };
  OfferState State() const { return _state; }
  int32_t CurrentMultiplierValue() const { return _currentMultiplierValue; }

  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void UpdateMultiplierValue(int32_t value);
  void TryMultiplyReward();
  void GetNormalReward();
  void GetMultipliedReward();
  void Close();

  void ShowNoThanksButton(uint32_t offer);
  void CloseOffer(uint32_t offer);
  /// Marks the offer paid and takes the screen's handlers out of the ads manager; false
  /// when there is nothing left to pay.
  bool Settle();
  void Pay(int64_t coins);
  std::string Describe() const;

  platform::Delegate<> _onPanelClosed;
  int32_t _rewardForCurrentLevel = 0;
  int32_t _currentMultiplierValue = 0;
  OfferState _state = OfferState::Hidden;
  uint32_t _offer = 0;  // counts showings: delayed steps of an earlier one do nothing
};

}  // namespace Templates::Ads
