#pragma once
/// The reward multiplier screen, built in code under a canvas: a dial of multiplier zones
/// (×2 at the ends, ×3, ×4, ×5 in the centre) with a needle turned by the swing, the coin
/// amount, a "Watch video" button and a "No, thanks" button. Level scenes (through the
/// level builder) and the ads demo scene call it; the values below are its editor-set
/// fields.

#include "ads/reward_multiplier/reward_multiplier_panel.h"
#include "platform/scene/scene.h"

namespace Templates::Ads {

struct MultiplierScreenLayout {
  /// Seconds of game time before "No, thanks" shows.
  float showNoThanksDelay = 2.5f;
  /// Seconds between a multiplied payout and closing.
  float showCoinsDelay = 2.0f;
  /// The swing: slider range ±`maxAngle`, `angleStep` units a frame.
  int32_t maxAngle = 180;
  int32_t angleStep = 4;
  /// Needle turn at the slider's end, degrees (negative: clockwise for positive values).
  float needleDegrees = -90.0f;
  float smoothStep = 0.0f;
};

/// Builds the screen under `canvas` (hidden until `ShowPanel`) and returns its panel.
/// Must run while `scene` is being built or during play.
RewardMultiplierPanel& BuildRewardMultiplierScreen(platform::Scene& scene, platform::SceneObject& canvas,
                                                   const MultiplierScreenLayout& layout = {});

}  // namespace Templates::Ads
