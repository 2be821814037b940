#pragma once
/// One item on a shop page: its picture, whether it is locked, for sale or owned, its price
/// and price currency, whether it is equipped, highlighted or new.
///
/// A tab binds the button to an item once (`Initialize`), which renames the button's scene
/// object to the item's name: that name is how the tab knows which item a button shows.
/// From then on the button shows that item for the rest of the scene; its look is computed
/// again only when the tab calls `UpdateStatus` (on opening the shop, on every wallet change
/// and after the player's own actions). A click raises `OnClicked` with the button itself.
///
/// Every picture field is optional: a layout without, say, a new-item marker simply shows
/// none. Main thread only.

#include "economy/inventory.h"
#include "economy/shop.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/element.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

/// Stored as a 32-bit integer.
enum class AvailableStatus : int32_t { Locked = 0, AvailableToUse = 1, AvailableToShopForCurrency = 2 };

class ShopItemButton final : public platform::Component {
 public:
  using Clicked = platform::Delegate<ShopItemButton&>;

  // Editor-set.
  platform::Ref<platform::ui::Button> button;      ///< the clickable control
  platform::Ref<platform::ui::Image> itemImage;     ///< shows the item's picture
  platform::Ref<platform::SceneObject> availableImage;  ///< shown when the item is owned
  platform::Ref<platform::SceneObject> selectedImage;   ///< the highlight, switched by the tab
  platform::Ref<platform::SceneObject> equippedImage;   ///< shown when the item is equipped
  platform::Ref<platform::ui::Image> _lockedImage;    ///< its object shows while the item is locked
  platform::Ref<platform::ui::Image> _currencyImage;  ///< the price currency; its object shows while for sale
  platform::Ref<platform::ui::Text> _priceAmountText;  ///< the price
  platform::Ref<platform::ui::Image> isNewItemImage;   ///< its object is the new-item marker

  /// Raised with this button on every click. Handlers belong to this instance.
  platform::ui::InstanceEvent<ShopItemButton&> OnClicked;

  /// Binds the button to the item of `itemData`: activates the button's object, renames it
  /// to the item's name, shows the item's picture and adds `onClicked` after the handlers
  /// already on `OnClicked`. Throws `ItemNotFoundError` when the shop or the inventory has
  /// no item of that name (nothing is changed then but the activation).
  void Initialize(const ShopItemData& itemData, Clicked onClicked);
  /// Refreshes the equipped mark (when `updateEquipStatus`), the new-item marker (only for
  /// items that are neither on sale nor owned from the start) and the availability: the
  /// owned, locked and currency pictures, the price and its colour (white when the wallet
  /// can pay it, red otherwise). The price text hides for a price of exactly one video.
  void UpdateStatus(bool updateEquipStatus);
  /// Shows the new-item marker when `value` is true, hides it when false.
  void SetViewedInShop(bool value);
  void SetEquipped(bool value);
  void SetSelected(bool value);

  /// The item's name; empty before `Initialize`.
  const std::string& ItemName() const { return _itemName; }
  bool IsInitialized() const { return !_itemName.empty(); }
  /// The status shown since the last `UpdateStatus`.
  AvailableStatus Status() const { return _status; }
  /// Read from the bound item (throw before `Initialize`).
  bool IsUnlockedToShop() const;
  bool IsUnlockedToUse() const;

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  ShopItem& GetShopItem() const;
  InventorySystem::InventoryItem& GetInventoryItem() const;
  void Click();
  void UpdateItemAvailableStatus();
  void SetAvailableStatus(AvailableStatus status);

  // The bound item, by name: the shop and the inventory are asked on every use, so the
  // button never holds on to another component's data.
  std::string _itemName;
  AvailableStatus _status = AvailableStatus::Locked;
};

/// "BladeGold" → "Blade Gold": an item name as a player reads it (a space before each
/// capital that follows a small letter or a digit).
std::string DisplayName(std::string_view itemName);

}  // namespace Templates::ItemSystems::ShopSystem::UI
