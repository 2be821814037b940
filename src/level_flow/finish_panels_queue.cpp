#include "level_flow/finish_panels_queue.h"

#include "core/observer.h"
#include "platform/log/log.h"

namespace Templates::LevelManagement {

SHEARBALL_COMPONENT(Templates::LevelManagement::FinishPanelsQueue)

using platform::Delegate;

void FinishPanelsQueue::VisitFields(platform::FieldVisitor& v) {
  v.Field("_rewardMultiplierPanel", _rewardMultiplierPanel);
  v.Field("_giftProgressUpdatePanel", _giftProgressUpdatePanel);
}

std::string FinishPanelsQueue::Describe() const {
  return Type().name + " on '" + GetSceneObject().GetName().Str() + "'";
}

void FinishPanelsQueue::OnCreated() {
  // Never removed: the handler ends with the scene, like the hub.
  Observer::Instance().OnWinLevel.Add(Delegate<>::Bind<&FinishPanelsQueue::ShowMultiplierPanel>(this));
}

void FinishPanelsQueue::ShowMultiplierPanel() {
  Ads::RewardMultiplierPanel* panel = _rewardMultiplierPanel.Get();
  if (!panel) {
    platform::log::Error("{}: the field '_rewardMultiplierPanel' names no multiplier screen; the gift screen opens",
                         Describe());
    ShowGiftPanel();
    return;
  }
  panel->ShowPanel(kRewardForCurrentLevel, Delegate<>::Bind<&FinishPanelsQueue::ShowGiftPanel>(this));
}

void FinishPanelsQueue::ShowGiftPanel() {
  // The handlers of this moment: whatever is added to the hub later is not part of the move on.
  platform::Event<> moveOn = Observer::Instance().OnLoadNextScene;
  auto* panel = _giftProgressUpdatePanel.Get();
  if (!panel) {
    platform::log::Error("{}: the field '_giftProgressUpdatePanel' names no gift screen; the next level starts",
                         Describe());
    moveOn.Invoke();
    return;
  }
  panel->ShowPanel(Delegate<>::Bind(this, [moveOn = std::move(moveOn)] { moveOn.Invoke(); }));
}

}  // namespace Templates::LevelManagement
