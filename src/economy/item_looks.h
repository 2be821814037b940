#pragma once
/// What an equipped item looks like in the match. `ItemLooks` is a data asset
/// (data/economy/item_looks.json, written by scripts/make-items.sh from the item table):
/// per item, the part of the human player it dresses and that part's colour and
/// smoothness. `EquippedItemLooks`, on a level scene, puts on the human player, before the
/// match's first frame, the look of the equipped item of every inventory group that has
/// one: a blade item on the blade's material, a body item on the body's colour (through the
/// roster, so the roster's own colouring shows it too). A group with no equipped item
/// leaves that part as the scene made it.
///
/// Bad data is logged and skipped, never fatal: a look whose item is missing or unknown
/// to the inventory, a part outside the enumeration. Main thread only.

#include "core/entity_system/entity.h"
#include "platform/graphics/renderer.h"
#include "platform/math/math.h"
#include "platform/serialization/data_asset.h"
#include "economy/inventory.h"

#include <vector>

namespace Templates::ItemSystems {

/// The part of the human player an item dresses. Stored as a 32-bit integer.
enum class LookPart : int32_t {
  Blade = 0,  ///< the blade's material
  Body = 1,   ///< the character's body colour
};

/// One item's look.
struct ItemLook {
  platform::AssetRef<InventorySystem::InventoryItemData> Item;
  LookPart Part = LookPart::Blade;
  platform::Color Color = platform::Color::White();
  /// Shininess of the material, 0..1.
  float Smoothness = 0.3f;

  void VisitFields(platform::FieldVisitor& v);
};

struct ItemLooks : platform::DataAsset {
  std::vector<ItemLook> Looks;

  /// The look of the item of that name; null when it has none.
  const ItemLook* Find(std::string_view itemName) const;
  void VisitFields(platform::FieldVisitor& v) override;
};

/// The content path of the game's looks.
inline constexpr const char* kItemLooksPath = "data/economy/item_looks.json";

class EquippedItemLooks : public platform::Component {
 public:
  // Editor-set.
  platform::AssetRef<ItemLooks> _looks;
  /// The human player's entity: its roster entry carries the body colour.
  platform::Ref<EntitySystem::Entity> _player;
  /// The human player's blade.
  platform::Ref<platform::MeshRenderer> _blade;

  /// Puts the equipped items' looks on now (also called before the first frame).
  void ApplyEquippedLooks();

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void ApplyBody(const ItemLook& look);
  void ApplyBlade(const ItemLook& look);
  std::string Describe() const;
};

}  // namespace Templates::ItemSystems
