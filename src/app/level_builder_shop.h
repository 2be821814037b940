#pragma once
// The shop of a level's start screen, for the level builder: the economy services filled
// from the game's economy file, the coin counter and the coin flight over the screens, and
// the shop window (shop_ui/shop_screen.h). Every level holds a copy of one template of the
// shop window, so a designer changes the shop of all levels in one file.

#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"

#include <string>

namespace shearball {

/// The shop window of every level; written by `shearball-author templates`.
inline constexpr const char* kShopTemplatePath = "templates/shop.json";

/// The text of the shop template: the shop window built for the game's economy file
/// (data/economy/economy.json), made in a scene of `runtime` (an authoring runtime).
std::string MakeShopTemplate(platform::Runtime& runtime);

/// Adds to the level being built: the wallet, inventory, shop and gifts queue on its
/// 'Services' object (unless it has a wallet already), a copy of the shop template under
/// `canvas`, and, unless the scene has them already, the coin counter at the top right and
/// the coin flight with its pool; counter and flight lie over everything else on the
/// canvas. Throws `platform::ContentError` when the economy file or the shop template
/// cannot be read.
void BuildLevelShop(platform::Scene& scene, platform::SceneObject& canvas);

/// The coin counter at the top right of `canvas` (a `CurrencyViewer`), showing
/// `coinSprite` beside the amount. The target of every coin flight of the level.
platform::SceneObject& BuildCoinCounter(platform::Scene& scene, platform::SceneObject& canvas, const std::string& coinSprite);

/// The coin flight over the whole canvas (a `CoinAnimator`) and the pooler that holds the
/// game's coin pool (data/pools/coin_ui.json).
void BuildCoinFlight(platform::Scene& scene, platform::SceneObject& canvas);

}  // namespace shearball
