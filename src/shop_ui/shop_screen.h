#pragma once
/// The game's shop window, built in code under a canvas of the phone-shaped reference size
/// (1080×1920): a "SHOP" button (with the new-items marker) on the start screen, and a
/// window with a tab per shop group. Each tab is an `ExampleShopTab`: the chosen item's
/// picture and name at the top, the buy or equip button beside them, and the group's items
/// as a scrolling grid of item buttons below. Under the tabs, a button pays coins for a
/// rewarded video. The level builder calls it; the values below are its editor-set fields.
///
/// The window starts closed with the first tab in front. The coin counter and the coin
/// flight are the scene's own (the counter sits at the top right, 180 canvas units down,
/// above the window, where the paid coins land); the window shows the gem count itself.

#include "economy/economy_setup.h"
#include "platform/scene/scene.h"
#include "shop_ui/shop_viewer.h"

#include <cstdint>
#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

struct ShopScreenLayout {
  /// Coins the coins-for-video button pays per video.
  int32_t coinsPerVideo = 200;
  /// Item buttons per row of a tab's grid.
  int32_t columns = 3;
  /// Item buttons a tab holds beyond its group's items (hidden; room for items added to
  /// the data before the scenes are rebuilt).
  int32_t spareItemButtons = 0;
  /// Choosing an owned item equips it at once instead of offering the equip button.
  bool equipOnSelect = false;
  /// Hide the shop when the match starts (it belongs to the start screen).
  bool hideOnGameStart = true;
  /// The picture on the "SHOP" button.
  std::string openButtonIcon = "images/items/BladeGold.png";
  /// Shown on a tab while the player owns every one of its items.
  std::string allOwnedText = "You own them all!";
};

/// Builds the shop under `canvas`: one tab per shop group of `economy`, in order, titled
/// with the group's name; prices and the coins-for-video button use `economy`'s currency
/// pictures. Returns the viewer (on the shop's root object). Must run while `scene` is
/// being built (the buttons take their listeners when the scene's components are created).
ShopViewer& BuildShopScreen(platform::Scene& scene, platform::SceneObject& canvas, const EconomySetup& economy,
                            const ShopScreenLayout& layout = {});

}  // namespace Templates::ItemSystems::ShopSystem::UI
