#pragma once
/// The gift progress screen of a won level: the next gift's picture, its bar and
/// percentage growing by the level's step, and, depending on the gift, a timed offer to
/// watch a rewarded video for a boost of the progress or for owning the gift's item at
/// once. Closing it runs the callback given to `ShowPanel` (the after-win chain passes the
/// hub's `OnLoadNextScene` handlers, so the next level starts).
///
/// Before its first frame the panel hides `_panelContainer`, takes the scene's
/// `GiftsQueue` and its next gift (none when every gift is received), shows the gift's
/// picture in both images and initializes the bar. The gift is chosen once per scene: a
/// gift received on this screen is followed by the next one only in the next scene.
///
/// `ShowPanel(onPanelClosed)` shows the container, adds the gift's step of progress and
/// updates the bar, then by the gift's status:
///  - `LockedCanBeBoosted`: the boost offer (`_boostPanel`); accepted, it plays the video
///    "Boost <gift> Gift Progress"; paid out, the progress grows by the boost and the
///    unlock offer follows when the gift now costs one video, else the screen closes
///    `ShowProgressDelay` s (game time) later;
///  - `UnlockedToShopForOneVideo`: the unlock offer (`_unlockPanel`); accepted, it plays
///    "Unlock <gift> Item To Use"; paid out, the item is owned and the screen closes;
///  - anything else: the screen closes `ShowProgressDelay` s later.
/// Every gift received: the screen opens and closes inside `ShowPanel`. A declined offer,
/// or a video that fails, is not ready or is closed early, closes the screen at once.
///
/// Each showing ends in exactly one close and one run of the callback, whatever the order
/// of clicks, delayed calls and video events: the screen's handlers leave the ads manager
/// as soon as a video's outcome (or the player) settled it. While a video is pending,
/// `_continueButton` (optional) is shown: an ads network that never answers cannot keep
/// the player on this screen, and a video outcome after it does nothing. Failures a
/// player would notice are softened: a missing ads manager counts as a video not ready,
/// a gift whose item is not in the inventory is logged and the screen still closes.
/// Main thread only.

#include "ads/rewarded_panel.h"
#include "economy/gift_screen/next_gift_progress_bar.h"
#include "economy/gifts.h"
#include "platform/events/event.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

#include <cstdint>
#include <string>

namespace Templates::ItemSystems::GiftSystem::UI {

class GiftProgressUpdatePanel : public platform::Component {
 public:
  /// Seconds of game time the screen stays up after the progress was shown when no offer follows.
  static constexpr float ShowProgressDelay = 2.0f;

  GiftProgressUpdatePanel() = default;
  /// A copy keeps the editor-set fields; it takes its own gift when it starts.
  GiftProgressUpdatePanel(const GiftProgressUpdatePanel& other);

  // Editor-set.
  platform::Ref<platform::SceneObject> _panelContainer;  ///< the visible screen
  platform::Ref<platform::ui::Image> _giftImage;         ///< the next gift's picture
  platform::Ref<platform::ui::Image> _giftShadowImage;   ///< the same picture, looking as the scene sets it
  platform::Ref<NextGiftProgressBar> _nextGiftProgress;
  platform::Ref<Ads::RewardedPanel> _boostPanel;   ///< the offer of a video for a boost
  platform::Ref<Ads::RewardedPanel> _unlockPanel;  ///< the offer of a video for owning the item
  /// Optional: shown while a video is pending; closes the screen.
  platform::Ref<platform::ui::Button> _continueButton;

  /// Shows the screen for this won level; `onPanelClosed` runs once when it closes.
  void ShowPanel(platform::Delegate<> onPanelClosed);

  /// Where the showing stands (tests, the headless player).
  enum class PanelState { Hidden, ShowingProgress, Offering, WaitingForVideo, Closing };
  PanelState State() const { return _state; }
  /// The gift this screen advances; null when every gift was received at its start.
  const GiftItem* NextGift() const;

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void TryBoostProgress();
  void BoostProgress();
  void TryUnlockItemToUse();
  void UnlockItemToUse();
  void Close();

  /// Shows the offer that the gift's status calls for, or closes after the delay.
  void OfferByStatus(bool afterBoost);
  void ShowUnlockOffer();
  void CloseAfterDelay();
  void CloseShowing(uint32_t showing);
  /// Adds `onRewarded` and `Close` to the ads manager and requests `placement`; a missing
  /// manager counts as a video not ready.
  void RequestVideo(const std::string& placement, void (GiftProgressUpdatePanel::*onRewarded)());
  /// Takes the screen's handlers out of the ads manager; false when no video was pending.
  bool SettleVideo();
  void OnContinueClicked();
  void ShowContinue(bool shown);
  GiftItem* Gift();
  std::string Describe() const;

  platform::Delegate<> _onPanelClosed;
  platform::Ref<GiftsQueue> _giftsQueue;
  GiftItem* _nextGift = nullptr;  // owned by `_giftsQueue`; used only while it lives
  PanelState _state = PanelState::Hidden;
  uint32_t _showing = 0;  // counts showings: delayed closes of an earlier one do nothing
};

}  // namespace Templates::ItemSystems::GiftSystem::UI
