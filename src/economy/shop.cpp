/*
 * Builds a by-name catalogue of sellable items from the groups set in the editor and answers
 * questions about their price and availability. The catalogue is made on the first lookup by name,
 * in one pass that also checks the data, and is kept from then on. Each item joins its read-only
 * asset data with three stored settings, and its answers combine the two. Lookups of groups and
 * currency pictures scan the editor's lists directly and do not need the catalogue.
 */
#include "economy/shop.h"

#include <fmt/format.h>

namespace Templates::ItemSystems::ShopSystem {

SHEARBALL_DATA_ASSET(Templates::ItemSystems::ShopSystem::ShopItemData)
SHEARBALL_DATA_ASSET(Templates::ItemSystems::ShopSystem::ShopItemsGroup)
SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::Shop)

void ShopItemData::VisitFields(platform::FieldVisitor& v) {
  v.Field("InventoryData", InventoryData);
  v.Field("UnlockedToShopByDefault", UnlockedToShopByDefault);
  v.Field("currencyType", currencyType);
  v.Field("PriceAmount", PriceAmount);
}

void ShopItemsGroup::VisitFields(platform::FieldVisitor& v) {
  v.Field("Name", Name);
  platform::VisitList(v, "Items", Items);
}

void CurrencySprite::VisitFields(platform::FieldVisitor& v) {
  v.Field("Currency", Currency);
  v.Field("Sprite", Sprite);
}

// `_shopData` must stay the first member: the other initialisers call Name(), which reads it, and
// the parameter has been moved from by then. An item named "BladeGold" gets the key
// "BladeGoldIsUnlockedToShop", so renaming an item cuts it off from its stored values.
ShopItem::ShopItem(std::shared_ptr<const ShopItemData> shopData)
    : _shopData(std::move(shopData)),
      _isUnlockedToShop(Name() + "IsUnlockedToShop", false),
      _isFreshInShop(Name() + "IsFreshInShop", false),
      _priceAmount(Name() + "PriceAmount", _shopData->PriceAmount) {}

int32_t ShopItem::PriceAmount() const {
  // Until a price is stored the data's current price counts, also when it changed after
  // this item was made.
  platform::Runtime* rt = platform::Runtime::Current();
  if (rt && !rt->GetSettings().HasKey(_priceAmount.Key())) return _shopData->PriceAmount;
  return _priceAmount.Value();
}

bool ShopItem::IsUnlockedToShopByDefault() const {
  return _shopData->UnlockedToShopByDefault || _shopData->InventoryData->UnlockedToUseByDefault;
}

// The default is asked first, so a stored false cannot lock an item that the data puts on sale.
bool ShopItem::IsUnlockedToShop() const { return IsUnlockedToShopByDefault() || _isUnlockedToShop.Value(); }

bool ShopItem::IsPriceEqualsOneVideo() const {
  return CurrencyType() == Templates::CurrencyType::Video && PriceAmount() == 1;
}

bool ShopItem::IsFreshInShop() const { return _isFreshInShop.Value(); }

void ShopItem::SetPriceAmount(int32_t value) { _priceAmount.SetValue(value); }

// Nothing else here sets the fresh flag, so an item on sale by default is not shown as fresh until
// this is called for it.
void ShopItem::UnlockToShop() {
  _isUnlockedToShop.SetValue(true);
  _isFreshInShop.SetValue(true);
}

void ShopItem::MarkAsViewedInShop() { _isFreshInShop.SetValue(false); }

// ---- the shop -----------------------------------------------------------------------------

ShopItem& Shop::GetItem(std::string_view itemName) {
  auto& map = ItemsDictionary();
  auto it = map.find(itemName);
  if (it == map.end())
    throw ItemNotFoundError(
        fmt::format("The shop on '{}' has no item named '{}'", GetSceneObject().GetName().View(), itemName));
  // The reference points into the kept map, which is not rebuilt once it has been made.
  return it->second;
}

bool Shop::IsAllItemsUnlockedToShop(std::string_view groupName) {
  // The group is looked up first, so an unknown name throws before any item is asked for.
  const ShopItemsGroup& group = GetItemsGroup(groupName);
  for (const auto& data : group.Items)
    if (!GetItem(data->InventoryData->Name).IsUnlockedToShop()) return false;
  return true;
}

const platform::AssetPath& Shop::GetCurrencySprite(Templates::CurrencyType currencyType) const {
  for (const CurrencySprite& s : _currencySprites)
    if (s.Currency == currencyType) return s.Sprite;
  throw NoMatchingElementError(fmt::format("The shop on '{}' has no picture for the currency {}",
                                           GetSceneObject().GetName().View(), Templates::ToString(currencyType)));
}

const ShopItemsGroup& Shop::GetItemsGroup(std::string_view groupName) const {
  // Empty entries are skipped here, whereas building the catalogue rejects them.
  for (const auto& group : _itemsGroups)
    if (group && group->Name == groupName) return *group;
  throw NoMatchingElementError(
      fmt::format("The shop on '{}' has no item group named '{}'", GetSceneObject().GetName().View(), groupName));
}

TextMap<ShopItem>& Shop::ItemsDictionary() {
  if (!_itemsDictionary) InitializeItemsDictionary();
  return *_itemsDictionary;
}

void Shop::InitializeItemsDictionary() {
  // Filled aside and moved into the member at the very end, so a throw halfway leaves the member
  // empty.
  TextMap<ShopItem> map;
  TextMap<std::string> where;  // item name -> the file that listed it first
  const std::string owner = GetSceneObject().GetName().Str();
  for (size_t g = 0; g < _itemsGroups.size(); ++g) {
    const ShopItemsGroup* group = _itemsGroups[g].Get();
    if (!group) throw ItemDataError(fmt::format("The shop on '{}': _itemsGroups[{}] names no group", owner, g));
    for (size_t i = 0; i < group->Items.size(); ++i) {
      std::shared_ptr<ShopItemData> data = group->Items[i].Shared();
      if (!data) throw ItemDataError(fmt::format("{}: Items[{}] names no item", group->ContentPath(), i));
      if (!data->InventoryData)
        throw ItemDataError(fmt::format("{}: InventoryData names no inventory item", data->ContentPath()));
      if (data->PriceAmount < 0)
        throw ItemDataError(fmt::format("{}: PriceAmount must be 0 or more, found {}", data->ContentPath(),
                                        data->PriceAmount));
      const std::string& name = data->InventoryData->Name;
      // Names must be unique across all groups, because the name is both the map key and the start
      // of the settings keys. Listing one item file in two groups is refused as well.
      if (auto [at, added] = where.emplace(name, data->ContentPath()); !added)
        throw ItemDataError(fmt::format("The shop on '{}': two items are named '{}' ({} and {})", owner, name, at->second,
                                        data->ContentPath()));
      // Made only after the checks above, since the constructor reads through InventoryData.
      map.emplace(name, ShopItem(data));
    }
  }
  _itemsDictionary = std::move(map);
}

void Shop::VisitFields(platform::FieldVisitor& v) {
  platform::VisitList(v, "_itemsGroups", _itemsGroups);
  platform::VisitList(v, "_currencySprites", _currencySprites);
}

}  // namespace Templates::ItemSystems::ShopSystem
