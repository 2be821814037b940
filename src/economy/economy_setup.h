#pragma once
/// The game's economy in one data asset: the coin default, the item groups of the shop and
/// the inventory, the currency pictures and the gifts queue. A level scene's services are
/// filled from it (`AddEconomyServices`), so every level sells and gives the same items and
/// a designer changes them in one file (docs/economy.md):
///
///     {"format": "shearball-asset", "version": 1, "type": "Templates.ItemSystems.EconomySetup",
///      "fields": {"defaultCoins": 100, "inventoryGroups": [{"asset": "data/economy/inventory_blades.json"}], ...}}

#include "economy/gifts.h"
#include "economy/inventory.h"
#include "economy/shop.h"
#include "platform/scene/scene_object.h"
#include "platform/serialization/data_asset.h"

#include <string>
#include <vector>

namespace Templates::ItemSystems {

struct EconomySetup : platform::DataAsset {
  /// The coins of a new player.
  int32_t defaultCoins = 0;
  std::vector<platform::AssetRef<InventorySystem::InventoryItemsGroup>> inventoryGroups;
  std::vector<platform::AssetRef<ShopSystem::ShopItemsGroup>> shopGroups;
  std::vector<ShopSystem::CurrencySprite> currencySprites;
  /// The gifts in the order they are earned.
  std::vector<platform::AssetRef<GiftSystem::GiftItemData>> giftsQueue;

  void VisitFields(platform::FieldVisitor& v) override;
};

/// The content path of the game's own setup.
inline constexpr const char* kEconomySetupPath = "data/economy/economy.json";

/// Adds a `PlayerWallet`, an `Inventory`, a `Shop` and a `GiftsQueue` to `holder`, their
/// fields taken from `setup`. Call while building a scene (a level builder).
void AddEconomyServices(platform::SceneObject& holder, const EconomySetup& setup);

/// The rules that span services and that no single service can check: every shop item and
/// every gift item is listed in an inventory group (the screens look a name up in both),
/// every gift item is sold in the shop, every currency a price is given in has a picture,
/// and names are unique. One line per problem; empty when the setup is sound.
std::vector<std::string> CheckEconomySetup(const EconomySetup& setup);

}  // namespace Templates::ItemSystems
