// Gifts: progress per won level and per boost, received at 100 and beyond, what receiving
// unlocks, the status a gift screen reads, and the queue that moves on by itself.

#include "items_fixture.h"

#include <gmock/gmock.h>

namespace items_test {
namespace {

using Status = GiftItem::GiftStatus;
using Templates::ItemSystems::ItemDataError;
using Templates::ItemSystems::NoMatchingElementError;

class Gifts : public ItemsTest {
 protected:
  // Asks the queue afresh on each call, so once a gift is received the next call returns the
  // following one. A reference kept from an earlier call still names the old gift. With nothing
  // left to receive the call throws, as the queue test below shows.
  GiftItem& NextGift() { return GiftsQueue::Instance().Next(); }
};

// Steps of 25 make 75 after three calls and 100 after the fourth, so the limit itself already
// counts as received. The item starts neither owned nor on sale, so the shop check at 75 would
// catch an unlock that comes too early.
TEST_F(Gifts, AGiftIsReceivedOnTheStepThatReachesExactlyOneHundred) {
  Item("Blades", "Frost", CurrencyType::Coin, 800, false, false);
  Gift("Frost", UnlockType::UnlockToUse, 25);
  LoadServices();
  GiftItem& gift = NextGift();
  for (int i = 0; i < 3; ++i) gift.IncreaseProgress();
  EXPECT_EQ(gift.ReceiveProgress(), 75);
  EXPECT_FALSE(gift.IsReceived());
  EXPECT_EQ(gift.CurrentStatus(), Status::LockedCanNotBeBoosted);
  EXPECT_FALSE(Shop::Instance().GetItem("Frost").IsUnlockedToShop());
  gift.IncreaseProgress();
  EXPECT_EQ(StoredInt("FrostReceiveProgress"), 100);
  EXPECT_EQ(StoredInt("FrostIsReceived"), 1);
  EXPECT_EQ(gift.CurrentStatus(), Status::UnlockedToUse);
  EXPECT_TRUE(GiftsQueue::Instance().IsAllReceived());
}

// The stored 90 is taken up as the starting point, and one step of 20 gives 110. The sum is
// written as it is, and passing the limit without landing on it still sets the received flag.
TEST_F(Gifts, ProgressBeyondOneHundredIsKept) {
  Item("Blades", "Lava");
  Gift("Lava", UnlockType::UnlockToShop, 20);
  runtime_.GetSettings().SetInt("LavaReceiveProgress", 90);
  LoadServices();
  NextGift().IncreaseProgress();
  EXPECT_EQ(StoredInt("LavaReceiveProgress"), 110) << "not capped";
  EXPECT_EQ(StoredInt("LavaIsReceived"), 1);
}

// Both items start locked everywhere, so every true flag below comes from the gift. A step of 100
// receives a gift in one call, which is why the second NextGift() already returns "shop".
TEST_F(Gifts, ReceivingUnlocksTheItemForSaleAndForUseByKind) {
  Item("A", "use", CurrencyType::Coin, 10, false, false);
  Item("A", "shop", CurrencyType::Gem, 10, false, false);
  Gift("use", UnlockType::UnlockToUse, 100);
  Gift("shop", UnlockType::UnlockToShop, 100);
  LoadServices();
  NextGift().IncreaseProgress();
  EXPECT_TRUE(Shop::Instance().GetItem("use").IsUnlockedToShop());
  EXPECT_TRUE(Shop::Instance().GetItem("use").IsFreshInShop());
  EXPECT_TRUE(Inventory::Instance().GetItem("use").IsUnlockedToUse());
  NextGift().IncreaseProgress();
  EXPECT_TRUE(Shop::Instance().GetItem("shop").IsUnlockedToShop());
  EXPECT_TRUE(Shop::Instance().GetItem("shop").IsFreshInShop());
  EXPECT_FALSE(Inventory::Instance().GetItem("shop").IsUnlockedToUse()) << "on sale, not owned";
}

// Each row builds its own data, seeds the stored progress and asks for the status. Kind, currency
// and price matter once a gift is received: only a shop unlock priced at exactly one video has a
// status of its own. Below 100 the boost flag alone picks between the two locked states.
TEST_F(Gifts, TheStatusTableOfTheGiftScreen) {
  struct Case {
    const char* what;
    UnlockType kind;
    CurrencyType currency;
    int32_t price;
    bool boost;
    int32_t progress;  // stored before the gift gets 0 more
    Status status;
  };
  const Case cases[] = {
      {"received, owned", UnlockType::UnlockToUse, CurrencyType::Video, 1, true, 100, Status::UnlockedToUse},
      {"received, on sale for one video", UnlockType::UnlockToShop, CurrencyType::Video, 1, true, 100,
       Status::UnlockedToShopForOneVideo},
      {"received, on sale for two videos", UnlockType::UnlockToShop, CurrencyType::Video, 2, true, 100,
       Status::UnlockedToShop},
      {"received, on sale for one coin", UnlockType::UnlockToShop, CurrencyType::Coin, 1, false, 130,
       Status::UnlockedToShop},
      {"locked, boostable", UnlockType::UnlockToShop, CurrencyType::Video, 1, true, 99, Status::LockedCanBeBoosted},
      {"locked, not boostable", UnlockType::UnlockToUse, CurrencyType::Coin, 5, false, 0, Status::LockedCanNotBeBoosted},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings outlive a row, so each row needs an unused item name; a repeated one would find
    // the progress and flags of the row before.
    const std::string name = "item" + std::to_string(n++);
    // An empty setup leaves this row's gift alone in the queue, so NextGift() cannot return one
    // from an earlier row.
    setup_ = std::make_shared<EconomySetup>();
    Item("A", name, c.currency, c.price, false, false);
    Gift(name, c.kind, 10, c.boost, 10);
    runtime_.GetSettings().SetInt(name + "ReceiveProgress", c.progress);
    LoadServices(name);
    GiftItem& gift = NextGift();
    // A step of zero leaves the stored value alone but still runs the check against 100. Only the
    // progress was stored, not the received flag, so 100 + 0 becomes received here while 99 + 0
    // stays locked.
    gift.IncreaseProgress(0);
    EXPECT_EQ(gift.CurrentStatus(), c.status);
  }
}

// Receiving copes with a kind outside the two named ones; it is the status lookup that throws. The
// try block is there because the message is checked as well as the exception type.
TEST_F(Gifts, AReceivedGiftOfAnUnknownKindHasNoStatus) {
  Item("A", "odd");
  Gift("odd", static_cast<UnlockType>(7), 100);
  LoadServices();
  GiftItem& gift = NextGift();
  gift.IncreaseProgress();
  EXPECT_TRUE(gift.IsReceived());
  try {
    (void)gift.CurrentStatus();
    FAIL() << "a status for an unknown kind";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Not specified type.");
  }
}

// A plain step uses IncreaseValue and a boost uses BoostValue: 0 + 25 = 25, then 75, then 125. A
// boost can therefore receive the gift by itself, and it is not capped either.
TEST_F(Gifts, ABoostAddsItsOwnValue) {
  Item("A", "g");
  Gift("g", UnlockType::UnlockToShop, 25, /*boost=*/true, 50);
  LoadServices();
  GiftItem& gift = NextGift();
  gift.IncreaseProgress();
  EXPECT_EQ(gift.CurrentStatus(), Status::LockedCanBeBoosted);
  gift.BoostProgress();
  EXPECT_EQ(gift.ReceiveProgress(), 75);
  gift.BoostProgress();
  EXPECT_EQ(gift.ReceiveProgress(), 125);
  EXPECT_TRUE(gift.IsReceived());
}

// The test must hold on to its reference, because the queue no longer hands out a received gift.
// Viewing the item clears its fresh flag, so only a second unlock, at 100 + 100 = 200, can set it
// again.
TEST_F(Gifts, MoreProgressOnAReceivedGiftReceivesItAgain) {
  Item("A", "g", CurrencyType::Coin, 10, false, false);
  Gift("g", UnlockType::UnlockToShop, 100);
  LoadServices();
  GiftItem& gift = NextGift();
  gift.IncreaseProgress();
  Shop::Instance().GetItem("g").MarkAsViewedInShop();
  gift.IncreaseProgress();
  EXPECT_EQ(gift.ReceiveProgress(), 200);
  EXPECT_TRUE(Shop::Instance().GetItem("g").IsFreshInShop()) << "new in the shop again";
}

// The stored flag decides whether a gift is passed over, not its progress: A has the flag and no
// progress, C has progress and no flag. B comes first in queue order and needs two steps of 50. C
// then goes from its stored 60 to 110 in one step.
TEST_F(Gifts, TheQueueMovesOnToTheFirstGiftNotReceived) {
  for (const char* n : {"A", "B", "C"}) Item("G", n);
  for (const char* n : {"A", "B", "C"}) Gift(n, UnlockType::UnlockToShop, 50);
  runtime_.GetSettings().SetInt("AIsReceived", 1);
  runtime_.GetSettings().SetInt("CReceiveProgress", 60);
  LoadServices();
  EXPECT_EQ(NextGift().Name(), "B") << "not C, although C has progress";
  EXPECT_EQ(NextGift().ReceiveProgress(), 0);
  NextGift().IncreaseProgress();
  NextGift().IncreaseProgress();
  EXPECT_EQ(NextGift().Name(), "C");
  EXPECT_EQ(NextGift().ReceiveProgress(), 60) << "starts from its own stored progress";
  NextGift().IncreaseProgress();
  EXPECT_TRUE(GiftsQueue::Instance().IsAllReceived());
  EXPECT_THROW(NextGift(), NoMatchingElementError);
}

TEST_F(Gifts, AnEmptyQueueIsAllReceived) {
  LoadServices();
  EXPECT_TRUE(GiftsQueue::Instance().IsAllReceived());
}

// The item is made by hand because Item() would also put it on sale. Gift() looks in items_ alone,
// so it accepts an item that no group holds. The flag is written before the item is looked up, so
// it stays at 1 after the exception.
TEST_F(Gifts, AGiftWhoseItemTheShopLacksStoresTheFlagThenFails) {
  Item("A", "sold");
  auto lone = std::make_shared<InventoryItemData>();
  lone->Name = "lone";
  items_["lone"] = lone;
  Gift("lone", UnlockType::UnlockToShop, 100);
  LoadServices();
  EXPECT_THROW(NextGift().IncreaseProgress(), Templates::ItemSystems::ItemNotFoundError);
  EXPECT_EQ(StoredInt("loneIsReceived"), 1);
}

// Loading the services accepts the bad queue; the error comes on first use. The first half has a
// step of 101, just past the upper end. The second half has two valid steps of 10 for the same
// item, and their different kinds do not make them acceptable.
TEST_F(Gifts, StepsOutsideAPercentAndTwoGiftsOfOneItemAreRefused) {
  Item("A", "a");
  Item("A", "b");
  Gift("a", UnlockType::UnlockToShop, 101);
  LoadServices();
  EXPECT_THROW(GiftsQueue::Instance().IsAllReceived(), ItemDataError);
  setup_->giftsQueue.clear();
  Gift("a", UnlockType::UnlockToShop, 10);
  Gift("a", UnlockType::UnlockToUse, 10);
  LoadServices("Again");
  EXPECT_THROW(GiftsQueue::Instance().IsAllReceived(), ItemDataError);
}

// The stored 2147483642 plus 10 does not fit in an int32_t. The sum has to be checked before
// anything is written, so the old progress is still stored after the exception.
TEST_F(Gifts, ProgressThatWouldLeaveTheRangeIsRefused) {
  Item("A", "a");
  Gift("a", UnlockType::UnlockToShop, 10);
  runtime_.GetSettings().SetInt("aReceiveProgress", std::numeric_limits<int32_t>::max() - 5);
  runtime_.GetSettings().SetInt("aIsReceived", 0);
  LoadServices();
  EXPECT_THROW(NextGift().IncreaseProgress(), std::out_of_range);
  EXPECT_EQ(StoredInt("aReceiveProgress"), std::numeric_limits<int32_t>::max() - 5);
}

}  // namespace
}  // namespace items_test
