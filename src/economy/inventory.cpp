/*
 * Turns item names into run-time items and keeps the equipped flags of a group consistent. The
 * first lookup by item name builds the name map from the editor-set groups, and later lookups
 * reuse it. Equipping starts in the item, which stores its own flag and then calls back into the
 * inventory. The inventory finds the group by name and clears the flag of its other items through
 * the same map.
 */
#include "economy/inventory.h"

#include <fmt/format.h>

namespace Templates::ItemSystems::InventorySystem {

SHEARBALL_DATA_ASSET(Templates::ItemSystems::InventorySystem::InventoryItemData)
SHEARBALL_DATA_ASSET(Templates::ItemSystems::InventorySystem::InventoryItemsGroup)
SHEARBALL_COMPONENT(Templates::ItemSystems::InventorySystem::Inventory)

void InventoryItemData::VisitFields(platform::FieldVisitor& v) {
  v.Field("Name", Name);
  v.Field("Icon", Icon);
  v.Field("UnlockedToUseByDefault", UnlockedToUseByDefault);
}

void InventoryItemsGroup::VisitFields(platform::FieldVisitor& v) {
  v.Field("Name", Name);
  platform::VisitList(v, "Items", Items);
}

// `_itemData` is initialized first because the class declares it first, and the initializers after
// it read the name through it; keep that order. An item named "Saw" gets the keys
// "SawIsUnlockedToUse" and "SawIsEquipped", both read as false until something is stored.
InventoryItem::InventoryItem(std::string groupName, std::shared_ptr<const InventoryItemData> itemData,
                             EquipCallback onEquipped)
    : _itemData(std::move(itemData)),
      _isUnlockedToUse(_itemData->Name + "IsUnlockedToUse", false),
      _equipStatus(_itemData->Name + "IsEquipped", false),
      _equippedItemData(std::move(groupName), _itemData->Name),
      _onEquipped(std::move(onEquipped)) {}

bool InventoryItem::IsUnlockedToUse() const { return IsUnlockedToUseByDefault() || _isUnlockedToUse.Value(); }

bool InventoryItem::IsEquipped() const { return _equipStatus.Value(); }

void InventoryItem::UnlockToUse() { _isUnlockedToUse.SetValue(true); }

void InventoryItem::SetAsEquipped() {
  _equipStatus.SetValue(true);
  // Runs after the item's own flag is stored; the callback skips this item by name, so the flag
  // just set survives.
  _onEquipped(_equippedItemData);
}

void InventoryItem::ResetEquipStatus() { _equipStatus.SetValue(false); }

// ---- the inventory ----------------------------------------------------------------------

InventoryItem& Inventory::GetItem(std::string_view itemName) {
  auto& map = ItemsDictionary();
  auto it = map.find(itemName);
  if (it == map.end())
    throw ItemNotFoundError(fmt::format("The inventory on '{}' has no item named '{}'", GetSceneObject().GetName().View(),
                                        itemName));
  // The reference points into the map, which is not changed once built, so it stays good as long
  // as this inventory does.
  return it->second;
}

bool Inventory::IsAllItemsUnlockedToUse(std::string_view groupName) {
  const InventoryItemsGroup& group = GetItemsGroup(groupName);
  for (const auto& data : group.Items)
    if (!GetItem(data->Name).IsUnlockedToUse()) return false;
  return true;
}

// Searches the editor-set list and not the map, so it works before the map exists and has to step
// over empty references itself.
const InventoryItemsGroup& Inventory::GetItemsGroup(std::string_view groupName) const {
  for (const auto& group : _itemsGroups)
    if (group && group->Name == groupName) return *group;
  throw NoMatchingElementError(
      fmt::format("The inventory on '{}' has no item group named '{}'", GetSceneObject().GetName().View(), groupName));
}

TextMap<InventoryItem>& Inventory::ItemsDictionary() {
  if (!_itemsDictionary) InitializeItemsDictionary();
  return *_itemsDictionary;
}

void Inventory::InitializeItemsDictionary() {
  // Built aside and kept only when complete, so a broken group leaves no half map behind.
  TextMap<InventoryItem> map;
  TextMap<std::string> groupFiles;
  const std::string owner = GetSceneObject().GetName().Str();
  for (size_t g = 0; g < _itemsGroups.size(); ++g) {
    const InventoryItemsGroup* group = _itemsGroups[g].Get();
    if (!group) throw ItemDataError(fmt::format("The inventory on '{}': _itemsGroups[{}] names no group", owner, g));
    if (auto [at, added] = groupFiles.emplace(group->Name, group->ContentPath()); !added)
      throw ItemDataError(fmt::format("The inventory on '{}': two item groups are named '{}' ({} and {})", owner,
                                      group->Name, at->second, group->ContentPath()));
    for (size_t i = 0; i < group->Items.size(); ++i) {
      std::shared_ptr<InventoryItemData> data = group->Items[i].Shared();
      if (!data)
        throw ItemDataError(fmt::format("{}: Items[{}] names no item", group->ContentPath(), i));
      // The name starts every stored key, so items without one would all share the same two flags.
      if (data->Name.empty()) throw ItemDataError(fmt::format("{}: the item has no Name", data->ContentPath()));
      // Adds nothing when the name is taken, and `at` then points to the earlier item, whose group
      // the error below reports. One item listed in two groups is therefore refused too. The
      // callback holds `this`, which ties the map to this one inventory.
      auto [at, added] = map.try_emplace(data->Name, group->Name, data,
                                         InventoryItem::EquipCallback::Bind<&Inventory::ResetGroupsEquipStatus>(this));
      if (!added)
        throw ItemDataError(fmt::format("The inventory on '{}': two items are named '{}' (in the groups '{}' and '{}')",
                                        owner, data->Name, at->second.GetEquippedItemData().GroupName, group->Name));
    }
  }
  // After a throw above this line is not reached, so the next lookup builds again and reports the
  // same error while the data is unchanged.
  _itemsDictionary = std::move(map);
}

// With A, B and C in the group and B just equipped, stores false for A and C, whether or not they
// were set.
void Inventory::ResetGroupsEquipStatus(const EquippedItemData& equippedItemData) {
  const InventoryItemsGroup& group = GetItemsGroup(equippedItemData.GroupName);
  for (const auto& data : group.Items)
    if (data->Name != equippedItemData.Name) GetItem(data->Name).ResetEquipStatus();
}

void Inventory::VisitFields(platform::FieldVisitor& v) { platform::VisitList(v, "_itemsGroups", _itemsGroups); }

}  // namespace Templates::ItemSystems::InventorySystem
