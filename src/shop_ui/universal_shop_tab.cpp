/*
 * Runs a shop page from choice to ownership. A click lands in `OnItemClicked`, which remembers the
 * button and offers the control for the item's state; the buy and equip handlers then act on that
 * remembered button. Both ways of paying end in the same steps: unlock in the inventory, call
 * `OnBuyItem`, then `UpdateItemsStatuses`, which replays the last choice so that the controls
 * match the new state. Items are looked up by name in `Shop` for sale state and price, and in
 * `Inventory` for ownership. `ExampleShopTab` fills in the hooks.
 */
#include "shop_ui/universal_shop_tab.h"

#include "ads/ads_manager.h"
#include "economy/inventory.h"
#include "economy/item_looks.h"
#include "economy/player_wallet.h"
#include "platform/log/log.h"
#include "shop_ui/shop_ui_parts.h"

#include <fmt/format.h>

#include <exception>

namespace Templates::ItemSystems::ShopSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::UniversalShopTab)
SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::ExampleShopTab)

namespace {
using InventorySystem::Inventory;
using platform::Delegate;

std::string Describe(const platform::Component& c) { return c.Type().name + " on '" + c.GetSceneObject().GetName().Str() + "'"; }

// The name of the button's scene object serves as the item's key in the shop and the inventory, so
// an object renamed after binding would lead to another item or none.
const std::string& NameOf(const ShopItemButton& b) { return b.GetSceneObject().GetName().Str(); }
}  // namespace

void UniversalShopTab::VisitFields(platform::FieldVisitor& v) {
  // Without this call the base's fields, the item buttons among them, would not reach the visitor.
  ShopTab::VisitFields(v);
  v.Field("_isItemsEquipable", _isItemsEquipable);
  v.Field("_equipOnSelect", _equipOnSelect);
  v.Field("_equipButton", _equipButton);
  v.Field("_buyButton", _buyButton);
  v.Field("_shopItemsGroup", _shopItemsGroup);
}

const std::string& UniversalShopTab::GroupName() const {
  // The method returns a reference, so the case without a group needs a string that outlives the
  // call.
  static const std::string none;
  const ShopItemsGroup* group = _shopItemsGroup.Get();
  return group ? group->Name : none;
}

// ---- the contract of a tab --------------------------------------------------------------

void UniversalShopTab::Initialize() {
  ShopTab::Initialize();
  // Hides the whole list before binding, so buttons beyond the group's last item stay out of
  // sight.
  for (const auto& ref : itemButtons)
    if (ShopItemButton* b = ref.Get()) b->GetSceneObject().SetActive(false);
  const ShopItemsGroup* group = _shopItemsGroup.Get();
  if (!group) throw platform::MissingReferenceError(Describe(*this) + ": the field '_shopItemsGroup' names no item group");
  for (size_t i = 0; i < group->Items.size(); ++i) {
    const ShopItemData& item = *group->Items[i];
    // An unset or destroyed slot counts as a missing button, just like an index past the end of
    // the list.
    ShopItemButton* b = i < itemButtons.size() ? itemButtons[i].Get() : nullptr;
    if (!b)
      throw std::out_of_range(fmt::format(
          "{}: the group '{}' has {} items but the tab has {} item buttons, so the item '{}' has none; add buttons to the "
          "tab (for the game's levels: scripts/make-levels.sh builds one per item)",
          Describe(*this), group->Name, group->Items.size(), itemButtons.size(),
          item.InventoryData ? item.InventoryData->Name : std::string("?")));
    b->Initialize(item, Delegate<ShopItemButton&>::Bind<&UniversalShopTab::OnItemClicked>(this));
    // Counted after each bind, so the number is right even when the next item throws: with 5 items
    // and 3 buttons, items 0 to 2 are bound, the count is 3, and index 3 throws.
    _boundButtons = i + 1;
  }
  BuyButton* buy = _buyButton.Get();
  if (!buy) throw platform::MissingReferenceError(Describe(*this) + ": the field '_buyButton' names no buy button");
  // `TryBuyItem` is overloaded; the cast picks the one without parameters, which fits a click.
  buy->OnClicked.Add(Delegate<>::Bind<static_cast<void (UniversalShopTab::*)()>(&UniversalShopTab::TryBuyItem)>(this));
  platform::ui::Button* equip = _equipButton.Get();
  if (!equip) throw platform::MissingReferenceError(Describe(*this) + ": the field '_equipButton' names no button");
  equip->onClick.Add(Delegate<>::Bind<&UniversalShopTab::OnEquipButtonClicked>(this));
}

void UniversalShopTab::UpdateItemsStatuses() {
  // This replay is how a bought item gets its equip button, or is equipped at once with
  // `_equipOnSelect`. It runs before the loop because equipping can change the marks of other
  // buttons too. It calls the handler directly and so does not go through the highlight of
  // `UpdateItemButtonsSelection`.
  if (ShopItemButton* last = _lastClickedButton.Get()) OnItemClicked(*last);
  for (size_t i = 0; i < _boundButtons; ++i)
    if (ShopItemButton* b = itemButtons[i].Get()) b->UpdateStatus(_isItemsEquipable);
}

void UniversalShopTab::OnShopClosed() {
  for (const auto& ref : itemButtons)
    if (ShopItemButton* b = ref.Get()) b->SetSelected(false);
}

bool UniversalShopTab::HasFreshItems() {
  const ShopItemsGroup* group = _shopItemsGroup.Get();
  if (!group) return false;
  Shop& shop = Shop::Instance();
  // Entries without inventory data have no name to look up and are skipped.
  for (const auto& item : group->Items)
    if (item && item->InventoryData && shop.GetItem(item->InventoryData->Name).IsFreshInShop()) return true;
  return false;
}

// An empty group counts as fully owned, because no item says otherwise; a caller that cares must
// check for emptiness itself. Without a group the answer is false.
bool UniversalShopTab::IsEveryItemOwned() const {
  const ShopItemsGroup* group = _shopItemsGroup.Get();
  if (!group) return false;
  Inventory& inventory = Inventory::Instance();
  for (const auto& item : group->Items)
    if (item && item->InventoryData && !inventory.GetItem(item->InventoryData->Name).IsUnlockedToUse()) return false;
  return true;
}

// ---- hooks -----------------------------------------------------------------------------

void UniversalShopTab::OnItemSelected(const std::string& itemName) {
  platform::log::Info("OnItemSelected " + itemName);
  throw NotImplementedError(Describe(*this) + ": OnItemSelected is not implemented; a tab derives from UniversalShopTab and overrides it");
}

void UniversalShopTab::OnEquipItem(const std::string& itemName) {
  platform::log::Info("OnEquipItem " + itemName);
  throw NotImplementedError(Describe(*this) + ": OnEquipItem is not implemented; a tab derives from UniversalShopTab and overrides it");
}

void UniversalShopTab::OnBuyItem(const std::string& itemName) {
  platform::log::Info("OnBuyItem " + itemName);
  throw NotImplementedError(Describe(*this) + ": OnBuyItem is not implemented; a tab derives from UniversalShopTab and overrides it");
}

// ---- choosing and equipping ------------------------------------------------------------

void UniversalShopTab::HideControls() {
  ShowObjectOf(_buyButton, false);
  ShowObjectOf(_equipButton, false);
}

void UniversalShopTab::OnItemClicked(ShopItemButton& itemButton) {
  // Stored before anything else, since the buy and equip handlers learn from it which item they
  // act on.
  _lastClickedButton = &itemButton;
  // Both controls go first, so the one left by the previous choice cannot stay beside the new one.
  // An early return below leaves both hidden, as a locked or already equipped item needs.
  HideControls();
  const std::string name = NameOf(itemButton);
  // Called before the lock check, so the hook also runs for locked items, and again on every
  // replay by `UpdateItemsStatuses`; an override must bear being called repeatedly for the same
  // item.
  OnItemSelected(name);
  ShopItem& item = Shop::Instance().GetItem(name);
  if (!item.IsUnlockedToShop()) return;  // a locked item can only be looked at
  item.MarkAsViewedInShop();
  if (Inventory::Instance().GetItem(name).IsUnlockedToUse()) {
    ShowEquipButtonOrEquip(name);
  } else {
    ShowBuyButton(name);
  }
  // The item has just been marked as viewed and may have been equipped, so its button is brought
  // up to date.
  itemButton.UpdateStatus(_isItemsEquipable);
}

bool UniversalShopTab::IsItemEquipped(const std::string& itemName) const {
  return Inventory::Instance().GetItem(itemName).IsEquipped();
}

void UniversalShopTab::ShowEquipButtonOrEquip(const std::string& itemName) {
  if (IsItemEquipped(itemName)) return;
  if (_equipOnSelect) {
    OnEquipItem(itemName);
  } else {
    ShowObjectOf(_equipButton, true);
  }
}

void UniversalShopTab::OnEquipButtonClicked() {
  // Hidden before the item is equipped; the refresh at the end shows it again if the item is still
  // not equipped.
  ShowObjectOf(_equipButton, false);
  ShopItemButton* last = _lastClickedButton.Get();
  if (!last) return;
  OnEquipItem(NameOf(*last));
  // All buttons are refreshed, not just this one, because the item worn before may lose its mark.
  UpdateItemsStatuses();
}

void UniversalShopTab::ShowBuyButton(const std::string& itemName) {
  const ShopItem& item = Shop::Instance().GetItem(itemName);
  if (BuyButton* buy = _buyButton.Get()) buy->Show(item.CurrencyType(), item.PriceAmount());
}

// ---- buying ----------------------------------------------------------------------------

void UniversalShopTab::TryBuyItem() {
  ShopItemButton* last = _lastClickedButton.Get();
  if (!last) return;
  const std::string name = NameOf(*last);
  switch (Shop::Instance().GetItem(name).CurrencyType()) {
    case Templates::CurrencyType::Video:
      TryBuyForVideo(name);
      break;
    case Templates::CurrencyType::Coin:
    case Templates::CurrencyType::Gem:
      // Gems are a balance like coins: the wallet pays them the same way.
      TryBuyForCoins(name);
      break;
  }
}

void UniversalShopTab::TryBuyForCoins(const std::string& itemName) {
  const ShopItem& item = Shop::Instance().GetItem(itemName);
  const std::string currency = ToString(item.CurrencyType());
  const int32_t price = item.PriceAmount();
  PlayerWallet& wallet = PlayerWallet::Instance();
  // Nothing has changed yet at this point: with 30 coins and a price of 50 the click has no
  // effect.
  if (!wallet.HasCurrency(currency, price)) return;
  // Kept to tell a failed payment from a failed listener. With 100 before and a price of 30, a
  // balance of 70 after an exception means the price was paid and the purchase goes on; 100 means
  // it was not, and the exception leaves at once.
  const int32_t before = wallet.GetCurrencyCurrentValue(currency);
  std::exception_ptr listenerError;
  try {
    wallet.DecreaseCurrency(currency, price);
  } catch (...) {
    // The wallet stores the new amount before it tells its listeners: when one of them
    // failed, the price is paid all the same and the player must get the item.
    if (wallet.GetCurrencyCurrentValue(currency) != before - price) throw;
    listenerError = std::current_exception();
  }
  Inventory::Instance().GetItem(itemName).UnlockToUse();
  OnBuyItem(itemName);
  // The payment already made the wallet's listeners refresh, but the item was not unlocked then
  // and still looked for sale. This second refresh shows it as owned.
  UpdateItemsStatuses();
  // Passed on last, so the caller learns of the failure after the item has been delivered.
  if (listenerError) std::rethrow_exception(listenerError);
}

void UniversalShopTab::TryBuyForVideo(const std::string& itemName) {
  if (!Ads::AdsManager::Exists()) {
    platform::log::Warning("{}: no ads manager runs, so no video can be shown for '{}'", Describe(*this), itemName);
    return;
  }
  Ads::AdsManager& ads = Ads::AdsManager::Instance();
  // One handler for the pending video, paying for the item asked for last.
  _videoItemName = itemName;
  const auto paid = Delegate<>::Bind<&UniversalShopTab::OnItemVideoRewarded>(this);
  // Removing before adding keeps a single handler: three presses before the reward still lower the
  // price by one step, not three.
  ads.onRewardedAdRewarded.Remove(paid);
  ads.onRewardedAdRewarded.Add(paid);
  ads.ShowRewardedAd("UnlockItem" + itemName);
}

void UniversalShopTab::OnItemVideoRewarded() {
  const std::string name = std::move(_videoItemName);
  // A moved-from string may hold anything, so it is cleared explicitly. That happens before the
  // payment, so one request is paid once.
  _videoItemName.clear();
  // The handler is not taken off after a payout, so rewards for other videos arrive here too; an
  // empty name means this tab asked for none.
  if (name.empty()) return;
  TryBuyItem(name);
  // Paying by video does not touch the wallet, so no wallet event would refresh the tab.
  UpdateItemsStatuses();
}

void UniversalShopTab::TryBuyItem(const std::string& itemName) {
  ShopItem& item = Shop::Instance().GetItem(itemName);
  // The price goes down to 0 and stays there.
  if (const int32_t price = item.PriceAmount(); price > 0) item.SetPriceAmount(price - 1);
  // A price of 3 goes to 2 and 1, returning here both times; the third video makes it 0 and the
  // item is unlocked. An item already at 0 is unlocked by its first video.
  if (item.PriceAmount() > 0) return;
  Inventory::Instance().GetItem(itemName).UnlockToUse();
  OnBuyItem(itemName);
}

// ---- the game's tab --------------------------------------------------------------------

void ExampleShopTab::VisitFields(platform::FieldVisitor& v) {
  UniversalShopTab::VisitFields(v);
  v.Field("_itemView", _itemView);
  v.Field("_itemNameText", _itemNameText);
  v.Field("_allOwnedNotice", _allOwnedNotice);
}

void ExampleShopTab::OnItemSelected(const std::string& itemName) {
  if (platform::ui::Image* view = _itemView.Get()) {
    // The picture may be hidden in the scene until an item is chosen.
    view->GetSceneObject().SetActive(true);
    view->sprite = Inventory::Instance().GetItem(itemName).Icon().path;
  }
  if (platform::ui::Text* label = _itemNameText.Get()) label->text = DisplayName(itemName);
  platform::log::Info("OnItemSelected " + itemName);
}

void ExampleShopTab::OnEquipItem(const std::string& itemName) {
  Inventory::Instance().GetItem(itemName).SetAsEquipped();
  // The player wears it at once: the match of this level is played with it.
  for (ItemSystems::EquippedItemLooks* looks : GetRuntime()->FindAllActive<ItemSystems::EquippedItemLooks>())
    looks->ApplyEquippedLooks();
  platform::log::Info("OnEquipItem " + itemName);
}

// Nothing is left to deliver: both ways of paying unlock the item before they call this hook.
void ExampleShopTab::OnBuyItem(const std::string& itemName) { platform::log::Info("OnBuyItem " + itemName); }

void ExampleShopTab::UpdateItemsStatuses() {
  // Runs first because the replayed choice may equip an item and change the controls; the notice
  // is then set from the state that results.
  UniversalShopTab::UpdateItemsStatuses();
  const ShopItemsGroup* group = _shopItemsGroup.Get();
  // Without the emptiness check a group with no items would show the notice, as `IsEveryItemOwned`
  // is true for it.
  ShowObject(_allOwnedNotice, group && !group->Items.empty() && IsEveryItemOwned());
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
