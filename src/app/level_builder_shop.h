#pragma once
// The shop of a level's start screen, for the level builder: the shop window
// (shop_ui/shop_screen.h) over the rewards' economy services, coin counter and coin flight
// (level_builder_rewards.h). Every level holds a copy of one template of the shop window,
// so a designer changes the shop of all levels in one file.

#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"

#include <string>

namespace shearball {

/// The shop window of every level; written by `shearball-author templates`.
inline constexpr const char* kShopTemplatePath = "templates/shop.json";

/// The text of the shop template: the shop window built for the game's economy file
/// (data/economy/economy.json), made in a scene of `runtime` (an authoring runtime).
std::string MakeShopTemplate(platform::Runtime& runtime);

/// Adds to the level being built a copy of the shop template under `canvas`, below the coin
/// flight and the coin counter (which stay over every screen, so the coins paid in the shop
/// are seen landing), and the economy services on its 'Services' object unless it has a
/// wallet already. Call after `BuildLevelRewards`. Throws `platform::ContentError` when
/// the economy file or the shop template cannot be read.
void BuildLevelShop(platform::Scene& scene, platform::SceneObject& canvas);

}  // namespace shearball
