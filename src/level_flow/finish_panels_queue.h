#pragma once
/// The after-win chain: on a won level the reward multiplier screen opens with the level's
/// reward of 125 coins; when it closes, the gift progress screen opens; when that closes,
/// the hub's `OnLoadNextScene` handlers run (the level sequence moves on) without the
/// finish screen's `Next()`. A lost level opens neither screen.
///
/// The queue adds its handler to `OnWinLevel` when it is created, so on a win the
/// multiplier opens before the finish screen (which adds its handler before its first
/// frame) shows its banner and stars in the same raising of the event. The handlers
/// passed on are the ones `OnLoadNextScene` holds when the multiplier screen closes;
/// handlers added later are not run.
///
/// A missing screen is logged as an error and skipped: without the multiplier the gift
/// screen opens at once, without the gift screen the next level starts when the
/// multiplier closes. Main thread only; both steps run inside event handlers.

#include "ads/reward_multiplier/reward_multiplier_panel.h"
#include "economy/gift_screen/gift_progress_update_panel.h"
#include "platform/scene/scene_object.h"

#include <cstdint>

namespace Templates::LevelManagement {

class FinishPanelsQueue : public platform::Component {
 public:
  /// The coins a won level offers, whatever the level, score or time.
  static constexpr int32_t kRewardForCurrentLevel = 125;

  // Editor-set.
  platform::Ref<Ads::RewardMultiplierPanel> _rewardMultiplierPanel;
  platform::Ref<ItemSystems::GiftSystem::UI::GiftProgressUpdatePanel> _giftProgressUpdatePanel;

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void ShowMultiplierPanel();
  void ShowGiftPanel();
  std::string Describe() const;
};

}  // namespace Templates::LevelManagement
