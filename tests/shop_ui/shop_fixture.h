/*
 * Lets shop tests act as a player does and check what follows. The constructor installs the ads
 * factory and the currency sprites; a test may then call StartAds, and LoadShop builds the level
 * from the shared setup and runs one frame. After that the helpers find buttons by item or group
 * name and tap them through the input queue, while others read the wallet, the inventory and what
 * is visible. PayVideo needs StartAds first, since the ads object does not exist before the
 * manager asks for it.
 */
#pragma once
// A level with the economy made in code, the event hub, the coin counter and flight, and
// the game's shop window over it; an ads manager in a first scene over an ads network the
// test drives by hand. Players' actions go through the UI: taps on the buttons' centres.

#include "ads/ads_fixture.h"
#include "core/observer.h"
#include "economy/coin_animator.h"
#include "economy/currency_viewer.h"
#include "economy/items_fixture.h"
#include "economy/player_wallet.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "pooling/object_pooler.h"
#include "shop_ui/shop_screen.h"
#include "shop_ui/universal_shop_tab.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace shop_test {

using Templates::CurrencyType;
using Templates::PlayerWallet;
using Templates::ItemSystems::ShopSystem::UI::AvailableStatus;
using Templates::ItemSystems::ShopSystem::UI::BuyButton;
using Templates::ItemSystems::ShopSystem::UI::ExampleShopTab;
using Templates::ItemSystems::ShopSystem::UI::ShopItemButton;
using Templates::ItemSystems::ShopSystem::UI::ShopScreenLayout;
using Templates::ItemSystems::ShopSystem::UI::ShopViewer;

class ShopTest : public items_test::ItemsTest {
 protected:
  ShopTest() {
    // The factory is set before any scene loads, so the manager gets the scripted network when it
    // asks for one. Ownership goes to the manager; ads_ just keeps a plain pointer to the same
    // object.
    runtime_.Service<ads_test::AdsImplFactory>().Set([this](ads_test::AdsManager&) -> std::unique_ptr<ads_test::IAdsImpl> {
      auto ads = std::make_unique<ads_test::ScriptedAds>(adsCalls_);
      ads_ = ads.get();
      return ads;
    });
    setup_->currencySprites = {{CurrencyType::Coin, {"images/currency/coin.png"}},
                               {CurrencyType::Gem, {"images/currency/gem.png"}},
                               {CurrencyType::Video, {"images/currency/video.png"}}};
  }

  /// Starts the ads manager in a first scene (it stays across loads).
  void StartAds() {
    Load("Preloader", [](platform::Scene& s) {
      s.CreateObject("Services").AddComponent<Templates::DelayHandler>();
      s.CreateObject("Ads").AddComponent<ads_test::AdsManager>();
    });
    Frame();
  }

  /// Loads a level with everything made so far and the shop, and runs its first frame.
  /// `edit` may change the scene after the shop is built.
  ShopViewer& LoadShop(ShopScreenLayout layout = {}, std::function<void(platform::Scene&, ShopViewer&)> edit = {}) {
    // The layout and edit are captured by value, so the scene builder holds its own copies.
    Load("Level", [this, layout, edit](platform::Scene& s) {
      platform::SceneObject& services = s.CreateObject("Services");
      Templates::ItemSystems::AddEconomyServices(services, *setup_);
      services.AddComponent<Templates::Observer>();
      services.AddComponent<Templates::DelayHandler>();
      platform::SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<platform::ui::Canvas>();
      ShopViewer& viewer = Templates::ItemSystems::ShopSystem::UI::BuildShopScreen(s, canvas, *setup_, layout);
      BuildCoins(s, canvas);
      // An empty function is the default and calling one would throw, hence the test.
      if (edit) edit(s, viewer);
    });
    Frame();
    return Viewer();
  }

  // Looked up on each call, so it stays right after another load. With no active viewer, at(0)
  // throws instead of giving a bad reference.
  ShopViewer& Viewer() { return *runtime_.FindAllActive<ShopViewer>().at(0); }

  /// Taps the centre of `object` (scrolled into view first when it lies in a scroll view):
  /// a press frame and a release frame.
  void Click(platform::SceneObject& object) {
    // Visits every ancestor, so nested scroll views are all scrolled. This must come before the
    // rectangle is read, because scrolling moves the object.
    for (platform::Transform* t = object.GetTransform().Parent(); t; t = t->Parent())
      if (auto* scroll = t->Owner().GetComponent<platform::ui::ScrollRect>())
        scroll->ScrollToShow(*object.GetComponent<platform::ui::RectTransform>());
    // Taken once and used for both events, so the release lands where the press did even if the
    // press frame moves the button.
    const platform::Vector2 at = object.GetComponent<platform::ui::RectTransform>()->ScreenRect().Center();
    runtime_.Input().PushPointerDown(at);
    Frame();
    runtime_.Input().PushPointerUp(at);
    Frame();
  }

  void OpenShop() { Click(Viewer().open->GetSceneObject()); }
  void CloseShop() { Click(Viewer().close->GetSceneObject()); }
  ExampleShopTab& Tab(const std::string& group) {
    // The cast is unchecked: these helpers rely on every tab in the viewer being an
    // ExampleShopTab.
    for (const auto& ref : Viewer().tabs) {
      auto* tab = static_cast<ExampleShopTab*>(ref.Get());
      if (tab->GroupName() == group) return *tab;
    }
    throw std::out_of_range("no tab " + group);
  }
  void SelectTab(const std::string& group) { Click(Tab(group).OpenTabButton()->GetSceneObject()); }
  // Searches all tabs, whichever is selected, so finding a button does not mean that it is on
  // screen. An unknown name throws and shows up in the test's failure.
  ShopItemButton& ItemButton(const std::string& item) {
    for (const auto& ref : Viewer().tabs)
      for (const auto& b : ref->itemButtons)
        if (b->ItemName() == item) return *b.Get();
    throw std::out_of_range("no item button " + item);
  }
  ExampleShopTab& TabOf(const std::string& item) {
    for (const auto& ref : Viewer().tabs)
      for (const auto& b : ref->itemButtons)
        if (b->ItemName() == item) return *static_cast<ExampleShopTab*>(ref.Get());
    throw std::out_of_range("no item button " + item);
  }
  void Select(const std::string& item) { Click(ItemButton(item).GetSceneObject()); }
  // The item serves only to find its tab, whose buy button is returned. Two items of one tab lead
  // to the same button, so call Select(item) before pressing it. Equip works the same way.
  BuyButton& Buy(const std::string& item) { return *TabOf(item).GetBuyButton(); }
  platform::SceneObject& Equip(const std::string& item) { return TabOf(item).EquipButton()->GetSceneObject(); }
  bool BuyShown(const std::string& item) { return Buy(item).GetSceneObject().ActiveInHierarchy(); }
  bool EquipShown(const std::string& item) { return Equip(item).ActiveInHierarchy(); }
  void PressBuy(const std::string& item) { Click(Buy(item).GetSceneObject()); }
  void PressEquip(const std::string& item) { Click(Equip(item)); }

  /// The ads network pays the video on screen.
  void PayVideo() {
    // The reward is reported before the close, and the frame afterwards lets the game react to
    // both.
    ads_->rewardedRewarded();
    ads_->rewardedClosed();
    Frame();
  }

  int32_t Amount(const char* currency) { return PlayerWallet::Instance().GetCurrencyCurrentValue(currency); }
  // Writes the stored setting, not the wallet object: a currency named "Coin" goes under the key
  // "CoinAmount". Amount, in contrast, asks the wallet.
  void SetAmount(const char* currency, int32_t amount) {
    runtime_.GetSettings().SetInt(std::string(currency) + "Amount", amount);
  }
  bool Owned(const std::string& item) {
    return Templates::ItemSystems::InventorySystem::Inventory::Instance().GetItem(item).IsUnlockedToUse();
  }
  bool Equipped(const std::string& item) {
    return Templates::ItemSystems::InventorySystem::Inventory::Instance().GetItem(item).IsEquipped();
  }
  // A null object counts as not shown, so a test can pass an optional part without checking it
  // first.
  static bool Shown(const platform::SceneObject* o) { return o && o->ActiveInHierarchy(); }
  template <class T>
  static bool ShownOf(const platform::Ref<T>& c) {
    return c.Get() && c->GetSceneObject().ActiveInHierarchy();
  }

  std::vector<std::string> adsCalls_;
  ads_test::ScriptedAds* ads_ = nullptr;

 private:
  // The coin counter (drawn over the shop), the pool of flying coins and the flight.
  void BuildCoins(platform::Scene& s, platform::SceneObject& canvas) {
    platform::SceneObject& counter = s.CreateObject("CoinCounter", &canvas.GetTransform());
    platform::ui::PlaceRect(counter, {1, 1}, {1, 1}, {1, 1}, {-40, -130}, {300, 96});
    auto& viewer = counter.AddComponent<Templates::UI::CurrencyViewer>();
    platform::SceneObject& coin = s.CreateObject("Coin", &counter.GetTransform());
    platform::ui::PlaceRect(coin, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {50, 0}, {76, 76});
    coin.AddComponent<platform::ui::Image>();
    viewer._coinImage = &coin;
    platform::SceneObject& amount = s.CreateObject("Amount", &counter.GetTransform());
    // The anchors stretch over the counter, so the size is relative: 300 - 100 = 200 wide, with
    // its centre at 150 + 40 = 190. The text spans 90 to 290 and clears the coin, which ends at 50
    // + 38 = 88.
    platform::ui::PlaceRect(amount, {0, 0}, {1, 1}, {0.5f, 0.5f}, {40, 0}, {-100, 0});
    viewer._coinsText = &amount.AddComponent<platform::ui::Text>();

    platform::SceneObject& templates = s.CreateObject("Templates", &canvas.GetTransform());
    // Keeps the coin template out of sight while it stays in the scene for the pool to use.
    templates.SetActive(false);
    platform::SceneObject& coinTemplate = s.CreateObject(Templates::UI::CoinAnimator::PoolCoinUI, &templates.GetTransform());
    platform::ui::PlaceRect(coinTemplate, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {72, 72});
    // Flying coins cross the shop's buttons and must not catch the taps meant for them.
    coinTemplate.AddComponent<platform::ui::Image>().raycastTarget = false;
    auto pool = std::make_shared<ObjectPooling::Pool>();
    pool->templateObject = &coinTemplate;
    s.CreateObject("Pooler", &canvas.GetTransform()).AddComponent<ObjectPooling::ObjectPooler>().pools.emplace_back(pool);
    platform::SceneObject& flight = s.CreateObject("CoinFlight", &canvas.GetTransform());
    platform::ui::PlaceRect(flight, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    flight.AddComponent<Templates::UI::CoinAnimator>();
  }
};

}  // namespace shop_test
