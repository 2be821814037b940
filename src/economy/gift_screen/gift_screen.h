#pragma once
/// The gift progress screen, built in code under a canvas: a card with the next gift's
/// picture over its dark shadow, the bar with its percentage, the boost and unlock offers
/// (each a countdown, a "watch" button that waits for a video, and a "No, thanks" button
/// shown after a delay) and a "Continue" button for a video that never answers. The level
/// builder calls it; the values below are its editor-set fields.

#include "economy/gift_screen/gift_progress_update_panel.h"
#include "platform/scene/scene.h"

namespace Templates::ItemSystems::GiftSystem::UI {

struct GiftScreenLayout {
  /// The offers' countdown, real seconds: from `offerMaxTime` down to `offerMinTime`.
  int32_t offerMaxTime = 5;
  int32_t offerMinTime = 1;
  /// Real seconds before an offer's "No, thanks" shows.
  float offerNoThanksDelay = 1.5f;
  /// The bar's fill follows the value over about a second (smoothing divisor, seconds).
  float barSmoothDuration = 1.5f;
};

/// Builds the screen under `canvas` (hidden from its first frame on) and returns its panel.
/// Must run while `scene` is being built or during play.
GiftProgressUpdatePanel& BuildGiftProgressScreen(platform::Scene& scene, platform::SceneObject& canvas,
                                                 const GiftScreenLayout& layout = {});

}  // namespace Templates::ItemSystems::GiftSystem::UI
