// The inventory and the shop catalogue: flags per item in the stored settings, one equipped
// item per group, items on sale by default or unlocked later, prices in coins, gems and
// videos, and the errors for names and groups the data does not have.

#include "items_fixture.h"

#include <gmock/gmock.h>

namespace items_test {
namespace {

using Templates::ItemSystems::ItemDataError;
using Templates::ItemSystems::ItemNotFoundError;
using Templates::ItemSystems::NoMatchingElementError;

class InventoryItems : public ItemsTest {};

// Equipping a2 and then a3 must leave a3 alone in group A, while b1, equipped first, shows that
// the clearing stops at the group's edge.
TEST_F(InventoryItems, EquippingAnItemClearsTheOthersOfItsGroupOnly) {
  for (const char* n : {"a1", "a2", "a3"}) Item("A", n);
  for (const char* n : {"b1", "b2"}) Item("B", n);
  LoadServices();
  Inventory& inv = Inventory::Instance();
  inv.GetItem("b1").SetAsEquipped();
  inv.GetItem("a2").SetAsEquipped();
  inv.GetItem("a3").SetAsEquipped();
  std::vector<std::string> equipped;
  for (const char* n : {"a1", "a2", "a3", "b1", "b2"})
    if (inv.GetItem(n).IsEquipped()) equipped.push_back(n);
  EXPECT_THAT(equipped, testing::ElementsAre("a3", "b1")) << "one per group; the other group untouched";
  EXPECT_EQ(StoredInt("a3IsEquipped"), 1);
  EXPECT_EQ(StoredInt("a2IsEquipped"), 0);
  // StoredInt() returns -999 for a missing key, so 0 proves that a false was really written for
  // a1, which was never equipped.
  EXPECT_EQ(StoredInt("a1IsEquipped"), 0) << "every other item of the group is written false";
  EXPECT_EQ(StoredInt("b1IsEquipped"), 1) << "equipping in group A leaves group B alone";

  inv.GetItem("a3").SetAsEquipped();
  EXPECT_TRUE(inv.GetItem("a3").IsEquipped()) << "equipping the equipped item again keeps it";
  // Resetting leaves the group with no equipped item at all; no other item takes its place.
  inv.GetItem("a3").ResetEquipStatus();
  for (const char* n : {"a1", "a2", "a3"}) EXPECT_FALSE(inv.GetItem(n).IsEquipped()) << n;
}

// The choice lives in the stored settings and not in the scene's services, so the inventory of the
// second scene reads it back. The items are fetched again after the load instead of being kept
// across it.
TEST_F(InventoryItems, TheEquippedItemSurvivesANewScene) {
  Item("A", "a1");
  Item("A", "a2");
  LoadServices("First");
  Inventory::Instance().GetItem("a2").SetAsEquipped();
  LoadServices("Second");
  EXPECT_TRUE(Inventory::Instance().GetItem("a2").IsEquipped());
  EXPECT_FALSE(Inventory::Instance().GetItem("a1").IsEquipped());
}

// SetAsEquipped() does not look at the unlock flag, so code that offers equipping has to ask
// IsUnlockedToUse() itself.
TEST_F(InventoryItems, ALockedItemCanBeEquippedTheCallerDecides) {
  Item("A", "locked");
  LoadServices();
  auto& item = Inventory::Instance().GetItem("locked");
  EXPECT_FALSE(item.IsUnlockedToUse());
  item.SetAsEquipped();
  EXPECT_TRUE(item.IsEquipped());
}

// Ownership by default is answered from the item data, and asking writes nothing. The check for
// empty settings must therefore come after the reads and before the first UnlockToUse(). That call
// stores the flag even for an item the data already unlocks.
TEST_F(InventoryItems, ItemsOwnedByDefaultAreUnlockedWithoutAStoredFlag) {
  Item("A", "free", CurrencyType::Coin, 0, /*ownedByDefault=*/true);
  Item("B", "bought");
  LoadServices();
  Inventory& inv = Inventory::Instance();
  EXPECT_TRUE(inv.GetItem("free").IsUnlockedToUse());
  EXPECT_TRUE(inv.IsAllItemsUnlockedToUse("A"));
  EXPECT_FALSE(inv.IsAllItemsUnlockedToUse("B"));
  EXPECT_TRUE(runtime_.GetSettings().Entries().empty()) << "a fresh install stores nothing";
  inv.GetItem("free").UnlockToUse();
  EXPECT_EQ(StoredInt("freeIsUnlockedToUse"), 1) << "stored all the same";
  inv.GetItem("bought").UnlockToUse();
  EXPECT_TRUE(inv.IsAllItemsUnlockedToUse("B"));
}

// The group is made directly, since Item() would put something in it. With no locked item to find,
// the answer is true, whereas a group that does not exist is an error.
TEST_F(InventoryItems, AnEmptyGroupIsAllUnlocked) {
  InventoryGroup("Empty");
  LoadServices();
  EXPECT_TRUE(Inventory::Instance().IsAllItemsUnlockedToUse("Empty"));
}

TEST_F(InventoryItems, UnknownNamesAndBrokenGroupsAreErrors) {
  Item("A", "a1");
  LoadServices();
  EXPECT_THROW(Inventory::Instance().GetItem("zz"), ItemNotFoundError);
  EXPECT_THROW(Inventory::Instance().IsAllItemsUnlockedToUse("Z"), NoMatchingElementError);
  // Puts the same item into a second group. Names must be unique across the whole inventory, not
  // just inside one group, because GetItem() looks items up by name alone.
  InventoryGroup("B")->Items.push_back(Ref(items_.at("a1")));
  LoadServices("Again");
  EXPECT_THROW(Inventory::Instance().GetItem("a1"), ItemDataError) << "one name in two groups";
  // The second call must fail like the first. If a failed build left its entries behind, a1 from
  // group A would now be found and the broken data would go unnoticed.
  EXPECT_THROW(Inventory::Instance().GetItem("a1"), ItemDataError) << "no half map was kept";
}

// ---- the shop --------------------------------------------------------------------------

class ShopItems : public ItemsTest {};

// Either default is enough to put an item on sale, so "owned" is available although its shop data
// says no. "locked" has neither and alone makes the whole group count as not fully unlocked.
TEST_F(ShopItems, AnItemOwnedByDefaultIsOnSaleWhateverTheShopDataSays) {
  Item("A", "owned", CurrencyType::Coin, 0, /*ownedByDefault=*/true, /*onSaleByDefault=*/false);
  Item("A", "locked", CurrencyType::Coin, 10, false, /*onSaleByDefault=*/false);
  Item("A", "offered", CurrencyType::Coin, 10, false, /*onSaleByDefault=*/true);
  LoadServices();
  Shop& shop = Shop::Instance();
  EXPECT_TRUE(shop.GetItem("owned").IsUnlockedToShop());
  EXPECT_TRUE(shop.GetItem("offered").IsUnlockedToShop());
  EXPECT_FALSE(shop.GetItem("locked").IsUnlockedToShop());
  EXPECT_FALSE(shop.IsAllItemsUnlockedToShop("A"));
  EXPECT_FALSE(shop.GetItem("owned").IsFreshInShop()) << "a default item is never new";
}

// On sale and fresh are separate flags: unlocking sets both, and viewing clears only the second. A
// repeated unlock is not ignored, so callers that unlock again bring back the new mark.
TEST_F(ShopItems, UnlockingMakesAnItemNewAndViewingItMakesItOld) {
  Item("A", "gift", CurrencyType::Gem, 5, false, false);
  LoadServices();
  auto& item = Shop::Instance().GetItem("gift");
  item.UnlockToShop();
  EXPECT_TRUE(item.IsUnlockedToShop());
  EXPECT_TRUE(item.IsFreshInShop());
  EXPECT_EQ(StoredInt("giftIsUnlockedToShop"), 1);
  item.MarkAsViewedInShop();
  EXPECT_FALSE(item.IsFreshInShop());
  EXPECT_TRUE(item.IsUnlockedToShop());
  EXPECT_TRUE(Shop::Instance().IsAllItemsUnlockedToShop("A"));
  item.UnlockToShop();
  EXPECT_TRUE(item.IsFreshInShop()) << "unlocking again marks it new again";
}

// Being worth one video takes both the currency and the amount, so one coin does not count. The
// answer follows the current price: "three" turns true once its stored amount is set to 1.
TEST_F(ShopItems, VideoPricesCountDownAndOnlyOneVideoCountsAsOne) {
  Item("A", "three", CurrencyType::Video, 3);
  Item("A", "one", CurrencyType::Video, 1);
  Item("A", "coin", CurrencyType::Coin, 1);
  LoadServices();
  Shop& shop = Shop::Instance();
  EXPECT_EQ(shop.GetItem("three").PriceAmount(), 3);
  EXPECT_FALSE(shop.GetItem("three").IsPriceEqualsOneVideo());
  EXPECT_TRUE(shop.GetItem("one").IsPriceEqualsOneVideo());
  EXPECT_FALSE(shop.GetItem("coin").IsPriceEqualsOneVideo()) << "one coin is not one video";
  shop.GetItem("three").SetPriceAmount(1);
  EXPECT_TRUE(shop.GetItem("three").IsPriceEqualsOneVideo());
  EXPECT_EQ(StoredInt("threePriceAmount"), 1);
}

TEST_F(ShopItems, AnUnstoredPriceFollowsTheDataAStoredOneWins) {
  Item("A", "blade", CurrencyType::Coin, 100);
  Item("A", "skin", CurrencyType::Video, 4);
  LoadServices();
  Shop::Instance().GetItem("skin").SetPriceAmount(3);
  // sold_ shares these objects with the shop groups, so editing them changes the data the loaded
  // shop reads. The price of "blade" was never stored and follows to 80; "skin" has a stored 3,
  // which hides the new 9.
  sold_.at("blade")->PriceAmount = 80;
  sold_.at("skin")->PriceAmount = 9;
  EXPECT_EQ(Shop::Instance().GetItem("blade").PriceAmount(), 80);
  EXPECT_EQ(Shop::Instance().GetItem("skin").PriceAmount(), 3);
}

// Two entries for coins are allowed and the earlier one wins, so the order of the list matters. A
// currency without an entry, here gems, throws instead of returning an empty picture.
TEST_F(ShopItems, CurrencyPicturesAreTakenFromTheFirstMatchingEntry) {
  Item("A", "a");
  setup_->currencySprites = {{CurrencyType::Coin, {"images/currency/coin.png"}},
                             {CurrencyType::Coin, {"images/currency/other.png"}},
                             {CurrencyType::Video, {"images/currency/video.png"}}};
  LoadServices();
  EXPECT_EQ(Shop::Instance().GetCurrencySprite(CurrencyType::Coin).path, "images/currency/coin.png");
  EXPECT_EQ(Shop::Instance().GetCurrencySprite(CurrencyType::Video).path, "images/currency/video.png");
  EXPECT_THROW(Shop::Instance().GetCurrencySprite(CurrencyType::Gem), NoMatchingElementError);
}

// An existing group with no items counts as fully on sale, while an unknown group and an unknown
// item each throw their own error type.
TEST_F(ShopItems, AnEmptyGroupIsAllOnSaleAndUnknownOnesAreErrors) {
  ShopGroup("Empty");
  Item("A", "a");
  LoadServices();
  EXPECT_TRUE(Shop::Instance().IsAllItemsUnlockedToShop("Empty"));
  EXPECT_THROW(Shop::Instance().IsAllItemsUnlockedToShop("Nope"), NoMatchingElementError);
  EXPECT_THROW(Shop::Instance().GetItem("b"), ItemNotFoundError);
}

// Loading accepts the negative price. The first lookup checks every item while building the map,
// so asking for the valid "a" fails because of "b".
TEST_F(ShopItems, BadDataIsRefusedWhenTheMapIsBuiltAndTriedAgainLater) {
  Item("A", "a");
  Item("B", "b", CurrencyType::Gem, -5);
  LoadServices();
  try {
    Shop::Instance().GetItem("a");
    FAIL() << "a negative price";
  } catch (const ItemDataError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("PriceAmount must be 0 or more, found -5"));
  }
  // Repairs the shared data without loading again. The lookup can only succeed if the failed
  // attempt was not remembered as finished.
  sold_.at("b")->PriceAmount = 5;
  EXPECT_EQ(Shop::Instance().GetItem("b").PriceAmount(), 5) << "the next use builds the map again";

  // The same item listed in a second group breaks the rule of one entry per name, as it does in
  // the inventory.
  ShopGroup("C")->Items.push_back(Ref(sold_.at("a")));
  LoadServices("Again");
  EXPECT_THROW(Shop::Instance().GetItem("a"), ItemDataError) << "one name twice";
}

}  // namespace
}  // namespace items_test
