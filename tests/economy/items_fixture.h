/*
 * Builds economy data in memory and loads it into a scene, so that tests can state exactly which
 * items, prices and gifts exist. Item() and Gift() add to one shared setup, and LoadServices()
 * then fills the scene's services from it. Items come before the gifts that refer to them, and
 * both come before the load. Progress and flags live apart from this data, in the runtime's
 * settings, where tests seed or read them by key.
 */
#pragma once
// Item data made in code, and a scene whose services (wallet, inventory, shop, gifts queue)
// are filled from it.

#include "economy/economy_setup.h"
#include "platform/scene/scene.h"

#include "support/runtime_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace items_test {

using Templates::CurrencyType;
using Templates::ItemSystems::EconomySetup;
using Templates::ItemSystems::GiftSystem::GiftItem;
using Templates::ItemSystems::GiftSystem::GiftItemData;
using Templates::ItemSystems::GiftSystem::GiftsQueue;
using Templates::ItemSystems::GiftSystem::UnlockType;
using Templates::ItemSystems::InventorySystem::Inventory;
using Templates::ItemSystems::InventorySystem::InventoryItemData;
using Templates::ItemSystems::InventorySystem::InventoryItemsGroup;
using Templates::ItemSystems::ShopSystem::CurrencySprite;
using Templates::ItemSystems::ShopSystem::Shop;
using Templates::ItemSystems::ShopSystem::ShopItemData;
using Templates::ItemSystems::ShopSystem::ShopItemsGroup;

// Wraps the pointer without copying the object, so a test that keeps the shared pointer can still
// edit the data the setup refers to.
template <class T>
platform::AssetRef<T> Ref(std::shared_ptr<T> p) {
  return platform::AssetRef<T>(std::move(p));
}

class ItemsTest : public testing_support::RuntimeTest {
 protected:
  /// An item in the inventory group `group` (made on first use), sold in the shop group of
  /// the same name for `price` of `currency`.
  std::shared_ptr<InventoryItemData> Item(const std::string& group, const std::string& name,
                                          CurrencyType currency = CurrencyType::Coin, int32_t price = 10,
                                          bool ownedByDefault = false, bool onSaleByDefault = true) {
    auto data = std::make_shared<InventoryItemData>();
    data->Name = name;
    data->Icon.path = "images/items/" + name + ".png";
    data->UnlockedToUseByDefault = ownedByDefault;
    InventoryGroup(group)->Items.push_back(Ref(data));
    auto sold = std::make_shared<ShopItemData>();
    sold->InventoryData = Ref(data);
    sold->currencyType = currency;
    sold->PriceAmount = price;
    sold->UnlockedToShopByDefault = onSaleByDefault;
    ShopGroup(group)->Items.push_back(Ref(sold));
    // Kept by name for later lookups. Using a name twice replaces the entry here, but the earlier
    // item stays in its group.
    items_[name] = data;
    sold_[name] = sold;
    return data;
  }

  // Appends to the queue, so the order of calls is the order in which gifts come up. The item must
  // already be in items_, otherwise at() throws. No values are checked here, which lets tests pass
  // bad steps and kinds.
  std::shared_ptr<GiftItemData> Gift(const std::string& item, UnlockType kind, int32_t step, bool boost = false,
                                     int32_t boostValue = 0) {
    auto gift = std::make_shared<GiftItemData>();
    gift->InventoryData = Ref(items_.at(item));
    gift->UnlockType = kind;
    gift->IncreaseValue = step;
    gift->CanBeBoosted = boost;
    gift->BoostValue = boostValue;
    setup_->giftsQueue.push_back(Ref(gift));
    return gift;
  }

  // Returns the group of that name or adds an empty one, so repeated calls share one group and
  // what is pushed into the result lands in the setup.
  std::shared_ptr<InventoryItemsGroup> InventoryGroup(const std::string& name) {
    for (auto& g : setup_->inventoryGroups)
      if (g->Name == name) return g.Shared();
    auto g = std::make_shared<InventoryItemsGroup>();
    g->Name = name;
    setup_->inventoryGroups.push_back(Ref(g));
    return g;
  }
  std::shared_ptr<ShopItemsGroup> ShopGroup(const std::string& name) {
    for (auto& g : setup_->shopGroups)
      if (g->Name == name) return g.Shared();
    auto g = std::make_shared<ShopItemsGroup>();
    g->Name = name;
    setup_->shopGroups.push_back(Ref(g));
    return g;
  }

  /// Loads a scene whose services hold everything made so far.
  void LoadServices(const std::string& scene = "Level") {
    Load(scene, [this](platform::Scene& s) {
      Templates::ItemSystems::AddEconomyServices(s.CreateObject("Services"), *setup_);
    });
  }

  bool Stored(const std::string& key) { return runtime_.GetSettings().HasKey(key); }
  // The fallback of -999 tells a missing key from a stored 0, so comparing with 0 also proves that
  // the value was written.
  int32_t StoredInt(const std::string& key) { return runtime_.GetSettings().GetInt(key, -999); }

  // Tests may replace this to start from empty data; items_ and sold_ are not cleared with it.
  std::shared_ptr<EconomySetup> setup_ = std::make_shared<EconomySetup>();
  std::map<std::string, std::shared_ptr<InventoryItemData>> items_;
  std::map<std::string, std::shared_ptr<ShopItemData>> sold_;
};

}  // namespace items_test
