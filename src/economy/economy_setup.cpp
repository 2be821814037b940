/*
 * Reads the economy asset, hands its lists to the services of a scene and checks those lists
 * against each other. `VisitFields` names the stored fields, `AddEconomyServices` copies them into
 * new components, and `CheckEconomySetup` works separately, collecting problems instead of
 * stopping at the first. Its passes run in a needed order, inventory, shop, then gifts, because
 * the later ones look names up in what the earlier ones gathered.
 */
#include "economy/economy_setup.h"

#include "economy/player_wallet.h"

#include <fmt/format.h>

#include <map>
#include <set>

namespace Templates::ItemSystems {

SHEARBALL_DATA_ASSET(Templates::ItemSystems::EconomySetup)

void EconomySetup::VisitFields(platform::FieldVisitor& v) {
  v.Field("defaultCoins", defaultCoins);
  platform::VisitList(v, "inventoryGroups", inventoryGroups);
  platform::VisitList(v, "shopGroups", shopGroups);
  platform::VisitList(v, "currencySprites", currencySprites);
  platform::VisitList(v, "giftsQueue", giftsQueue);
}

// Each field is assigned after `AddComponent` has returned, so a component does not have its setup
// values yet while it is being added.
void AddEconomyServices(platform::SceneObject& holder, const EconomySetup& setup) {
  holder.AddComponent<PlayerWallet>().defaultCoins = setup.defaultCoins;
  holder.AddComponent<InventorySystem::Inventory>()._itemsGroups = setup.inventoryGroups;
  auto& shop = holder.AddComponent<ShopSystem::Shop>();
  shop._itemsGroups = setup.shopGroups;
  shop._currencySprites = setup.currencySprites;
  holder.AddComponent<GiftSystem::GiftsQueue>()._receivingQueue = setup.giftsQueue;
}

std::vector<std::string> CheckEconomySetup(const EconomySetup& setup) {
  std::vector<std::string> problems;
  const std::string& file = setup.ContentPath();
  std::map<std::string, std::string> owned;  // item name -> its inventory group
  for (const auto& group : setup.inventoryGroups) {
    if (!group) {
      problems.push_back(file + ": an inventory group is missing");
      continue;
    }
    for (const auto& item : group->Items) {
      if (!item) continue;
      // `emplace` keeps the first entry, so a repeated name is reported with the file of the later
      // group, or of the same group if both entries are in it.
      if (!owned.emplace(item->Name, group->Name).second)
        problems.push_back(fmt::format("{}: the item '{}' is listed twice in the inventory", group->ContentPath(), item->Name));
    }
  }
  std::set<std::string> sold;
  std::set<CurrencyType> priced;
  for (const auto& group : setup.shopGroups) {
    if (!group) {
      problems.push_back(file + ": a shop group is missing");
      continue;
    }
    for (const auto& item : group->Items) {
      // Entries without an item or without inventory data have no name to compare and are passed
      // over without a problem line.
      if (!item || !item->InventoryData) continue;
      const std::string& name = item->InventoryData->Name;
      if (!sold.insert(name).second)
        problems.push_back(fmt::format("{}: the item '{}' is sold twice", item->ContentPath(), name));
      if (!owned.count(name))
        problems.push_back(fmt::format("{}: the item '{}' is sold but is in no inventory group", item->ContentPath(), name));
      priced.insert(item->currencyType);
    }
  }
  // `priced` holds each currency once, so ten items priced in Gem without a picture give one line,
  // not ten. A currency that no item is priced in needs no picture.
  for (CurrencyType c : priced) {
    bool found = false;
    for (const auto& s : setup.currencySprites) found = found || s.Currency == c;
    if (!found) problems.push_back(fmt::format("{}: no currency picture for prices in {}", file, ToString(c)));
  }
  std::set<std::string> gifted;
  for (const auto& gift : setup.giftsQueue) {
    // Unlike an empty entry inside a group, a gap in the gifts queue is itself a problem.
    if (!gift || !gift->InventoryData) {
      problems.push_back(file + ": a gift, or the item of a gift, is missing");
      continue;
    }
    const std::string& name = gift->InventoryData->Name;
    if (!gifted.insert(name).second)
      problems.push_back(fmt::format("{}: the item '{}' is given by two gifts", gift->ContentPath(), name));
    // The ownership and sale tests are independent: a gift whose item is in neither an inventory
    // group nor the shop gives two lines.
    if (!owned.count(name)) problems.push_back(fmt::format("{}: the gift's item '{}' is in no inventory group", gift->ContentPath(), name));
    if (!sold.count(name)) problems.push_back(fmt::format("{}: the gift's item '{}' is not sold in the shop", gift->ContentPath(), name));
  }
  return problems;
}

}  // namespace Templates::ItemSystems
