#pragma once
/// The ads demo: a scene built in code that shows the reward multiplier screen over the
/// game's ads manager, with a wallet, a coin counter and the coin flight, so a player can
/// watch the (simulated) video and be paid. The screen opens with a reward of 125 coins
/// and opens again 1.5 s after each close. The game plays it with `--scene AdsDemo`.

#include "ads/reward_multiplier/reward_multiplier_panel.h"
#include "platform/scene/scene.h"

#include <cstdint>

namespace Templates::Ads {

inline constexpr const char* kAdsDemoScene = "AdsDemo";

/// Opens the multiplier screen from its first frame on, and again after each close.
class RewardDemo : public platform::Component {
 public:
  platform::Ref<RewardMultiplierPanel> panel;
  int32_t reward = 125;
  /// Seconds of game time between a close and the next showing.
  float reopenDelay = 1.5f;

  /// Showings so far.
  int32_t Showings() const { return showings_; }

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void Open();
  void OnClosed();
  int32_t showings_ = 0;
};

/// Fills `scene` with the demo (during its build).
void BuildAdsDemoScene(platform::Scene& scene);

}  // namespace Templates::Ads
