// The shop window as a player meets it: what each item shows, which control the chosen item
// offers, purchases for coins, gems and videos, equipping, the coins-for-video button, the
// new-items marker, tabs, scrolling, and the window's life in a level.

#include "shop_ui/shop_fixture.h"

#include "platform/ui/building_blocks.h"
#include "platform/ui/draw_list.h"
#include "shop_ui/currency_amount_text.h"
#include "shop_ui/get_money_for_video.h"

#include <gmock/gmock.h>

namespace shop_test {
namespace {

using testing::HasSubstr;
using Templates::ItemSystems::ShopSystem::UI::DisplayName;

// The two price colours are compared exactly, on the item's button and on the buy button. White
// means the wallet covers the price or the item is not for sale now; red means the balance is
// short. With 100 coins a price of 50 is white and one of 500 is red.
constexpr platform::Color kWhite{1, 1, 1, 1};
constexpr platform::Color kRed{1, 0, 0, 1};

// ---- item states and the controls they offer ---------------------------------------------

class ItemStates : public ShopTest {
 protected:
  // Seven blades, one of each state, and 100 coins.
  ItemStates() {
    // Locked and Gift are set up alike, both off sale by default. What tells them apart is
    // GiftIsUnlockedToShop, which StoreStates writes later.
    Item("Blades", "Locked", CurrencyType::Coin, 50, false, /*onSaleByDefault=*/false);
    Item("Blades", "ForSale", CurrencyType::Coin, 50);
    // At 500 against the 100 coins held, this is the item that is on sale but cannot be paid for.
    Item("Blades", "Dear", CurrencyType::Coin, 500);
    Item("Blades", "Owned", CurrencyType::Coin, 50);
    Item("Blades", "Worn", CurrencyType::Coin, 50);
    // Owned by default, so StoreStates writes no unlock key for it, just the equipped flag.
    Item("Blades", "Starter", CurrencyType::Coin, 0, /*ownedByDefault=*/true);
    Item("Blades", "Gift", CurrencyType::Coin, 80, false, /*onSaleByDefault=*/false);
  }
  // Writes the saved state the shop starts from, so it has to run before LoadShop. It also serves
  // as a reset: the explicit zeros undo an equip made in an earlier pass, where Owned or Starter
  // took the place of Worn.
  void StoreStates() {
    auto& s = runtime_.GetSettings();
    s.SetInt("CoinAmount", 100);
    s.SetInt("OwnedIsUnlockedToUse", 1);
    s.SetInt("WornIsUnlockedToUse", 1);
    s.SetInt("WornIsEquipped", 1);
    s.SetInt("OwnedIsEquipped", 0);
    s.SetInt("StarterIsEquipped", 0);
    s.SetInt("GiftIsUnlockedToShop", 1);  // a received gift: on sale and new
    s.SetInt("GiftIsFreshInShop", 1);
  }
};

// Runs seven items through two layouts, 14 passes in all. A pass restores the stored states and
// loads a fresh shop, so choosing Owned in one pass cannot leave Worn unequipped for the next.
TEST_F(ItemStates, EachStateShowsItsPicturesAndTheChosenItemOffersItsControl) {
  const struct {
    const char* item;
    AvailableStatus status;
    // The last two flags hold for the layout with an equip button; the equip-on-select passes
    // check equippedAfter instead. Owned therefore expects equip here and no mark, but ends up
    // equipped when choosing alone is enough.
    bool buy, buyClickable, equip, equippedMark;
    platform::Color priceColor;
    bool equippedAfter;  // with equip-on-select
  } cases[] = {
      {"Locked", AvailableStatus::Locked, false, false, false, false, kWhite, false},
      {"ForSale", AvailableStatus::AvailableToShopForCurrency, true, true, false, false, kWhite, false},
      {"Dear", AvailableStatus::AvailableToShopForCurrency, true, false, false, false, kRed, false},
      {"Gift", AvailableStatus::AvailableToShopForCurrency, true, true, false, false, kWhite, false},
      {"Owned", AvailableStatus::AvailableToUse, false, false, true, false, kWhite, true},
      {"Starter", AvailableStatus::AvailableToUse, false, false, true, false, kWhite, true},
      {"Worn", AvailableStatus::AvailableToUse, false, false, false, true, kWhite, true},
  };
  for (const bool equipOnSelect : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.item << (equipOnSelect ? " (equip on select)" : ""));
      // This comes before LoadShop in the pass, since an equip-on-select pass changes which blade
      // is equipped.
      StoreStates();
      ShopScreenLayout layout;
      layout.equipOnSelect = equipOnSelect;
      LoadShop(layout);
      OpenShop();
      Select(c.item);
      ShopItemButton& b = ItemButton(c.item);
      EXPECT_EQ(b.Status(), c.status);
      // The three status pictures hang on three different statuses, so one at most is shown. Gift,
      // being on sale, shows the currency picture and neither of the others.
      EXPECT_EQ(Shown(b.availableImage.Get()), c.status == AvailableStatus::AvailableToUse);
      EXPECT_EQ(ShownOf(b._lockedImage), c.status == AvailableStatus::Locked);
      EXPECT_EQ(ShownOf(b._currencyImage), c.status == AvailableStatus::AvailableToShopForCurrency);
      EXPECT_EQ(b._priceAmountText->color, c.priceColor);
      EXPECT_TRUE(ShownOf(b._priceAmountText)) << "the price stays current in every state";
      EXPECT_TRUE(Shown(b.selectedImage.Get())) << "the chosen item is highlighted";
      EXPECT_EQ(BuyShown(c.item), c.buy);
      // The clickable state and the colour of the buy button are read just where the button is
      // offered. Dear offers it too, but at half opacity and not interactable, because 500 exceeds
      // 100.
      if (c.buy) {
        const auto& group = *Buy(c.item).buttonGroup;
        EXPECT_EQ(group.interactable, c.buyClickable);
        EXPECT_FLOAT_EQ(group.alpha, c.buyClickable ? 1.0f : 0.5f);
        EXPECT_EQ(Buy(c.item)._priceAmountText->color, c.priceColor);
      }
      // Items that are not owned stay unequipped in this layout as well: choosing Gift still leads
      // to the buy button, and equippedAfter is false for it.
      if (equipOnSelect) {
        EXPECT_FALSE(EquipShown(c.item)) << "an owned item is equipped at once";
        EXPECT_EQ(Equipped(c.item), c.equippedAfter);
        EXPECT_EQ(Shown(b.equippedImage.Get()), c.equippedAfter);
      } else {
        EXPECT_EQ(EquipShown(c.item), c.equip);
        EXPECT_EQ(Shown(b.equippedImage.Get()), c.equippedMark);
      }
      // The chosen item's picture and name at the top of the page.
      EXPECT_TRUE(ShownOf(TabOf(c.item)._itemView));
      // The picture path is built from the item's plain name, while the text beside it goes
      // through DisplayName.
      EXPECT_EQ(TabOf(c.item)._itemView->sprite, std::string("images/items/") + c.item + ".png");
      EXPECT_EQ(TabOf(c.item)._itemNameText->text, DisplayName(c.item));
    }
  }
}

TEST_F(ItemStates, ALockedItemCanOnlyBeLookedAt) {
  StoreStates();
  // Sets the fresh flag without GiftIsUnlockedToShop's counterpart for this item, so it stays
  // locked while being fresh. That combination shows whether choosing an item clears the flag
  // regardless of its status.
  runtime_.GetSettings().SetInt("LockedIsFreshInShop", 1);  // fresh, but not on sale
  LoadShop();
  OpenShop();
  Select("Locked");
  // Choosing still runs the selection hook for a locked item; what is missing afterwards is any
  // button to act on it.
  EXPECT_EQ(log_.CountContaining("OnItemSelected Locked"), 1);
  EXPECT_FALSE(BuyShown("Locked"));
  EXPECT_FALSE(EquipShown("Locked"));
  EXPECT_TRUE(Templates::ItemSystems::ShopSystem::Shop::Instance().GetItem("Locked").IsFreshInShop())
      << "a locked item is not marked as viewed";
}

// Follows freshness through three places: the marker outside the window, the picture on the item's
// button and the tab's own answer. Choosing the gift clears the last two at once, and the marker
// is checked after the shop has closed.
TEST_F(ItemStates, ChoosingAFreshItemMarksItViewedAndTheMarkerGoesWhenTheShopCloses) {
  StoreStates();
  LoadShop();
  EXPECT_TRUE(Shown(Viewer().newItemIndicator.Get())) << "the gift is new";
  OpenShop();
  EXPECT_TRUE(ShownOf(ItemButton("Gift").isNewItemImage));
  EXPECT_FALSE(ShownOf(ItemButton("ForSale").isNewItemImage)) << "items on sale from the start are never new";
  Select("Gift");
  EXPECT_FALSE(ShownOf(ItemButton("Gift").isNewItemImage));
  EXPECT_FALSE(Tab("Blades").HasFreshItems());
  CloseShop();
  EXPECT_FALSE(Shown(Viewer().newItemIndicator.Get()));
  EXPECT_FALSE(Shown(ItemButton("Gift").selectedImage.Get())) << "closing clears the highlight";
}

// The chosen item survives closing, but its highlight does not. Reopening repeats the selection,
// so the buy button comes back, while the highlight stays off until the player taps an item again.
TEST_F(ItemStates, ReopeningRunsTheLastChoiceAgainWithoutItsHighlight) {
  StoreStates();
  LoadShop();
  OpenShop();
  Select("ForSale");
  CloseShop();
  EXPECT_TRUE(Viewer().open->GetSceneObject().ActiveInHierarchy());
  EXPECT_FALSE(Viewer().IsOpen());
  OpenShop();
  EXPECT_TRUE(BuyShown("ForSale"));
  EXPECT_FALSE(Shown(ItemButton("ForSale").selectedImage.Get()));
  // The count covers the whole test: one selection from the tap and one from the second OpenShop.
  EXPECT_EQ(log_.CountContaining("OnItemSelected ForSale"), 2) << "chosen, then chosen again when reopened";
}

// Equipping by choice updates the stored state of both blades immediately, but redraws the mark on
// the tapped button alone. For a moment Owned and Worn both show the mark although Worn is no
// longer equipped.
TEST_F(ItemStates, ChoosingTheEquippedItemOffersNothingAndEquipOnSelectMarksOnlyThatButton) {
  StoreStates();
  ShopScreenLayout layout;
  layout.equipOnSelect = true;
  LoadShop(layout);
  OpenShop();
  Select("Worn");
  EXPECT_FALSE(BuyShown("Worn"));
  EXPECT_FALSE(EquipShown("Worn"));
  Select("Owned");
  EXPECT_TRUE(Equipped("Owned"));
  EXPECT_FALSE(Equipped("Worn"));
  EXPECT_TRUE(Shown(ItemButton("Owned").equippedImage.Get()));
  EXPECT_TRUE(Shown(ItemButton("Worn").equippedImage.Get())) << "the other marks follow at the next refresh";
  // Adding 0 leaves the balance alone yet still counts as a change, which makes it a handy way to
  // force a refresh here.
  PlayerWallet::Instance().IncreaseCurrency("Coin", 0);  // any wallet change refreshes the tabs
  EXPECT_FALSE(Shown(ItemButton("Worn").equippedImage.Get()));
}

// Unlike equip-on-select, the equip button moves both marks in the same step: Worn loses its mark
// with no wallet change in between.
TEST_F(ItemStates, TheEquipButtonEquipsTheChosenItemAndMovesTheMark) {
  StoreStates();
  LoadShop();
  OpenShop();
  Select("Owned");
  PressEquip("Owned");
  EXPECT_TRUE(Equipped("Owned"));
  EXPECT_FALSE(Equipped("Worn"));
  EXPECT_FALSE(EquipShown("Owned"));
  EXPECT_TRUE(Shown(ItemButton("Owned").equippedImage.Get()));
  EXPECT_FALSE(Shown(ItemButton("Worn").equippedImage.Get()));
  EXPECT_EQ(log_.CountContaining("OnEquipItem Owned"), 1);
}

// ---- buying ----------------------------------------------------------------------------

class Buying : public ShopTest {};

// Tests both sides of the price boundary for the two balance currencies. At a price of 100,
// holding 100 buys the item and leaves 0; holding 99 leaves the balance at 99 and the item
// unowned.
TEST_F(Buying, ABalancePriceIsPaidAtExactlyThePriceAndRefusedOneShort) {
  const struct {
    CurrencyType currency;
    const char* key;
    int32_t held;
    bool equipOnSelect;
    bool owned;
    int32_t left;
  } cases[] = {
      {CurrencyType::Coin, "Coin", 100, false, true, 0},
      {CurrencyType::Coin, "Coin", 99, false, false, 99},
      {CurrencyType::Coin, "Coin", 100, true, true, 0},
      {CurrencyType::Gem, "Gem", 100, false, true, 0},  // gems are paid like coins
      {CurrencyType::Gem, "Gem", 99, false, false, 99},
  };
  // The counter gives each case its own item, Blade1 to Blade5, so an item bought in one case is
  // not already owned in the next. Single digits also keep one name from being the start of
  // another, which matters when log lines are counted by text.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.held << (c.equipOnSelect ? " (equip on select)" : ""));
    const std::string item = "Blade" + std::to_string(++n);
    Item("Blades", item, c.currency, 100);
    // The balance is stored before LoadShop, so the first prices drawn already reflect it.
    SetAmount(c.key, c.held);
    ShopScreenLayout layout;
    layout.equipOnSelect = c.equipOnSelect;
    LoadShop(layout);
    OpenShop();
    Select(item);
    // An assertion rather than an expectation: without a buy button the press and all checks after
    // it would mean nothing.
    ASSERT_TRUE(BuyShown(item));
    PressBuy(item);
    EXPECT_EQ(Owned(item), c.owned);
    EXPECT_EQ(Amount(c.key), c.left);
    EXPECT_EQ(log_.CountContaining("OnBuyItem " + item), c.owned ? 1 : 0);
    if (c.owned) {
      EXPECT_FALSE(BuyShown(item));
      EXPECT_EQ(EquipShown(item), !c.equipOnSelect) << "owned: the equip button, or equipped at once";
      EXPECT_EQ(Equipped(item), c.equipOnSelect);
      EXPECT_EQ(ItemButton(item).Status(), AvailableStatus::AvailableToUse);
    } else {
      // A refused purchase leaves the buy button in place, so the player still sees the price that
      // is out of reach.
      EXPECT_TRUE(BuyShown(item));
      EXPECT_FALSE(Buy(item).buttonGroup->interactable) << "dimmed and locked: the press did nothing";
    }
  }
}

// Pays for items one reward at a time. For Three the button reads 3, 2, 1 while the stored price
// goes to 2, 1, 0; the item becomes owned when the price reaches 0, and the buy hook runs once,
// not once per video.
TEST_F(Buying, AVideoPriceCountsDownOneVideoAtATime) {
  StartAds();
  const struct {
    const char* item;
    int32_t price;
  } cases[] = {{"Three", 3}, {"Two", 2}, {"One", 1}};
  for (const auto& c : cases) Item("Blades", c.item, CurrencyType::Video, c.price);
  LoadShop();
  OpenShop();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    Select(c.item);
    for (int32_t left = c.price; left > 0; --left) {
      SCOPED_TRACE(testing::Message() << left << " videos to go");
      ASSERT_TRUE(BuyShown(c.item));
      BuyButton& buy = Buy(c.item);
      // The last video switches the layout: the one-video block replaces the block with the
      // number, and the item's own button hides its number too. The buy button's text is still
      // kept at "1", which the check below relies on.
      const bool oneVideo = left == 1;
      EXPECT_EQ(Shown(buy._oneVideoBlock.Get()), oneVideo);
      EXPECT_EQ(Shown(buy._buyForBlock.Get()), !oneVideo);
      EXPECT_EQ(buy._priceAmountText->text, std::to_string(left));
      EXPECT_TRUE(buy.buttonGroup->interactable) << "a video price is always affordable";
      EXPECT_FLOAT_EQ(buy.buttonGroup->alpha, 1.0f);
      EXPECT_EQ(ShownOf(ItemButton(c.item)._priceAmountText), !oneVideo) << "one video shows no number";
      // Cleared before the press so that the request found afterwards comes from this press and
      // not from an earlier round.
      adsCalls_.clear();
      PressBuy(c.item);
      EXPECT_THAT(adsCalls_, testing::Contains(std::string("ShowRewardedVideo UnlockItem") + c.item));
      // Pressing buy just asks for the video. Ownership and the stored price move when the reward
      // arrives, so the item must still be unowned here, even on the last video.
      EXPECT_FALSE(Owned(c.item));
      PayVideo();
      EXPECT_EQ(StoredInt(std::string(c.item) + "PriceAmount"), left - 1);
    }
    EXPECT_TRUE(Owned(c.item));
    EXPECT_EQ(log_.CountContaining(std::string("OnBuyItem ") + c.item), 1);
    EXPECT_FALSE(BuyShown(c.item));
    EXPECT_TRUE(EquipShown(c.item));
  }
}

// Three presses before one reward take the price from 3 to 2, not to 0: what counts is the
// rewards, not the requests.
TEST_F(Buying, OneVideoPaysOneStepHoweverOftenBuyWasPressed) {
  StartAds();
  Item("Blades", "Three", CurrencyType::Video, 3);
  LoadShop();
  OpenShop();
  Select("Three");
  PressBuy("Three");
  PressBuy("Three");
  PressBuy("Three");
  PayVideo();
  EXPECT_EQ(StoredInt("ThreePriceAmount"), 2);
}

TEST_F(Buying, AVideoThatDoesNotPayChangesNothing) {
  StartAds();
  Item("Blades", "Two", CurrencyType::Video, 2);
  LoadShop();
  OpenShop();
  Select("Two");
  PressBuy("Two");
  // The show closes without the reward callback having run, which is how a video that was broken
  // off looks to the game.
  ads_->rewardedClosed();  // closed before its end
  Frame();
  // Checks that the key is absent, which is stricter than checking for 2: an unpaid video writes
  // no price at all.
  EXPECT_FALSE(Stored("TwoPriceAmount"));
  PayVideo();  // a late reward of that show pays no one
  EXPECT_FALSE(Stored("TwoPriceAmount"));
  EXPECT_EQ(Buy("Two")._priceAmountText->text, "2");
}

TEST_F(Buying, ThePlayerGetsThePaidItemEvenWhenAWalletListenerFails) {
  Item("Blades", "Gold", CurrencyType::Coin, 100);
  SetAmount("Coin", 150);
  LoadShop();
  // The listener throws while the wallet is announcing its change. The purchase has to finish
  // regardless: 150 minus 100 leaves 50, the item is handed over, and the failure is logged once
  // instead of reaching the player.
  PlayerWallet::Instance().OnCurrencyChanged.Add([] { throw std::runtime_error("a broken counter"); });
  OpenShop();
  Select("Gold");
  PressBuy("Gold");
  EXPECT_EQ(Amount("Coin"), 50);
  EXPECT_TRUE(Owned("Gold")) << "the coins were taken: the item is the player's";
  EXPECT_EQ(log_.CountContaining("a broken counter"), 1) << testing::PrintToString(log_.Texts());
}

// StartAds is deliberately left out, so pressing buy has no ads manager to turn to. The press must
// leave the price unwritten and name the item in the log.
TEST_F(Buying, WithoutAnAdsManagerAVideoPurchaseSaysWhyNothingHappens) {
  Item("Blades", "Two", CurrencyType::Video, 2);
  LoadShop();
  OpenShop();
  Select("Two");
  PressBuy("Two");
  EXPECT_EQ(log_.CountContaining("no ads manager runs, so no video can be shown for 'Two'"), 1);
  EXPECT_FALSE(Stored("TwoPriceAmount"));
}

// ---- coins for a video -----------------------------------------------------------------

class CoinsForVideo : public ShopTest {
 protected:
  // Finds the button by its component among active objects, so the shop has to be open first. With
  // none active, `at(0)` throws and the test fails there.
  platform::SceneObject& Button() {
    return runtime_.FindAllActive<Templates::ItemSystems::ShopSystem::UI::GetMoneyForVideo>().at(0)->GetSceneObject();
  }
};

// One reward is worth 200 coins here: the balance goes from 100 to 300, and paying for both
// presses would give 500. Since 300 is also the price of Gold, the same payment turns its price
// from red to white.
TEST_F(CoinsForVideo, AWatchedVideoPaysItsCoinsOnceAndTheyFlyToTheCounter) {
  StartAds();
  Item("Blades", "Gold", CurrencyType::Coin, 300);
  SetAmount("Coin", 100);
  LoadShop();
  OpenShop();
  Select("Gold");
  EXPECT_EQ(Buy("Gold")._priceAmountText->color, kRed);
  Click(Button());
  Click(Button());  // pressed again while the video is on its way
  EXPECT_THAT(adsCalls_, testing::Contains("ShowRewardedVideo Shop_Coins"));
  // The coins are credited on the reward callback, before the video closes. The checks up to the
  // closing therefore need no frame to pass.
  ads_->rewardedRewarded();
  EXPECT_EQ(Amount("Coin"), 300) << "paid once";
  EXPECT_EQ(Templates::UI::CurrencyViewer::Instance()._coinsText->text, "300") << "the counter follows at once";
  EXPECT_EQ(Buy("Gold")._priceAmountText->color, kWhite) << "the shop follows the wallet";
  ads_->rewardedClosed();
  // The flight is looked for after the video has closed and a frame has run, unlike the balance,
  // which is already final.
  Frame();
  auto& flight = *runtime_.FindAllActive<Templates::UI::CoinAnimator>().at(0);
  EXPECT_GT(flight.GetSceneObject().ChildCount(), 0u) << "coins are in flight";
  adsCalls_.clear();
  Click(Button());
  // A second show that closes with no reward of its own must not pay again on the strength of the
  // first one, so the balance stays at 300.
  ads_->rewardedClosed();  // not watched to the end
  Frame();
  EXPECT_EQ(Amount("Coin"), 300);
}

TEST_F(CoinsForVideo, TheButtonDimsWhileNoVideoIsReady) {
  StartAds();
  Item("Blades", "Gold");
  LoadShop();
  OpenShop();
  ads_->rewardedAvailable = false;
  // Half a second of frames gives the button time to notice that availability changed; its look is
  // not expected to follow within the same call.
  RunFor(0.5f);
  auto& group = *Button().GetComponent<platform::ui::CanvasGroup>();
  EXPECT_FLOAT_EQ(group.alpha, 0.5f);
  EXPECT_FALSE(group.interactable);
  ads_->rewardedAvailable = true;
  RunFor(0.5f);
  EXPECT_FLOAT_EQ(group.alpha, 1.0f);
}

// ---- the window ------------------------------------------------------------------------

class Window : public ShopTest {
 protected:
  // With 100 coins and no gems, each group gets one item the player can afford and one that is out
  // of reach. The items exist before LoadShop, and tests that need more add them before loading as
  // well.
  Window() {
    Item("Blades", "BladeA", CurrencyType::Coin, 50);
    Item("Blades", "BladeB", CurrencyType::Coin, 500);
    Item("Colors", "ColorA", CurrencyType::Coin, 50);
    Item("Colors", "ColorB", CurrencyType::Gem, 5);
    SetAmount("Coin", 100);
  }
  // A page is in front when it is its parent's last child, because later siblings are drawn over
  // earlier ones. With n children that is index n - 1; the count is cast to int first so the
  // subtraction and comparison are signed.
  bool InFront(const std::string& group) {
    const platform::Transform& page = Tab(group).GetTransform();
    return page.SiblingIndex() == static_cast<int>(page.Parent()->ChildCount()) - 1;
  }
  bool TabLit(const std::string& group) { return Shown(Tab(group).OpenTabButton()->selectedImage.Get()); }
};

// Loading alone leaves the window closed. Opening it swaps the open button for the window and
// lights the first tab, but chooses no item, so the large picture stays hidden.
TEST_F(Window, OpensClosedWithTheFirstTabInFrontAndTheOpenButtonAway) {
  LoadShop();
  EXPECT_FALSE(Viewer().IsOpen());
  EXPECT_FALSE(Shown(Viewer().newItemIndicator.Get())) << "no tab holds fresh items";
  OpenShop();
  EXPECT_TRUE(Viewer().IsOpen());
  EXPECT_FALSE(Viewer().open->GetSceneObject().ActiveInHierarchy());
  EXPECT_TRUE(InFront("Blades"));
  EXPECT_TRUE(TabLit("Blades"));
  EXPECT_FALSE(TabLit("Colors"));
  EXPECT_FALSE(ShownOf(Tab("Blades")._itemView)) << "no item chosen yet";
}

TEST_F(Window, TabButtonsBringTheirPageToTheFrontAgainAndAgain) {
  LoadShop();
  OpenShop();
  // The repeated Colors step checks that tapping the tab already in front changes nothing. The
  // list has to end on Colors, because the tap on BladeA further down depends on that page
  // covering the blades.
  const struct {
    const char* click;
    const char* front;
  } steps[] = {{"Colors", "Colors"}, {"Colors", "Colors"}, {"Blades", "Blades"}, {"Colors", "Colors"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.click);
    SelectTab(s.click);
    EXPECT_TRUE(InFront(s.front));
    EXPECT_TRUE(TabLit(s.front));
    // The two booleans add up as integers, so 1 means that one tab is lit and the other is not.
    EXPECT_EQ(TabLit("Blades") + TabLit("Colors"), 1);
  }
  // The front page takes the taps: the first blade lies right behind the first colour.
  Select("BladeA");
  EXPECT_EQ(log_.CountContaining("OnItemSelected BladeA"), 0);
  EXPECT_EQ(log_.CountContaining("OnItemSelected ColorA"), 1);
  EXPECT_TRUE(BuyShown("ColorA"));
}

TEST_F(Window, ATabButtonWithoutItsTabSaysSoAndChangesNothing) {
  // The callback edits the shop while it is being loaded: it cuts the link from the second tab's
  // button to its page, so the tap below has nowhere to go.
  LoadShop({}, [](platform::Scene&, ShopViewer& viewer) { viewer.tabs[1]->OpenTabButton()->tabToOpen = nullptr; });
  OpenShop();
  SelectTab("Colors");
  EXPECT_EQ(log_.CountContaining("Reference to shop tab in tab button is null."), 1) << testing::PrintToString(log_.Texts());
  EXPECT_TRUE(InFront("Blades"));
  EXPECT_TRUE(TabLit("Blades"));
}

TEST_F(Window, TheWalletRefreshesEveryTabWhileTheShopIsClosed) {
  LoadShop();
  OpenShop();
  Select("BladeB");
  CloseShop();
  EXPECT_EQ(ItemButton("BladeB")._priceAmountText->color, kRed);
  // The balance becomes 100 + 400 = 500, which is exactly the price of BladeB and therefore
  // enough. ColorB stays red, since coins do not count towards its gem price.
  PlayerWallet::Instance().IncreaseCurrency("Coin", 400);
  EXPECT_EQ(ItemButton("BladeB")._priceAmountText->color, kWhite) << "refreshed without opening";
  EXPECT_EQ(ItemButton("ColorB")._priceAmountText->color, kRed) << "no gems";
  EXPECT_FALSE(Viewer().IsOpen());
}

TEST_F(Window, TheGemCountFollowsTheWallet) {
  LoadShop();
  OpenShop();
  auto& gems = *runtime_.FindAllActive<Templates::ItemSystems::ShopSystem::UI::CurrencyAmountText>().at(0);
  EXPECT_EQ(gems.text->text, "0");
  PlayerWallet::Instance().IncreaseCurrency("Gem", 12);
  EXPECT_EQ(gems.text->text, "12");
}

// Separates two events: starting the game leaves this shop open because hideOnGameStart is off,
// while winning the level removes it altogether. A frame runs after each event before the result
// is checked.
TEST_F(Window, TheEndOfTheLevelTakesTheWholeShopAway) {
  ShopScreenLayout layout;
  layout.hideOnGameStart = false;
  LoadShop(layout);
  OpenShop();
  auto& hub = Templates::Observer::Instance();
  hub.OnStartGame.Invoke();
  Frame();
  EXPECT_TRUE(Viewer().IsOpen()) << "kept through the match when asked";
  hub.CallOnWinLevel();
  Frame();
  EXPECT_TRUE(runtime_.FindAllActive<ShopViewer>().empty());
}

TEST_F(Window, TheShopBelongsToTheStartScreen) {
  LoadShop();
  // The viewer is looked up while the window is still active. Starting the game switches the
  // object off rather than destroying it, so the pointer can still be used for the check.
  auto* viewer = &Viewer();
  Templates::Observer::Instance().OnStartGame.Invoke();
  Frame();
  EXPECT_FALSE(viewer->GetSceneObject().ActiveInHierarchy()) << "no shopping while the clock runs";
}

TEST_F(Window, AGridScrollsOnlyWhenItsItemsDoNotFit) {
  // The extra blades are added before LoadShop, so the page is built with buttons for all of them.
  // They make the group taller than its viewport, while the two colours still fit.
  for (int i = 0; i < 5; ++i) Item("Blades", "Extra" + std::to_string(i));  // 7 blades, 2 colours
  LoadShop();
  OpenShop();
  // The return type is spelled out because a lambda without it would deduce a plain value and try
  // to copy the scroll area instead of referring to the one in the scene.
  const auto grid = [&](const std::string& group) -> platform::ui::ScrollRect& {
    return *Tab(group).GetSceneObject().GetComponentInChildren<platform::ui::ScrollRect>();
  };
  EXPECT_GT(grid("Blades").MaxScrollOffset().y, 0.0f);
  EXPECT_FLOAT_EQ(grid("Colors").MaxScrollOffset().y, 0.0f);
  // The last row lies below the well until it is scrolled into view.
  platform::SceneObject& last = ItemButton("Extra4").GetSceneObject();
  // The button's centre is taken before any scrolling and lies outside the viewport. The raw
  // pointer events below go to that very point, because Select would scroll the row into view
  // first and defeat the check.
  const platform::Vector2 at = last.GetComponent<platform::ui::RectTransform>()->ScreenRect().Center();
  EXPECT_FALSE(grid("Blades").ViewportScreenRect().Contains(at));
  // Press and release are sent in separate frames, so they form a complete tap that would have
  // chosen the item had it been reachable.
  runtime_.Input().PushPointerDown(at);
  Frame();
  runtime_.Input().PushPointerUp(at);
  Frame();
  EXPECT_EQ(log_.CountContaining("OnItemSelected Extra4"), 0) << "hidden rows take no taps";
  Select("Extra4");  // scrolled into view first, as a player would
  EXPECT_EQ(log_.CountContaining("OnItemSelected Extra4"), 1);
  EXPECT_GT(grid("Blades").ScrollOffset().y, 0.0f);
}

TEST_F(Window, EveryItemOwnedShowsTheNotice) {
  LoadShop();
  OpenShop();
  EXPECT_FALSE(Shown(Tab("Blades")._allOwnedNotice.Get()));
  // Writing the settings directly does not redraw the shop. The wallet change of 0 below triggers
  // the refresh in which the tab finds both of its items owned.
  runtime_.GetSettings().SetInt("BladeAIsUnlockedToUse", 1);
  runtime_.GetSettings().SetInt("BladeBIsUnlockedToUse", 1);
  PlayerWallet::Instance().IncreaseCurrency("Coin", 0);
  EXPECT_TRUE(Shown(Tab("Blades")._allOwnedNotice.Get()));
  EXPECT_FALSE(Shown(Tab("Colors")._allOwnedNotice.Get()));
}

TEST_F(Window, APageShowsAsManyButtonsAsItsGroupHasItems) {
  ShopScreenLayout layout;
  // Two items plus two spares make four buttons on the page, of which two are switched on. Spare
  // buttons stay in the list and are merely hidden.
  layout.spareItemButtons = 2;
  LoadShop(layout);
  OpenShop();
  int shown = 0;
  for (const auto& b : Tab("Blades").itemButtons) shown += b->GetSceneObject().ActiveSelf() ? 1 : 0;
  EXPECT_EQ(Tab("Blades").itemButtons.size(), 4u);
  EXPECT_EQ(shown, 2);
}

TEST_F(Window, AGroupWithMoreItemsThanButtonsNamesTheItemLeftOver) {
  // Removing one button before the shop starts leaves BladeA with the remaining one and BladeB
  // without. The message is expected from loading alone, so the shop is not opened.
  LoadShop({}, [](platform::Scene&, ShopViewer& viewer) { viewer.tabs[0]->itemButtons.pop_back(); });
  EXPECT_EQ(log_.CountContaining("the group 'Blades' has 2 items but the tab has 1 item buttons, so the item 'BladeB' has "
                                 "none"),
            1)
      << testing::PrintToString(log_.Texts());
}

// ---- tabs without the game's behaviour -------------------------------------------------

// A 200×100 picture at `at` from the parent's bottom-left corner.
platform::SceneObject& PlainBox(platform::Scene& s, platform::SceneObject& parent, const char* name, platform::Vector2 at) {
  // Anchor and pivot both sit at the bottom-left corner, so `at` can be read as a plain offset and
  // the offsets of nested boxes simply add up.
  platform::SceneObject& o = platform::ui::CreateChild(s, parent, name);
  platform::ui::PlaceAt(o, {0, 0}, at, {200, 100}, /*pivot=*/{0, 0});
  o.AddComponent<platform::ui::Image>();
  return o;
}

class BaseTabs : public ShopTest {
 protected:
  // A viewer over one tab of `T` with two item buttons, a buy and an equip button, built
  // by hand.
  template <class T>
  T& LoadPlainTab(std::function<void(T&)> configure = {}) {
    // Filled in by the load callback and returned after one frame, so the caller gets a tab whose
    // viewer has already started. The reference belongs to the loaded scene and is good for as
    // long as that scene lives.
    T* made = nullptr;
    Load("Level", [&](platform::Scene& s) {
      // Adds the economy services, which the tests over these tabs use through the wallet, ahead
      // of the viewer and its tab.
      Templates::ItemSystems::AddEconomyServices(s.CreateObject("Services"), *setup_);
      platform::SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<platform::ui::Canvas>();
      platform::SceneObject& root = s.CreateObject("Shop", &canvas.GetTransform());
      auto& viewer = root.AddComponent<ShopViewer>();
      viewer.open = &PlainBox(s, root, "Open", {0, 0}).AddComponent<platform::ui::Button>();
      platform::SceneObject& window = PlainBox(s, root, "Window", {0, 200});
      viewer.container = &window;
      viewer.close = &PlainBox(s, window, "Close", {0, 0}).AddComponent<platform::ui::Button>();
      viewer.newItemIndicator = &PlainBox(s, root, "Marker", {800, 0});
      platform::SceneObject& page = PlainBox(s, window, "Page", {0, 400});
      auto& tab = page.AddComponent<T>();
      tab.rectTransform = page.GetComponent<platform::ui::RectTransform>();
      // The cells start at x 0 and 250 and are 200 wide, so a gap of 50 keeps a tap on one from
      // landing on the other. Their height above the root is 200 + 400 + 400 = 1000, clear of the
      // open and close buttons.
      for (int i = 0; i < 2; ++i) {
        platform::SceneObject& cell = PlainBox(s, page, i == 0 ? "Cell1" : "Cell2", {250.0f * i, 400});
        auto& item = cell.AddComponent<ShopItemButton>();
        item.button = &cell.AddComponent<platform::ui::Button>();
        platform::SceneObject& mark = PlainBox(s, cell, "Selected", {0, 0});
        mark.SetActive(false);
        item.selectedImage = &mark;
        tab.itemButtons.emplace_back(&item);
      }
      // Runs before the tab is handed to the viewer and before the first frame, so whatever it
      // sets is in place when the tab is first used.
      if (configure) configure(tab);
      viewer.tabs.emplace_back(&tab);
      made = &tab;
    });
    Frame();
    return *made;
  }
};

// The marker is created switched on, so finding it hidden shows that the viewer itself turned it
// off. The highlight moves from the first cell to the second and outlives a wallet change, as a
// plain tab has nothing to refresh.
TEST_F(BaseTabs, AViewerOverPlainTabsMovesTheHighlightAndNeverShowsTheMarker) {
  auto& tab = LoadPlainTab<Templates::ItemSystems::ShopSystem::UI::ShopTab>();
  OpenShop();
  EXPECT_FALSE(Shown(Viewer().newItemIndicator.Get()));
  Click(tab.itemButtons[0]->GetSceneObject());
  Click(tab.itemButtons[1]->GetSceneObject());
  EXPECT_FALSE(Shown(tab.itemButtons[0]->selectedImage.Get()));
  EXPECT_TRUE(Shown(tab.itemButtons[1]->selectedImage.Get()));
  PlayerWallet::Instance().IncreaseCurrency("Coin", 5);  // refreshing does nothing
  EXPECT_TRUE(Shown(tab.itemButtons[1]->selectedImage.Get()));
  CloseShop();
  EXPECT_FALSE(Shown(Viewer().newItemIndicator.Get()));
}

// Uses the universal tab directly, without a class that overrides its hooks. A tap still gets as
// far as logging the chosen item, and then the hook's default reports that it is not implemented.
TEST_F(BaseTabs, AUniversalTabThatKeepsItsHooksLogsThenSaysTheyAreNotImplemented) {
  Item("Blades", "Plain");
  auto& tab = LoadPlainTab<Templates::ItemSystems::ShopSystem::UI::UniversalShopTab>([this](auto& t) {
    // The group holds one item while the page has two cells, so the second cell has nothing to
    // show and is switched off.
    t._shopItemsGroup = items_test::Ref(ShopGroup("Blades"));
    platform::SceneObject& page = t.GetSceneObject();
    platform::SceneObject& buy = page.GetScene()->CreateObject("Buy", &page.GetTransform());
    auto& button = buy.AddComponent<BuyButton>();
    button._button = &buy.AddComponent<platform::ui::Button>();
    t._buyButton = &button;
    t._equipButton = &page.GetScene()->CreateObject("Equip", &page.GetTransform()).AddComponent<platform::ui::Button>();
  });
  OpenShop();
  EXPECT_FALSE(tab.itemButtons[1]->GetSceneObject().ActiveSelf()) << "one item, one button shown";
  Click(tab.itemButtons[0]->GetSceneObject());
  EXPECT_EQ(log_.CountContaining("OnItemSelected Plain"), 1);
  EXPECT_EQ(log_.CountContaining("OnItemSelected is not implemented"), 1) << testing::PrintToString(log_.Texts());
}

// ---- names -----------------------------------------------------------------------------

TEST(ItemNames, ReadAsWords) {
  // A space goes in before a capital that follows a small letter or a digit, so "Blade2Fast"
  // becomes "Blade2 Fast". Capitals in a row stay together, as in "UFO", and an empty name stays
  // empty.
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"BladeGold", "Blade Gold"}, {"ColorMidnight", "Color Midnight"}, {"Blade2Fast", "Blade2 Fast"},
               {"UFO", "UFO"},              {"plain", "plain"},                {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(DisplayName(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace shop_test
