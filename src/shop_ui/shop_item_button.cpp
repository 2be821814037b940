/*
 * Shows the state of one shop item on a button and passes its clicks on to subscribers.
 * `Initialize` checks the item's name and stores it, and the status calls look the item up by that
 * name, so they need a successful `Initialize` first. `UpdateStatus` reads the shop and the
 * inventory, reduces the answer to one of three states, and switches the pictures and the price to
 * match. A separate helper splits item names into words for display.
 */
#include "shop_ui/shop_item_button.h"

#include "shop_ui/shop_ui_parts.h"

#include <cctype>
#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::ShopItemButton)

void ShopItemButton::VisitFields(platform::FieldVisitor& v) {
  v.Field("button", button);
  v.Field("itemImage", itemImage);
  v.Field("availableImage", availableImage);
  v.Field("selectedImage", selectedImage);
  v.Field("equippedImage", equippedImage);
  v.Field("_lockedImage", _lockedImage);
  v.Field("_currencyImage", _currencyImage);
  v.Field("_priceAmountText", _priceAmountText);
  v.Field("isNewItemImage", isNewItemImage);
}

void ShopItemButton::OnCreated() {
  if (platform::ui::Button* b = button.Get()) b->onClick.Add(platform::Delegate<>::Bind<&ShopItemButton::Click>(this));
}

void ShopItemButton::Click() { OnClicked.Invoke(*this); }

ShopItem& ShopItemButton::GetShopItem() const { return Shop::Instance().GetItem(_itemName); }

InventorySystem::InventoryItem& ShopItemButton::GetInventoryItem() const {
  return InventorySystem::Inventory::Instance().GetItem(_itemName);
}

bool ShopItemButton::IsUnlockedToShop() const { return GetShopItem().IsUnlockedToShop(); }
bool ShopItemButton::IsUnlockedToUse() const { return GetInventoryItem().IsUnlockedToUse(); }

void ShopItemButton::Initialize(const ShopItemData& itemData, Clicked onClicked) {
  GetSceneObject().SetActive(true);
  const std::string& name = itemData.InventoryData->Name;
  // Both look-ups first: an item missing from either leaves the button unbound.
  Shop::Instance().GetItem(name);
  InventorySystem::Inventory::Instance().GetItem(name);
  // Stored before the picture is set, because `GetShopItem` below looks the item up by this name.
  _itemName = name;
  GetSceneObject().SetName(platform::Name(name));
  if (platform::ui::Image* picture = itemImage.Get()) picture->sprite = GetShopItem().Icon().path;
  OnClicked.Add(std::move(onClicked));
}

void ShopItemButton::UpdateStatus(bool updateEquipStatus) {
  // With false, the equipped mark keeps whatever it showed before.
  if (updateEquipStatus) SetEquipped(GetInventoryItem().IsEquipped());
  const ShopItem& item = GetShopItem();
  // Items on sale or owned from the start were never given: they are never "new".
  if (!item.IsUnlockedToShopByDefault() && !GetInventoryItem().IsUnlockedToUseByDefault())
    SetViewedInShop(item.IsFreshInShop());
  UpdateItemAvailableStatus();
}

void ShopItemButton::SetViewedInShop(bool value) { ShowObjectOf(isNewItemImage, value); }
void ShopItemButton::SetEquipped(bool value) { ShowObject(equippedImage, value); }
void ShopItemButton::SetSelected(bool value) { ShowObject(selectedImage, value); }

void ShopItemButton::UpdateItemAvailableStatus() {
  // Ownership is tested first, so an item the player owns shows as owned even if the shop has not
  // unlocked it.
  if (GetInventoryItem().IsUnlockedToUse()) {
    SetAvailableStatus(AvailableStatus::AvailableToUse);
  } else if (GetShopItem().IsUnlockedToShop()) {
    SetAvailableStatus(AvailableStatus::AvailableToShopForCurrency);
  } else {
    SetAvailableStatus(AvailableStatus::Locked);
  }
}

void ShopItemButton::SetAvailableStatus(AvailableStatus status) {
  _status = status;
  ShowObject(availableImage, status == AvailableStatus::AvailableToUse);
  ShowObjectOf(_lockedImage, status == AvailableStatus::Locked);
  ShowObjectOf(_currencyImage, status == AvailableStatus::AvailableToShopForCurrency);
  // The price is kept current whatever the status, even while its picture is hidden.
  const ShopItem& item = GetShopItem();
  ShowPrice(_priceAmountText, _currencyImage, item.CurrencyType(), item.PriceAmount(),
            CanAfford(item.CurrencyType(), item.PriceAmount()));
  // This looks at the price and not at the status, so a locked or owned item keeps its amount text
  // switched on.
  ShowObjectOf(_priceAmountText, !item.IsPriceEqualsOneVideo());
}

std::string DisplayName(std::string_view itemName) {
  std::string out;
  // Room for four added spaces without growing again; a name that needs more still works.
  out.reserve(itemName.size() + 4);
  for (size_t i = 0; i < itemName.size(); ++i) {
    // The character tests are undefined for negative values, which a plain char can hold for bytes
    // above 127.
    const auto c = static_cast<unsigned char>(itemName[i]);
    if (i > 0 && std::isupper(c)) {
      const auto before = static_cast<unsigned char>(itemName[i - 1]);
      // A capital after another capital gets no space, so "HDScreen" stays whole, while
      // "Level2Boss" becomes "Level2 Boss".
      if (std::islower(before) || std::isdigit(before)) out += ' ';
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
