/*
 * Dresses the human player in the looks of the equipped items. Starting the component walks the
 * looks in list order, asks the inventory about each item, and passes the equipped ones on by
 * part. A look that cannot be applied is logged and the walk goes on, while a missing looks asset
 * ends it at once. If two equipped items dress the same part, the later look in the list
 * overwrites the earlier one.
 */
#include "economy/item_looks.h"

#include "gameplay/match/game_manager.h"
#include "gameplay/player/score_visuals.h"
#include "platform/log/log.h"

#include <exception>

namespace Templates::ItemSystems {

SHEARBALL_DATA_ASSET(Templates::ItemSystems::ItemLooks)
SHEARBALL_COMPONENT(Templates::ItemSystems::EquippedItemLooks)

void ItemLook::VisitFields(platform::FieldVisitor& v) {
  v.Field("Item", Item);
  v.Field("Part", Part, platform::Range{LookPart::Blade, LookPart::Body});
  v.Field("Color", Color);
  v.Field("Smoothness", Smoothness, platform::Range{0.0f, 1.0f});
}

void ItemLooks::VisitFields(platform::FieldVisitor& v) { platform::VisitList(v, "Looks", Looks); }

// The first match wins. The pointer leads into `Looks`, so it must not be kept across a change of
// that list.
const ItemLook* ItemLooks::Find(std::string_view itemName) const {
  for (const ItemLook& look : Looks)
    if (look.Item && look.Item->Name == itemName) return &look;
  return nullptr;
}

void EquippedItemLooks::VisitFields(platform::FieldVisitor& v) {
  v.Field("_looks", _looks);
  v.Field("_player", _player);
  v.Field("_blade", _blade);
}

namespace {
std::string NameOf(const ItemLooks& looks) {
  return looks.ContentPath().empty() ? std::string("the looks asset") : looks.ContentPath();
}
}  // namespace

std::string EquippedItemLooks::Describe() const {
  return Type().name + " on '" + GetSceneObject().GetName().Str() + "'";
}

void EquippedItemLooks::OnStart() { ApplyEquippedLooks(); }

void EquippedItemLooks::ApplyEquippedLooks() {
  const ItemLooks* looks = _looks.Get();
  if (!looks) {
    platform::log::Error("{}: the field '_looks' names no looks asset; the player keeps the scene's look", Describe());
    return;
  }
  InventorySystem::Inventory& inventory = InventorySystem::Inventory::Instance();
  for (size_t i = 0; i < looks->Looks.size(); ++i) {
    const ItemLook& look = looks->Looks[i];
    if (!look.Item) {
      platform::log::Error("{}: look {} names no item; skipped", NameOf(*looks), i);
      continue;
    }
    // `GetItem` throws for an unknown name and also when the groups break a rule. Catching inside
    // the loop costs only this look; with broken groups the map is never kept, so each look that
    // names an item logs the error again.
    try {
      if (!inventory.GetItem(look.Item->Name).IsEquipped()) continue;
    } catch (const std::exception& e) {
      platform::log::Error("{}: the look of '{}' is skipped: {}", NameOf(*looks), look.Item->Name, e.what());
      continue;
    }
    // A part outside the enumeration matches no case and changes nothing.
    switch (look.Part) {
      case LookPart::Blade:
        ApplyBlade(look);
        break;
      case LookPart::Body:
        ApplyBody(look);
        break;
    }
  }
}

void EquippedItemLooks::ApplyBlade(const ItemLook& look) {
  platform::MeshRenderer* blade = _blade.Get();
  if (!blade) {
    platform::log::Error("{}: the field '_blade' names no renderer; the blade of '{}' is not shown", Describe(),
                         look.Item->Name);
    return;
  }
  // This is a copy of the list, so the edits show only once it is handed back with `SetMaterials`.
  // Every material of the blade gets the same colour and smoothness; their other fields stay as
  // they were.
  std::vector<platform::Material> materials = blade->Materials();
  for (platform::Material& m : materials) {
    m.color = look.Color;
    m.smoothness = look.Smoothness;
  }
  blade->SetMaterials(std::move(materials));
}

void EquippedItemLooks::ApplyBody(const ItemLook& look) {
  EntitySystem::Entity* player = _player.Get();
  if (!player) {
    platform::log::Error("{}: the field '_player' names no entity; the colour of '{}' is not shown", Describe(),
                         look.Item->Name);
    return;
  }
  // The roster colours its players before their first frame too: its entry carries the
  // colour, whichever of the two starts first.
  if (GameCore::GameManager::Exists())
    for (GameCore::PlayerData& data : GameCore::GameManager::Instance()._playersDatas)
      if (data._playerEntity.Get() == player) data._color = look.Color;
  // The roster entry, if there is one, already has the colour here, so a player without a
  // `PlayerVisual` misses only the direct painting below.
  auto* visual = player->GetSceneObject().GetComponent<GameCore::Player::PlayerVisual>();
  if (!visual) {
    platform::log::Error("{}: the player '{}' has no PlayerVisual; the colour of '{}' is not shown", Describe(),
                         player->GetSceneObject().GetName().View(), look.Item->Name);
    return;
  }
  visual->SetRenderers(look.Color);
  for (const auto& ref : visual->renderers) {
    platform::MeshRenderer* r = ref.Get();
    if (!r) continue;
    // `SetRenderers` is given the colour alone, so smoothness is a second pass. The materials are
    // read after that call, which keeps what it left in them.
    std::vector<platform::Material> materials = r->Materials();
    for (platform::Material& m : materials) m.smoothness = look.Smoothness;
    r->SetMaterials(std::move(materials));
  }
}

}  // namespace Templates::ItemSystems
