#pragma once
/// The shop catalogue: which items can be offered, at what price in which currency, whether
/// each is unlocked for sale and whether it is still new to the player.
///
/// Items are data assets in named groups (docs/economy.md). What changes at run time lives
/// per item in the stored settings: item name + "IsUnlockedToShop", + "IsFreshInShop" and
/// + "PriceAmount" (for items sold for videos: the videos still to watch). The shop decides
/// whether an item may be bought; the inventory whether it may be used. Every value that
/// involves a stored flag or the price is read from the stored settings when asked for.
/// Main thread only.

#include "core/prefs_property.h"
#include "core/singleton.h"
#include "economy/currency.h"
#include "economy/inventory.h"
#include "economy/item_lookup.h"
#include "platform/serialization/data_asset.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Templates::ItemSystems::ShopSystem {

/// One sellable item, in a file of its own.
struct ShopItemData : platform::DataAsset {
  /// The item sold: its name is the item's name, its icon the item's picture.
  platform::AssetRef<InventorySystem::InventoryItemData> InventoryData;
  /// For sale from the start.
  bool UnlockedToShopByDefault = false;
  Templates::CurrencyType currencyType = Templates::CurrencyType::Coin;
  /// The initial price: an amount of the currency, or for videos the videos to watch (0 or more).
  int32_t PriceAmount = 0;

  void VisitFields(platform::FieldVisitor& v) override;
};

struct ShopItemsGroup : platform::DataAsset {
  std::string Name;
  /// In display order.
  std::vector<platform::AssetRef<ShopItemData>> Items;

  void VisitFields(platform::FieldVisitor& v) override;
};

/// The picture shown beside prices of one currency.
struct CurrencySprite {
  Templates::CurrencyType Currency = Templates::CurrencyType::Coin;
  platform::AssetPath Sprite;

  void VisitFields(platform::FieldVisitor& v);
};

/// The run-time face of one sellable item, made by the shop.
class ShopItem {
 public:
  /// Records the data and the three keys; reads and writes nothing.
  explicit ShopItem(std::shared_ptr<const ShopItemData> shopData);

  const std::string& Name() const { return _shopData->InventoryData->Name; }
  const platform::AssetPath& Icon() const { return _shopData->InventoryData->Icon; }
  Templates::CurrencyType CurrencyType() const { return _shopData->currencyType; }
  /// The stored price; the data's price while none is stored.
  int32_t PriceAmount() const;
  /// On sale by the shop data's flag or owned from the start by the inventory data's.
  bool IsUnlockedToShopByDefault() const;
  bool IsUnlockedToShop() const;
  /// Priced in videos with exactly one still to watch.
  bool IsPriceEqualsOneVideo() const;
  bool IsFreshInShop() const;

  /// Stores a new price (nothing bounds it).
  void SetPriceAmount(int32_t value);
  /// Stores the item as on sale and new (again, when it already was).
  void UnlockToShop();
  /// Stores the item as no longer new.
  void MarkAsViewedInShop();

 private:
  std::shared_ptr<const ShopItemData> _shopData;
  PrefsProperty<bool> _isUnlockedToShop;
  PrefsProperty<bool> _isFreshInShop;
  PrefsProperty<int32_t> _priceAmount;
};

class Shop : public Singleton<Shop> {
 public:
  Shop() = default;
  /// A copy keeps the editor-set fields and builds its own map.
  Shop(const Shop& other) : Singleton(other), _itemsGroups(other._itemsGroups), _currencySprites(other._currencySprites) {}

  // Editor-set.
  std::vector<platform::AssetRef<ShopItemsGroup>> _itemsGroups;
  /// One picture per currency an item is priced in.
  std::vector<CurrencySprite> _currencySprites;

  /// The item of that name. Throws `ItemNotFoundError` when no group lists it, and
  /// `ItemDataError` when the groups break a rule (the map is then not kept, and the next
  /// use tries again).
  ShopItem& GetItem(std::string_view itemName);
  /// Whether every item of the group is on sale (true for an empty group). Throws
  /// `NoMatchingElementError` when there is no such group.
  bool IsAllItemsUnlockedToShop(std::string_view groupName);
  /// The picture of the first entry for `currencyType`. Throws `NoMatchingElementError`.
  const platform::AssetPath& GetCurrencySprite(Templates::CurrencyType currencyType) const;
  /// The group of that name (the first one). Throws `NoMatchingElementError`.
  const ShopItemsGroup& GetItemsGroup(std::string_view groupName) const;

  void VisitFields(platform::FieldVisitor& v) override;

 private:
  TextMap<ShopItem>& ItemsDictionary();
  void InitializeItemsDictionary();

  std::optional<TextMap<ShopItem>> _itemsDictionary;
};

}  // namespace Templates::ItemSystems::ShopSystem
