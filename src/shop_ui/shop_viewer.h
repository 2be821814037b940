#pragma once
/// The shop window of the start screen: a button opens it, a button closes it, tab buttons
/// switch between its tabs, and a marker on the opening button tells the player that some
/// tab holds items new to them.
///
/// Before its first frame the viewer wires its buttons, initializes every tab (once, in
/// list order), shows the marker when a tab has fresh items, and from then on refreshes
/// every tab and the marker on every change of the wallet, open or not. Opening hides the
/// open button, shows the window and refreshes the tabs; closing shows the open button,
/// hides the window, lets every tab clear its highlight and refreshes the marker. When the
/// level is won or lost the viewer deactivates its own scene object, which takes the whole
/// shop (window, open button, marker) off the screen until the next scene. None of these
/// handlers is removed: they live as long as the scene.
///
/// The viewer sets no state at start: which tab is in front and whether the window shows
/// are as the scene was made, until the first click. Main thread only.

#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "shop_ui/shop_tab.h"

#include <vector>

namespace Templates::ItemSystems::ShopSystem::UI {

class ShopViewer final : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<platform::SceneObject> container;  ///< the window; shown while the shop is open
  platform::Ref<platform::ui::Button> open;   ///< opens the shop; hidden while it is open
  platform::Ref<platform::ui::Button> close;  ///< closes the shop
  platform::Ref<platform::SceneObject> newItemIndicator;  ///< shown while any tab has fresh items
  std::vector<platform::Ref<ShopTab>> tabs;  ///< every tab of the window, in order

  /// Selects `clickedTab` and deselects every other tab. Throws
  /// `platform::MissingReferenceError` ("Reference to shop tab in tab button is null.")
  /// when it is null; no tab changes then.
  void SwitchTabs(ShopTab* clickedTab);
  /// `UpdateItemsStatuses()` on every tab, in list order.
  void UpdateTabsItemsStatuses();

  /// The window shows (read-only; tools and tests).
  bool IsOpen() const;

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void OpenShop();
  void CloseShop();
  void Hide();
  void UpdateNewItemsIndication();
};

/// Takes its scene object off the screen when the match starts (the hub's `OnStartGame`):
/// on the shop's root object it makes the shop a part of the start screen only, so no one
/// shops while the clock runs.
class HideOnGameStart final : public platform::Component {
 public:
  void OnStart() override;

 private:
  void Hide();
};

}  // namespace Templates::ItemSystems::ShopSystem::UI
