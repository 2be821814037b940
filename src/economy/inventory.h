#pragma once
/// The inventory: every item the player can own, in named groups, with two flags per item
/// in the stored settings: whether the player may use it (item name + "IsUnlockedToUse")
/// and whether it is the equipped one of its group (item name + "IsEquipped"). Equipping an
/// item clears the flag of every other item of its group, so at most one per group is
/// equipped. The items are data assets (docs/economy.md); `Inventory` is the scene-wide
/// service that reaches them by name. Nothing is cached but the map of names: every flag is
/// read from the stored settings when asked for. Main thread only.

#include "core/prefs_property.h"
#include "core/singleton.h"
#include "economy/item_lookup.h"
#include "platform/events/event.h"
#include "platform/serialization/data_asset.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Templates::ItemSystems::InventorySystem {

/// One item, in a file of its own: its name is its identity in the inventory, the shop and
/// the gifts, and the start of all its stored keys.
struct InventoryItemData : platform::DataAsset {
  std::string Name;
  /// The item's picture in the shop and gift screens: a PNG under the content root.
  platform::AssetPath Icon;
  /// The player owns the item from the start.
  bool UnlockedToUseByDefault = false;

  void VisitFields(platform::FieldVisitor& v) override;
};

struct InventoryItemsGroup : platform::DataAsset {
  std::string Name;
  std::vector<platform::AssetRef<InventoryItemData>> Items;

  void VisitFields(platform::FieldVisitor& v) override;
};

/// An item and the group it was listed under.
class EquippedItemData {
 public:
  EquippedItemData(std::string groupName, std::string name) : GroupName(std::move(groupName)), Name(std::move(name)) {}
  std::string GroupName;
  std::string Name;
};

/// The run-time face of one item, made by the inventory.
class InventoryItem {
 public:
  using EquipCallback = platform::Delegate<const EquippedItemData&>;

  /// Records the data, the keys and the callback; reads and writes nothing.
  InventoryItem(std::string groupName, std::shared_ptr<const InventoryItemData> itemData, EquipCallback onEquipped);

  const std::string& Name() const { return _itemData->Name; }
  const platform::AssetPath& Icon() const { return _itemData->Icon; }
  bool IsUnlockedToUseByDefault() const { return _itemData->UnlockedToUseByDefault; }
  /// Unlocked by default, or else the stored flag.
  bool IsUnlockedToUse() const;
  bool IsEquipped() const;
  const EquippedItemData& GetEquippedItemData() const { return _equippedItemData; }

  /// Stores true under the unlocked key (also for an item unlocked by default).
  void UnlockToUse();
  /// Stores true under the equipped key, then clears the flag of every other item of the
  /// group. Does not check that the item is unlocked: the caller does.
  void SetAsEquipped();
  /// Stores false under the equipped key.
  void ResetEquipStatus();

 private:
  std::shared_ptr<const InventoryItemData> _itemData;
  PrefsProperty<bool> _isUnlockedToUse;
  PrefsProperty<bool> _equipStatus;
  EquippedItemData _equippedItemData;
  EquipCallback _onEquipped;
};

class Inventory : public Singleton<Inventory> {
 public:
  Inventory() = default;
  /// A copy keeps the editor-set groups and builds its own map.
  Inventory(const Inventory& other) : Singleton(other), _itemsGroups(other._itemsGroups) {}

  /// Editor-set: every group of items.
  std::vector<platform::AssetRef<InventoryItemsGroup>> _itemsGroups;

  /// The item of that name. Throws `ItemNotFoundError` when no group lists it, and
  /// `ItemDataError` when the groups break a rule (the map is then not kept).
  InventoryItem& GetItem(std::string_view itemName);
  /// Whether every item of the group is unlocked to use (true for an empty group).
  /// Throws `NoMatchingElementError` when there is no such group.
  bool IsAllItemsUnlockedToUse(std::string_view groupName);
  /// The group of that name (the first one). Throws `NoMatchingElementError`.
  const InventoryItemsGroup& GetItemsGroup(std::string_view groupName) const;

  void VisitFields(platform::FieldVisitor& v) override;

 private:
  TextMap<InventoryItem>& ItemsDictionary();
  void InitializeItemsDictionary();
  void ResetGroupsEquipStatus(const EquippedItemData& equippedItemData);

  std::optional<TextMap<InventoryItem>> _itemsDictionary;
};

}  // namespace Templates::ItemSystems::InventorySystem
