#pragma once
/// Two pieces of UI around rewarded videos, both counting in real (unscaled) time.
///
/// `RewardedPanel`: a timed offer. `ShowPanel(onGetReward, onDiscardReward)` shows the
/// panel with a countdown from `maxTime` down to `minTime` (one number a second, `maxTime`
/// at once), a get-reward button and, `showDelay` real seconds later when
/// `showNoThanksButton`, a no-thanks button. The player's choice runs one of the two
/// callbacks and hides the panel. When the countdown ends with `hideOnTimerEnds` and no
/// no-thanks button, the offer lapses: the discard callback runs and the panel hides.
/// `HidePanel()` from outside runs neither. An offer settles once: after one callback ran,
/// neither runs again until the next `ShowPanel`, and showing the panel again never adds
/// a second listener to a button.
///
/// `RewardedVideoWaiter`: keeps a button in step with the ads manager, five times a second
/// while enabled: dimmed (opacity 0.5) and unclickable while no rewarded video is ready
/// (`FadeWhileWait`), or swapped for a loading image that turns by 20 degrees a step
/// (`RotateLoadImage`).

#include "platform/events/event.h"
#include "platform/routine/routine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>

namespace Templates::Ads {

class RewardedPanel : public platform::Component {
 public:
  // Editor-set.
  /// First and last number of the countdown, seconds (`maxTime` >= `minTime`).
  int32_t maxTime = 0;
  int32_t minTime = 0;
  /// The offer lapses when the countdown ends (only without a no-thanks button).
  bool hideOnTimerEnds = false;
  platform::Ref<platform::ui::Text> timerText;
  platform::Ref<platform::ui::Button> getRewardButton;
  bool showNoThanksButton = false;
  /// Real seconds before the no-thanks button shows (>= 0).
  float showDelay = 0.0f;
  platform::Ref<platform::ui::Button> noThanksButton;

  /// Shows the panel and starts the countdown. Both callbacks are optional.
  void ShowPanel(platform::Delegate<> onGetReward, platform::Delegate<> onDiscardReward);
  /// Deactivates the panel's object (which ends the countdown); runs no callback.
  void HidePanel();
  /// The number the countdown is at.
  int32_t Time() const { return time; }

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void OnGetRewardButtonClicked();
  void TryShowNoThanksButton();
  void ShowNoThanksButton();
  void OnNoThanksButtonClicked();
  void StartCountTime();
  platform::Routine TimeCounter();
  void Close();
  void StopCounter();
  void SetTimerText(int32_t value);
  /// The callback to run for the player's choice, once per showing (empty afterwards).
  platform::Delegate<> Settle(bool getReward);

  int32_t time = 0;
  platform::RoutineHandle timeCounter;
  platform::Delegate<> _onGetReward;
  platform::Delegate<> _onDiscardReward;
};

enum class WaitVisual : int32_t {
  FadeWhileWait = 0,
  RotateLoadImage = 1,
};

class RewardedVideoWaiter : public platform::Component {
 public:
  // Editor-set.
  WaitVisual waitVisual = WaitVisual::FadeWhileWait;
  /// The loading image (for `RotateLoadImage`).
  platform::Ref<platform::ui::Image> loadImage;
  /// The button's group: its opacity, interactivity and visibility.
  platform::Ref<platform::ui::CanvasGroup> fadeWhileWait;

  /// Starts polling; throws `std::logic_error` for a `waitVisual` outside the enumeration.
  void OnEnabled() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  using VisualStep = void (RewardedVideoWaiter::*)(bool videoAvailable);
  platform::Routine WaitForVideo(VisualStep step);
  void UpdateFade(bool videoAvailable);
  void UpdateLoadImage(bool videoAvailable);
  bool VideoReady();

  platform::WaitForSecondsRealtime updateStep{0.2f};
  bool _warnedNoManager = false;
};

}  // namespace Templates::Ads
