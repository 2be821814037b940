/*
 * Connects the shop's buttons, its tabs, the wallet and the level's end. All wiring happens in
 * `OnStart`; after that the code only reacts to events. It keeps no open or closed flag of its
 * own: the active state of the scene objects is the state. What a tab shows is left to the tab,
 * which the viewer tells when to refresh.
 */
#include "shop_ui/shop_viewer.h"

#include "core/observer.h"
#include "economy/player_wallet.h"
#include "shop_ui/shop_ui_parts.h"

namespace Templates::ItemSystems::ShopSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::ShopViewer)
SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::HideOnGameStart)

namespace {
using platform::Delegate;
}

void ShopViewer::VisitFields(platform::FieldVisitor& v) {
  v.Field("container", container);
  v.Field("open", open);
  v.Field("close", close);
  v.Field("newItemIndicator", newItemIndicator);
  platform::VisitList(v, "tabs", tabs);
}

void ShopViewer::OnStart() {
  if (platform::ui::Button* b = open.Get()) b->onClick.Add(Delegate<>::Bind<&ShopViewer::OpenShop>(this));
  if (platform::ui::Button* b = close.Get()) b->onClick.Add(Delegate<>::Bind<&ShopViewer::CloseShop>(this));
  for (const auto& ref : tabs) {
    ShopTab* tab = ref.Get();
    // An empty slot in the list is passed over, so the tabs after it are still wired.
    if (!tab) continue;
    tab->Initialize();
    if (TabButton* tabButton = tab->OpenTabButton())
      tabButton->OnClickedOpenTab.Add(Delegate<ShopTab*>::Bind<&ShopViewer::SwitchTabs>(this));
  }
  UpdateNewItemsIndication();
  PlayerWallet& wallet = PlayerWallet::Instance();
  wallet.OnCurrencyChanged.Add(Delegate<>::Bind<&ShopViewer::UpdateTabsItemsStatuses>(this));
  wallet.OnCurrencyChanged.Add(Delegate<>::Bind<&ShopViewer::UpdateNewItemsIndication>(this));
  // A scene without a hub (a shop on its own) has no level to end.
  if (Observer::Exists()) {
    Observer& hub = Observer::Instance();
    hub.OnWinLevel.Add(Delegate<>::Bind<&ShopViewer::Hide>(this));
    hub.OnLoseLevel.Add(Delegate<>::Bind<&ShopViewer::Hide>(this));
  }
}

bool ShopViewer::IsOpen() const {
  // Asks for the state in the hierarchy, so a window whose own switch is on still counts as closed
  // while a parent is inactive.
  const platform::SceneObject* window = container.Get();
  return window && window->ActiveInHierarchy();
}

void ShopViewer::OpenShop() {
  ShowObjectOf(open, false);
  ShowObject(container, true);
  // Wallet changes refresh the tabs even while the shop is closed; this call also picks up changes
  // that did not go through the wallet.
  UpdateTabsItemsStatuses();
}

void ShopViewer::CloseShop() {
  ShowObjectOf(open, true);
  ShowObject(container, false);
  for (const auto& ref : tabs)
    if (ShopTab* tab = ref.Get()) tab->OnShopClosed();
  // Items looked at while the shop was open may no longer be fresh, and looking at one does not
  // change the wallet, so the marker is worked out again here.
  UpdateNewItemsIndication();
}

void ShopViewer::Hide() { GetSceneObject().SetActive(false); }

void ShopViewer::SwitchTabs(ShopTab* clickedTab) {
  if (!clickedTab) throw platform::MissingReferenceError("Reference to shop tab in tab button is null.");
  // Visits every tab, not just the old and the new one, so no record of the previous tab is
  // needed. A tab outside the list would leave all listed ones deselected.
  for (const auto& ref : tabs)
    if (ShopTab* tab = ref.Get()) tab->SetSelected(tab == clickedTab);
}

void ShopViewer::UpdateTabsItemsStatuses() {
  for (const auto& ref : tabs)
    if (ShopTab* tab = ref.Get()) tab->UpdateItemsStatuses();
}

void ShopViewer::UpdateNewItemsIndication() {
  bool fresh = false;
  for (const auto& ref : tabs) {
    ShopTab* tab = ref.Get();
    if (tab && tab->HasFreshItems()) {
      fresh = true;
      // One fresh item in one tab settles the answer, so the remaining tabs are not asked.
      break;
    }
  }
  ShowObject(newItemIndicator, fresh);
}

void HideOnGameStart::OnStart() {
  // Takes the hub without asking `Exists` first, unlike the viewer: this component belongs in a
  // scene that has one.
  Observer::Instance().OnStartGame.Add(Delegate<>::Bind<&HideOnGameStart::Hide>(this));
}

void HideOnGameStart::Hide() { GetSceneObject().SetActive(false); }

}  // namespace Templates::ItemSystems::ShopSystem::UI
