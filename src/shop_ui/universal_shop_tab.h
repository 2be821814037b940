#pragma once
/// The tab that sells one group of shop items (`UniversalShopTab`), and the game's own
/// concrete tab (`ExampleShopTab`).
///
/// The tab lays the group's items out on its item buttons (as many as the group has items;
/// the other buttons stay hidden), reacts to the player's choice of an item and offers the
/// control that fits the item's state:
///
/// | chosen item               | control                                                  |
/// |---------------------------|----------------------------------------------------------|
/// | locked (not on sale)      | none: it can only be looked at (and is not marked viewed) |
/// | for sale                  | the buy button, with the item's price                    |
/// | owned, not equipped       | the equip button (with `_equipOnSelect`: equipped at once) |
/// | owned and equipped        | none                                                     |
///
/// Purchases: an item priced in coins or gems is paid through the wallet when it holds
/// enough (the buy button is dimmed and locked otherwise); an item priced in videos costs
/// one rewarded video at a time ("UnlockItem" + the item's name), each paid video lowering
/// its stored price by one until it reaches 0 and the item is owned. One video pays one
/// step, however often the buy button was pressed while it was on its way.
///
/// What choosing, equipping and buying mean to the game are three hooks; this class only
/// logs them and raises `NotImplementedError`, so a usable tab overrides all three.
/// `ExampleShopTab` shows the chosen item's picture and name, equips items in the inventory
/// and dresses the player in them at once. Main thread only.

#include "economy/shop.h"
#include "platform/serialization/data_asset.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "shop_ui/buy_button.h"
#include "shop_ui/shop_tab.h"

#include <stdexcept>
#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

/// Raised by a hook that a tab did not override.
class NotImplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class UniversalShopTab : public ShopTab {
 public:
  // Editor-set.
  /// Whether item buttons refresh their equipped mark.
  bool _isItemsEquipable = false;
  /// Choosing an owned item equips it at once instead of offering the equip button.
  bool _equipOnSelect = false;
  platform::Ref<platform::ui::Button> _equipButton;
  platform::Ref<BuyButton> _buyButton;
  /// The items this tab sells, in button order.
  platform::AssetRef<ShopItemsGroup> _shopItemsGroup;

  /// Binds the group's items to the item buttons and wires the buy and equip buttons.
  /// Throws `std::out_of_range` when the group has more items than the tab has buttons
  /// (the items up to there stay bound; the buy and equip buttons stay unwired).
  void Initialize() override;
  /// Runs the last choice again (its control and viewed mark follow the item's state
  /// now), then refreshes every bound item button.
  void UpdateItemsStatuses() override;
  /// Hides every item button's highlight; the last choice is kept for the next opening.
  void OnShopClosed() override;
  /// Whether an item of the group is new to the player.
  bool HasFreshItems() override;

  /// Hooks: the name is the item's. Base: logs "OnItemSelected " (etc.) with the name,
  /// then throws `NotImplementedError`.
  virtual void OnItemSelected(const std::string& itemName);
  virtual void OnEquipItem(const std::string& itemName);
  virtual void OnBuyItem(const std::string& itemName);

  // Read-only views (tools, tests, the shop script).
  platform::ui::Button* EquipButton() const { return _equipButton.Get(); }
  BuyButton* GetBuyButton() const { return _buyButton.Get(); }
  /// The item button chosen last; null before the first choice.
  ShopItemButton* LastClickedButton() const { return _lastClickedButton.Get(); }
  /// The group's name; empty without a group.
  const std::string& GroupName() const;
  /// Whether every item of the group is owned.
  bool IsEveryItemOwned() const;

  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void OnItemClicked(ShopItemButton& itemButton);
  bool IsItemEquipped(const std::string& itemName) const;
  void ShowEquipButtonOrEquip(const std::string& itemName);
  void OnEquipButtonClicked();
  void ShowBuyButton(const std::string& itemName);
  void HideControls();
  /// The buy button's handler: pays for the chosen item by its price currency.
  void TryBuyItem();
  void TryBuyForCoins(const std::string& itemName);
  void TryBuyForVideo(const std::string& itemName);
  /// One paid video for the item: its price goes down by one; at 0 the item is owned.
  void TryBuyItem(const std::string& itemName);
  void OnItemVideoRewarded();

  platform::Ref<ShopItemButton> _lastClickedButton;
  size_t _boundButtons = 0;  // item buttons bound to an item by `Initialize`
  std::string _videoItemName;  // the item the pending video pays for
};

class ExampleShopTab final : public UniversalShopTab {
 public:
  // Editor-set.
  platform::Ref<platform::ui::Image> _itemView;  ///< shows the chosen item's picture
  /// Optional: the chosen item's name as a player reads it.
  platform::Ref<platform::ui::Text> _itemNameText;
  /// Optional: shown while the player owns every item of the tab.
  platform::Ref<platform::SceneObject> _allOwnedNotice;

  /// Shows `_itemView` with the item's picture (and its name); logs "OnItemSelected " + name.
  void OnItemSelected(const std::string& itemName) override;
  /// Equips the item in the inventory and puts its look on the player at once (the
  /// scene's `EquippedItemLooks`); logs "OnEquipItem " + name.
  void OnEquipItem(const std::string& itemName) override;
  /// Logs "OnBuyItem " + name.
  void OnBuyItem(const std::string& itemName) override;
  /// The base refresh, then the all-owned notice.
  void UpdateItemsStatuses() override;

  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace Templates::ItemSystems::ShopSystem::UI
