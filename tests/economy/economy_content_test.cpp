// The game's own economy as shipped under content/: the setup loads and keeps the rules
// that span the services, every item has its picture, prices come in every currency, and
// the gifts queue hands out its items over the first levels.

#include "economy/economy_setup.h"
#include "economy/player_wallet.h"
#include "platform/serialization/content_library.h"

#include "items_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <set>

namespace items_test {
namespace {

// Loads the economy setup from the real content folder and holds it against the rules the game
// depends on. Some tests read the setup's data directly; the others call LoadServices first, which
// builds the shop, inventory, gifts queue and wallet from that same setup, and then work through
// the singletons. Because expected values are mostly taken from the setup itself, prices or item
// counts can change without touching the tests as long as the stated limits hold.
class ShippedEconomy : public testing_support::RuntimeTest {
 protected:
  ShippedEconomy() {
    // The root comes first, because the setup's path is resolved against it.
    platform::ContentLibrary::Of(runtime_).SetRoot(SHEARBALL_CONTENT_DIR);
    setup_ = platform::ContentLibrary::Of(runtime_).Asset<EconomySetup>(Templates::ItemSystems::kEconomySetupPath);
  }
  void LoadServices() {
    Load("Level", [this](platform::Scene& s) { Templates::ItemSystems::AddEconomyServices(s.CreateObject("Services"), *setup_); });
  }
  std::shared_ptr<EconomySetup> setup_;
};

// Width and height from a PNG's header; zero when the file is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  unsigned char h[24] = {};
  // Reads exactly as far as needed: 8 bytes of signature, 8 of chunk length and type, then width
  // at offset 16 and height at 20. A missing or shorter file puts the stream in a failed state,
  // which gives the zero size below.
  in.read(reinterpret_cast<char*>(h), sizeof h);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!in || !std::equal(kSignature, kSignature + 8, h)) return {0, 0};
  // PNG stores numbers with the highest byte first. The bytes 0, 0, 0, 128 give 128; the upper
  // three are widened before the shift so that no bits are lost.
  auto be = [&](int at) { return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | uint32_t(h[at + 2]) << 8 | h[at + 3]; };
  return {be(16), be(20)};
}

TEST_F(ShippedEconomy, TheSetupKeepsTheRulesAcrossServices) {
  EXPECT_THAT(Templates::ItemSystems::CheckEconomySetup(*setup_), testing::IsEmpty());
  EXPECT_GE(setup_->defaultCoins, 0);
}

TEST_F(ShippedEconomy, TwoGroupsOfRealItemsEachWithItsPicture) {
  ASSERT_GE(setup_->inventoryGroups.size(), 2u);
  auto& library = platform::ContentLibrary::Of(runtime_);
  // A set keeps each path once, so two items sharing a picture make it smaller than the number of
  // items.
  std::set<std::string> pictures;
  for (const auto& group : setup_->inventoryGroups) {
    SCOPED_TRACE(group->Name);
    EXPECT_GE(group->Items.size(), 5u);
    for (const auto& item : group->Items) {
      const auto size = PngSize(library.Resolve(item->Icon.path));
      EXPECT_EQ(size.first, 128u) << item->Icon.path;
      EXPECT_EQ(size.second, 128u) << item->Icon.path;
      pictures.insert(item->Icon.path);
    }
  }
  for (const auto& s : setup_->currencySprites) EXPECT_NE(PngSize(library.Resolve(s.Sprite.path)).first, 0u);
  size_t items = 0;
  for (const auto& g : setup_->inventoryGroups) items += g->Items.size();
  EXPECT_EQ(pictures.size(), items) << "every item has a picture of its own";
}

TEST_F(ShippedEconomy, PricesComeInCoinsGemsAndVideos) {
  std::set<CurrencyType> currencies;
  int owned = 0;
  for (const auto& group : setup_->shopGroups)
    for (const auto& item : group->Items) {
      currencies.insert(item->currencyType);
      // The flag adds 0 or 1, so the sum is the number of items owned from the start.
      owned += item->InventoryData->UnlockedToUseByDefault;
    }
  EXPECT_THAT(currencies, testing::UnorderedElementsAre(CurrencyType::Coin, CurrencyType::Gem, CurrencyType::Video));
  EXPECT_EQ(owned, static_cast<int>(setup_->shopGroups.size())) << "one item of each group is the player's from the start";
}

TEST_F(ShippedEconomy, GiftsUnlockTheirItemsOverTheFirstLevels) {
  // Shop, Inventory and GiftsQueue are reached through Instance() below, so their scene has to be
  // loaded first.
  LoadServices();
  ASSERT_FALSE(setup_->giftsQueue.empty());
  for (const auto& gift : setup_->giftsQueue) {
    SCOPED_TRACE(gift->InventoryData->Name);
    auto& item = Shop::Instance().GetItem(gift->InventoryData->Name);
    EXPECT_FALSE(item.IsUnlockedToShop()) << "a gift item is not on sale before its gift";
  }
  // One step per won level, as the gift screen adds it.
  auto& queue = GiftsQueue::Instance();
  std::vector<int> receivedAt;
  // The limit of 40 levels ends the loop even if a gift can never be completed.
  for (int level = 1; level <= 40 && !queue.IsAllReceived(); ++level) {
    // Asked for again on each level, so the queue moves on to the following gift once one has been
    // received.
    GiftItem& next = queue.Next();
    next.IncreaseProgress();
    if (next.IsReceived()) receivedAt.push_back(level);
  }
  EXPECT_TRUE(queue.IsAllReceived());
  // One entry per gift, so front() and back() are the levels of the first and the last one.
  ASSERT_EQ(receivedAt.size(), setup_->giftsQueue.size());
  EXPECT_LE(receivedAt.front(), 4) << "the first gift comes within the first levels";
  EXPECT_LE(receivedAt.back(), 20);
  for (const auto& gift : setup_->giftsQueue) {
    const std::string& name = gift->InventoryData->Name;
    EXPECT_TRUE(Shop::Instance().GetItem(name).IsUnlockedToShop()) << name;
    // Every received gift puts its item on sale, but only the UnlockToUse kind also hands it to
    // the player; for the other kind the item must still be locked in the inventory.
    EXPECT_EQ(Inventory::Instance().GetItem(name).IsUnlockedToUse(), gift->UnlockType == UnlockType::UnlockToUse) << name;
  }
}

TEST_F(ShippedEconomy, ANewPlayerStartsWithTheSetupsCoins) {
  LoadServices();
  // This test stores no coin amount, so the wallet has to fall back to the setup's default.
  EXPECT_EQ(Templates::PlayerWallet::Instance().GetCurrencyCurrentValue("Coin"), setup_->defaultCoins);
}

}  // namespace
}  // namespace items_test
