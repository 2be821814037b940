#pragma once
// The economy and the ads in the level scenes, for the level builder: the shop's, wallet's
// and gifts' services, the ads manager, the coin counter and coin flight, the after-win
// screens (reward multiplier, gift progress) chained beside the finish screen, and the
// equipped items' looks on the human player.

#include "gameplay/match/match_builder.h"
#include "platform/scene/scene.h"

namespace shearball {

/// Adds the rewards to a level scene that `BuildMatch` and the level flow filled (during
/// its build). Call after the finish screen is made: the after-win screens lie over it.
void BuildLevelRewards(platform::Scene& scene, const GameCore::BuiltMatch& match);

/// Adds the ads manager of the whole run to the first scene (during its build).
void BuildPreloaderAds(platform::Scene& scene);

}  // namespace shearball
