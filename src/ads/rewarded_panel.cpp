/*
 * Runs a timed video offer that ends in one of two callbacks, and a poller that mirrors video
 * readiness on a button. In the offer, ShowPanel stores the callbacks, attaches the click listener
 * and starts the countdown routine. A click or the countdown's end then takes a callback through
 * Settle, which empties both, so whichever comes first decides. The poller is separate: enabling
 * it picks one visual step, and a routine feeds that step the ads manager's answer.
 */
#include "ads/rewarded_panel.h"

#include "ads/ads_manager.h"
#include "core/delay_handler.h"
#include "platform/log/log.h"

#include <stdexcept>
#include <string>

namespace Templates::Ads {

SHEARBALL_COMPONENT(Templates::Ads::RewardedPanel)
SHEARBALL_COMPONENT(Templates::Ads::RewardedVideoWaiter)

namespace {
std::string Describe(const platform::Component& c) {
  return c.Type().name + " on '" + c.GetSceneObject().GetName().Str() + "'";
}

// Adds `handler` unless the button already holds it: a panel shown again (or hidden from
// outside and shown again) must not answer one click twice.
void ListenOnce(platform::ui::Button* button, const platform::Delegate<>& handler) {
  // Removing a handler that is not there leaves the list as it was, so the first showing and later
  // ones take the same path.
  if (!button) return;
  button->onClick.Remove(handler);
  button->onClick.Add(handler);
}
}  // namespace

// ---------------------------------------------------------------------------
// RewardedPanel
// ---------------------------------------------------------------------------

void RewardedPanel::VisitFields(platform::FieldVisitor& v) {
  v.Field("maxTime", maxTime, platform::Range{0, 3600});
  v.Field("minTime", minTime, platform::Range{0, 3600});
  v.Field("hideOnTimerEnds", hideOnTimerEnds);
  v.Field("timerText", timerText);
  v.Field("getRewardButton", getRewardButton);
  v.Field("showNoThanksButton", showNoThanksButton);
  v.Field("showDelay", showDelay, platform::Range{0.0f, 3600.0f});
  v.Field("noThanksButton", noThanksButton);
}

void RewardedPanel::OnCreated() {
  // With maxTime 3 and minTime 5 the counter starts at 4, which is not above 5, so the loop body
  // never runs and the text stays at 3.
  if (maxTime < minTime) {
    platform::log::Error("{}: the field 'maxTime' ({}) is below 'minTime' ({}); the countdown shows {} only",
                         Describe(*this), maxTime, minTime, maxTime);
  }
  if (!getRewardButton) platform::log::Error("{}: the field 'getRewardButton' names no button", Describe(*this));
  if (showNoThanksButton && !noThanksButton)
    platform::log::Error("{}: 'showNoThanksButton' is set but the field 'noThanksButton' names no button",
                         Describe(*this));
}

void RewardedPanel::ShowPanel(platform::Delegate<> onGetReward, platform::Delegate<> onDiscardReward) {
  GetSceneObject().SetActive(true);
  // Replaces the callbacks of an earlier offer that was not settled; those are dropped without
  // being run.
  _onGetReward = std::move(onGetReward);
  _onDiscardReward = std::move(onDiscardReward);
  ListenOnce(getRewardButton.Get(), platform::Delegate<>::Bind<&RewardedPanel::OnGetRewardButtonClicked>(this));
  TryShowNoThanksButton();
  StartCountTime();
}

void RewardedPanel::HidePanel() { GetSceneObject().SetActive(false); }

void RewardedPanel::TryShowNoThanksButton() {
  if (!showNoThanksButton) return;
  DelayHandler::Instance().DelayedCallRoutineRealtime(showDelay,
                                                      platform::Delegate<>::Bind<&RewardedPanel::ShowNoThanksButton>(this));
}

void RewardedPanel::ShowNoThanksButton() {
  platform::ui::Button* button = noThanksButton.Get();
  if (!button) return;
  button->GetSceneObject().SetActive(true);
  ListenOnce(button, platform::Delegate<>::Bind<&RewardedPanel::OnNoThanksButtonClicked>(this));
}

// The counter starts one above maxTime because the loop lowers it before showing it. The old
// countdown is stopped first, otherwise two routines would lower the same counter.
void RewardedPanel::StartCountTime() {
  SetTimerText(maxTime);
  time = maxTime + 1;
  StopCounter();
  timeCounter = StartRoutine(TimeCounter());
}

platform::Routine RewardedPanel::TimeCounter() {
  const platform::WaitForSecondsRealtime second{1.0f};
  // With maxTime 5 and minTime 0 this shows 5, 4, 3, 2, 1, 0 and waits a second after each, so the
  // countdown ends after six seconds, not five.
  while (time > minTime) {
    --time;
    SetTimerText(time);
    co_await second;
  }
  // The routine is about to finish, so its handle is dropped and a later StopCounter finds nothing
  // to stop.
  timeCounter = {};
  if (hideOnTimerEnds && !showNoThanksButton) {
    const platform::Delegate<> discard = Settle(false);
    if (discard) discard();
    HidePanel();
  }
}

void RewardedPanel::SetTimerText(int32_t value) {
  if (platform::ui::Text* text = timerText.Get()) text->text = std::to_string(value);
}

// Copies the chosen callback out and then empties both, the one not chosen included. A second call
// returns an empty delegate, which is why callers test the result before running it.
platform::Delegate<> RewardedPanel::Settle(bool getReward) {
  platform::Delegate<> chosen = getReward ? _onGetReward : _onDiscardReward;
  _onGetReward = {};
  _onDiscardReward = {};
  return chosen;
}

// Settles first and closes next, so the callback runs with the countdown stopped and the panel
// already hidden.
void RewardedPanel::OnGetRewardButtonClicked() {
  const platform::Delegate<> reward = Settle(true);
  Close();
  if (reward) reward();
  if (platform::ui::Button* button = getRewardButton.Get())
    button->onClick.Remove(platform::Delegate<>::Bind<&RewardedPanel::OnGetRewardButtonClicked>(this));
}

void RewardedPanel::OnNoThanksButtonClicked() {
  const platform::Delegate<> discard = Settle(false);
  Close();
  if (discard) discard();
  if (platform::ui::Button* button = noThanksButton.Get())
    button->onClick.Remove(platform::Delegate<>::Bind<&RewardedPanel::OnNoThanksButtonClicked>(this));
}

void RewardedPanel::Close() {
  StopCounter();
  HidePanel();
}

// The handle is null before the first showing and after the countdown has run out, so both cases
// pass through here without a stop.
void RewardedPanel::StopCounter() {
  if (timeCounter.IsNull()) return;
  StopRoutine(timeCounter);
  timeCounter = {};
}

// ---------------------------------------------------------------------------
// RewardedVideoWaiter
// ---------------------------------------------------------------------------

void RewardedVideoWaiter::VisitFields(platform::FieldVisitor& v) {
  v.Field("waitVisual", waitVisual, platform::Range{WaitVisual::FadeWhileWait, WaitVisual::RotateLoadImage});
  v.Field("loadImage", loadImage);
  v.Field("fadeWhileWait", fadeWhileWait);
}

void RewardedVideoWaiter::OnEnabled() {
  updateStep = platform::WaitForSecondsRealtime{0.2f};
  // Stays null when the editor-set number matches no case, which the check below turns into an
  // exception. The choice is made once per enabling, so a changed waitVisual counts from the next
  // one.
  VisualStep step = nullptr;
  switch (waitVisual) {
    case WaitVisual::FadeWhileWait:
      step = &RewardedVideoWaiter::UpdateFade;
      break;
    case WaitVisual::RotateLoadImage:
      step = &RewardedVideoWaiter::UpdateLoadImage;
      break;
  }
  if (!step)
    throw std::logic_error(Describe(*this) + ": the field 'waitVisual' holds " +
                           std::to_string(static_cast<int32_t>(waitVisual)) +
                           ", which is not a wait visual (0 FadeWhileWait, 1 RotateLoadImage)");
  StartRoutine(WaitForVideo(step));
}

platform::Routine RewardedVideoWaiter::WaitForVideo(VisualStep step) {
  // The step runs before the first wait, so the button gets its proper look at the start and not
  // 0.2 s later.
  while (true) {
    (this->*step)(VideoReady());
    co_await updateStep;
  }
}

bool RewardedVideoWaiter::VideoReady() {
  if (AdsManager::Exists()) return AdsManager::Instance().IsRewardedReady();
  // Polling comes here five times a second, so the flag keeps the log to one warning per
  // component.
  if (!_warnedNoManager) {
    _warnedNoManager = true;
    platform::log::Warning("{}: no ads manager runs; the button waits as if no video were ready", Describe(*this));
  }
  return false;
}

void RewardedVideoWaiter::UpdateFade(bool videoAvailable) {
  platform::ui::CanvasGroup* group = fadeWhileWait.Get();
  if (!group) return;
  group->alpha = videoAvailable ? 1.0f : 0.5f;
  group->interactable = videoAvailable;
}

void RewardedVideoWaiter::UpdateLoadImage(bool videoAvailable) {
  if (platform::ui::CanvasGroup* group = fadeWhileWait.Get()) group->GetSceneObject().SetActive(videoAvailable);
  platform::ui::Image* image = loadImage.Get();
  if (!image) return;
  image->GetSceneObject().SetActive(!videoAvailable);
  platform::Transform& t = image->GetTransform();
  // Twenty degrees per 0.2 s step makes a full turn in 18 steps, about 3.6 s. The image turns on
  // while hidden too.
  t.SetLocalRotation(t.LocalRotation() * platform::Euler({0.0f, 0.0f, -20.0f}));
}

}  // namespace Templates::Ads
