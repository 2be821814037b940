// Equipped items in the match: the human's blade and body take the look of the equipped
// item of each group, from data; the roster's own colouring cannot undo it; bad data is
// logged and skipped. And the shipped looks cover every item of the shipped economy.

#include "core/observer.h"
#include "economy/item_looks.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/player/score_visuals.h"
#include "platform/serialization/content_library.h"

#include "items_fixture.h"

#include <gmock/gmock.h>

#include <set>

namespace items_test {
namespace {

using Templates::EntitySystem::Entity;
using Templates::ItemSystems::EquippedItemLooks;
using Templates::ItemSystems::ItemLook;
using Templates::ItemSystems::ItemLooks;
using Templates::ItemSystems::LookPart;

// The roster's colour for the human is also the colour of the Sky look, so a body in this blue
// means that nothing has recoloured it.
const platform::Color kRosterBlue = platform::Color::FromBytes(64, 160, 255);
const platform::Color kRuby = platform::Color::FromBytes(224, 32, 63);
const platform::Color kMint = platform::Color::FromBytes(62, 214, 154);

class Looks : public ItemsTest {
 protected:
  // Two groups with two items each, one of them owned by default, and a look for every item. The
  // items must be made before the looks, since Look() finds them in items_.
  Looks() {
    Item("Blades", "Steel", CurrencyType::Coin, 0, /*ownedByDefault=*/true);
    Item("Blades", "Ruby", CurrencyType::Gem, 20);
    Item("Colors", "Sky", CurrencyType::Coin, 0, true);
    Item("Colors", "Mint", CurrencyType::Coin, 300);
    looks_->Looks = {Look("Steel", LookPart::Blade, platform::Color::White(), 0.7f),
                     Look("Ruby", LookPart::Blade, kRuby, 0.8f), Look("Sky", LookPart::Body, kRosterBlue, 0.3f),
                     Look("Mint", LookPart::Body, kMint, 0.4f)};
  }

  // Builds a look that refers to the very item object the inventory holds. An item name not made
  // yet makes at() throw std::out_of_range.
  ItemLook Look(const std::string& item, LookPart part, platform::Color color, float smoothness) {
    ItemLook look;
    look.Item = Ref(items_.at(item));
    look.Part = part;
    look.Color = color;
    look.Smoothness = smoothness;
    return look;
  }

  /// A level with the services, the roster (its human in blue) and the human with a body
  /// and a blade. `looksFirst`: the looks start before the roster does.
  void LoadLevel(bool looksFirst = true) {
    Load("Level", [this, looksFirst](platform::Scene& s) {
      platform::SceneObject& services = s.CreateObject("Services");
      Templates::ItemSystems::AddEconomyServices(services, *setup_);
      platform::SceneObject& human = s.CreateObject("You");
      platform::SceneObject& model = s.CreateObject("Model", &human.GetTransform());
      body_ = &model.AddComponent<platform::MeshRenderer>();
      blade_ = &s.CreateObject("Blade", &model.GetTransform()).AddComponent<platform::MeshRenderer>();
      // The body is listed among the player's own renderers but the blade is not, so the blade is
      // reached only through the looks component.
      human.AddComponent<GameCore::Player::PlayerVisual>().renderers = {platform::Ref<platform::MeshRenderer>(body_)};
      Entity& entity = human.AddComponent<Entity>();
      // Kept as a lambda so that the same component can be added before or after the roster, which
      // is how looksFirst changes the start order.
      auto addLooks = [&] {
        auto& looks = human.AddComponent<EquippedItemLooks>();
        looks._looks = Ref(looks_);
        looks._player = &entity;
        looks._blade = blade_;
      };
      if (looksFirst) addLooks();
      services.AddComponent<Templates::Observer>();  // the roster needs its event hub
      auto& roster = services.AddComponent<GameCore::GameManager>();
      GameCore::PlayerData data;
      data._playerEntity = &entity;
      data._color = kRosterBlue;
      data._isMainPlayer = true;
      data._name = "You";
      roster._playersDatas.push_back(data);
      if (!looksFirst) addLooks();
    });
    Frame();
  }

  // Writes the stored flag directly, so it works before any scene is loaded. Unlike
  // SetAsEquipped() it does not clear the rest of the group, so a test should equip one item per
  // group.
  void Equip(const std::string& item) { runtime_.GetSettings().SetInt(item + "IsEquipped", 1); }

  std::shared_ptr<ItemLooks> looks_ = std::make_shared<ItemLooks>();
  // Plain pointers to components the scene owns. They are null until the first LoadLevel(), and
  // each load sets them anew.
  platform::MeshRenderer* body_ = nullptr;
  platform::MeshRenderer* blade_ = nullptr;
};

// One row of the test below: what is equipped, which component starts first, and the blade and
// body expected after loading.
struct LookCase {
  const char* name;
  std::vector<std::string> equipped;
  bool looksFirst;
  platform::Color blade;
  float bladeSmoothness;
  platform::Color body;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of LookCase; without
// it a failing case would be printed as raw bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class EquippedLooks : public Looks, public testing::WithParamInterface<LookCase> {};

// The flags are stored before the level loads, because looks are taken up when the match starts.
// The body colour is compared in the renderer and in the roster's data, so one cannot change
// without the other.
TEST_P(EquippedLooks, TheHumanWearsTheEquippedItemOfEachGroup) {
  const LookCase& c = GetParam();
  for (const std::string& item : c.equipped) Equip(item);
  LoadLevel(c.looksFirst);
  EXPECT_EQ(blade_->MainMaterial().color, c.blade);
  EXPECT_FLOAT_EQ(blade_->MainMaterial().smoothness, c.bladeSmoothness);
  EXPECT_EQ(body_->MainMaterial().color, c.body);
  EXPECT_EQ(GameCore::GameManager::Instance()._playersDatas[0].Color(), c.body) << "the roster carries it too";
  EXPECT_EQ(log_.CountLevel(platform::log::Level::Error), 0);
}

// Read from a default material, so the expected value of an untouched blade follows the engine's
// default.
const float kDefaultSmoothness = platform::Material{}.smoothness;

// With nothing equipped the blade keeps the default smoothness and not Steel's 0.7, so owning an
// item by default is not the same as wearing it. The two Mint cases differ only in start order and
// must end alike. The name also becomes the test's name, so it has to be unique and without
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Looks, EquippedLooks,
    testing::Values(
        LookCase{"NothingEquippedKeepsTheScenesLook", {}, true, platform::Color::White(), kDefaultSmoothness, kRosterBlue},
        LookCase{"ABladeSkin", {"Ruby"}, true, kRuby, 0.8f, kRosterBlue},
        LookCase{"AColour", {"Mint"}, true, platform::Color::White(), kDefaultSmoothness, kMint},
        LookCase{"AColourWhenTheRosterStartsFirst", {"Mint"}, false, platform::Color::White(), kDefaultSmoothness, kMint},
        LookCase{"OneOfEachGroup", {"Ruby", "Mint"}, false, kRuby, 0.8f, kMint}),
    [](const auto& info) { return std::string(info.param.name); });

// A change in the inventory reaches the blade only with the next load. Equipping Steel clears Ruby
// in the same group, so the third match shows white again.
TEST_F(Looks, EquippingInTheInventoryShowsInTheNextMatch) {
  LoadLevel();
  Inventory::Instance().GetItem("Ruby").SetAsEquipped();
  EXPECT_EQ(blade_->MainMaterial().color, platform::Color::White()) << "the match under way keeps its look";
  LoadLevel();
  EXPECT_EQ(blade_->MainMaterial().color, kRuby);
  Inventory::Instance().GetItem("Steel").SetAsEquipped();
  LoadLevel();
  EXPECT_EQ(blade_->MainMaterial().color, platform::Color::White());
}

TEST_F(Looks, ALookOfAnItemTheInventoryDoesNotKnowIsLoggedAndTheOthersStillApply) {
  auto stray = std::make_shared<InventoryItemData>();
  stray->Name = "Hat";
  ItemLook look;
  look.Item = Ref(stray);
  look.Part = LookPart::Body;
  // Both bad entries go in front of the good ones, so Ruby's look is reached only if the loop
  // carries on past them. The second insert pushes Hat to index 1 and leaves the empty look at
  // index 0, the number the log line must show.
  looks_->Looks.insert(looks_->Looks.begin(), look);
  looks_->Looks.insert(looks_->Looks.begin(), ItemLook{});  // names no item at all
  Equip("Ruby");
  LoadLevel();
  EXPECT_EQ(blade_->MainMaterial().color, kRuby);
  EXPECT_EQ(log_.CountContaining("look 0 names no item; skipped"), 1) << testing::PrintToString(log_.Texts());
  EXPECT_EQ(log_.CountContaining("the look of 'Hat' is skipped"), 1);
}

// Built on the plain runtime fixture, because the data comes from the content directory and not
// from code.
class ShippedLooks : public testing_support::RuntimeTest {};

// The first loop rejects two looks for one item, and the second demands a look for each item. With
// both true, equal counts mean that no look belongs to an item outside the inventory.
TEST_F(ShippedLooks, EveryItemHasOneLookOnThePartItsGroupDresses) {
  auto& library = platform::ContentLibrary::Of(runtime_);
  library.SetRoot(SHEARBALL_CONTENT_DIR);
  const auto setup = library.Asset<EconomySetup>(Templates::ItemSystems::kEconomySetupPath);
  const auto looks = library.Asset<ItemLooks>(Templates::ItemSystems::kItemLooksPath);
  std::set<std::string> named;
  for (const ItemLook& look : looks->Looks) {
    ASSERT_TRUE(look.Item);
    EXPECT_TRUE(named.insert(look.Item->Name).second) << look.Item->Name << " has two looks";
  }
  size_t items = 0;
  for (const auto& group : setup->inventoryGroups) {
    // Every group not called "Blades" is expected to dress the body, so a new group for another
    // part needs a case here.
    const LookPart part = group->Name == "Blades" ? LookPart::Blade : LookPart::Body;
    for (const auto& item : group->Items) {
      ++items;
      const ItemLook* look = looks->Find(item->Name);
      ASSERT_NE(look, nullptr) << item->Name << " has no look";
      EXPECT_EQ(look->Part, part) << item->Name;
      EXPECT_EQ(look->Color.a, 1.0f) << item->Name;
    }
  }
  EXPECT_EQ(named.size(), items) << "no look of an item that is not sold";
}

}  // namespace
}  // namespace items_test
