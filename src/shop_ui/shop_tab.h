#pragma once
/// Tabs of the shop window: `ShopTab`, the base of a page of item buttons, and `TabButton`,
/// the button that brings its tab to the front.
///
/// The shop viewer (shop_viewer.h) drives a tab through four operations: `Initialize` once,
/// before the viewer's first frame and before anything else; `UpdateItemsStatuses` to
/// refresh every item button and the tab's own controls; `OnShopClosed` to clear the page's
/// passing selection; `HasFreshItems` to tell whether an item of the tab is new to the
/// player. The base highlights the clicked item button and otherwise does nothing, so a
/// viewer over base tabs works: the highlight moves, the marker never shows. The tab that
/// sells items is `UniversalShopTab` (universal_shop_tab.h).
///
/// Pages lie on top of each other: selecting a tab moves its rectangle to the last place
/// among its siblings, so it is drawn (and tapped) above the others. Main thread only.

#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/element.h"
#include "platform/ui/rect_transform.h"
#include "shop_ui/shop_item_button.h"

#include <vector>

namespace Templates::ItemSystems::ShopSystem::UI {

class ShopTab;

class TabButton final : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<platform::ui::Button> button;
  platform::Ref<platform::SceneObject> selectedImage;  ///< shown while the tab is the selected one
  platform::Ref<ShopTab> tabToOpen;

  /// Raised with `tabToOpen` on every click: null when it is unset or gone. Handlers
  /// belong to this instance.
  platform::ui::InstanceEvent<ShopTab*> OnClickedOpenTab;

  void SetSelected(bool value);

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void Click();
};

class ShopTab : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<TabButton> openTabButton;
  /// Moved to the front of its siblings when the tab is selected.
  platform::Ref<platform::ui::RectTransform> rectTransform;
  /// The item buttons of the page, in order.
  std::vector<platform::Ref<ShopItemButton>> itemButtons;

  /// `openTabButton`, or null when it is unset or gone.
  TabButton* OpenTabButton() const { return openTabButton.Get(); }

  /// Base: adds the highlight handler to the click of every item button, in list order.
  virtual void Initialize();
  /// Base: nothing.
  virtual void UpdateItemsStatuses() {}
  /// Base: nothing.
  virtual void OnShopClosed() {}
  /// Base: false.
  virtual bool HasFreshItems() { return false; }

  /// Shows or hides the tab button's selected picture; selected, the tab also moves to the
  /// last place among its siblings, so it is drawn above the other tabs.
  void SetSelected(bool value);

  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void UpdateItemButtonsSelection(ShopItemButton& selectedItem);
};

}  // namespace Templates::ItemSystems::ShopSystem::UI
