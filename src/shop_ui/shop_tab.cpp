/*
 * Carries a click outwards at two levels. A tab button hands its `tabToOpen` to whoever listens,
 * and that listener picks the selected tab and comes back through `SetSelected`; a tab keeps the
 * highlight on one of its item buttons without outside help.
 */
#include "shop_ui/shop_tab.h"

#include "shop_ui/shop_ui_parts.h"

namespace Templates::ItemSystems::ShopSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::TabButton)
SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::ShopTab)

void TabButton::VisitFields(platform::FieldVisitor& v) {
  v.Field("button", button);
  v.Field("selectedImage", selectedImage);
  v.Field("tabToOpen", tabToOpen);
}

void TabButton::OnCreated() {
  if (platform::ui::Button* b = button.Get()) b->onClick.Add(platform::Delegate<>::Bind<&TabButton::Click>(this));
}

void TabButton::Click() { OnClickedOpenTab.Invoke(tabToOpen.Get()); }

void TabButton::SetSelected(bool value) { ShowObject(selectedImage, value); }

void ShopTab::VisitFields(platform::FieldVisitor& v) {
  v.Field("openTabButton", openTabButton);
  v.Field("rectTransform", rectTransform);
  platform::VisitList(v, "itemButtons", itemButtons);
}

void ShopTab::Initialize() {
  for (const auto& ref : itemButtons)
    if (ShopItemButton* b = ref.Get())
      b->OnClicked.Add(platform::Delegate<ShopItemButton&>::Bind<&ShopTab::UpdateItemButtonsSelection>(this));
}

void ShopTab::SetSelected(bool value) {
  if (TabButton* tabButton = openTabButton.Get()) tabButton->SetSelected(value);
  // A deselected tab keeps its place among its siblings: the selected one moving last is enough to
  // cover it.
  if (!value) return;
  if (platform::ui::RectTransform* rect = rectTransform.Get()) rect->GetTransform().SetAsLastSibling();
}

void ShopTab::UpdateItemButtonsSelection(ShopItemButton& selectedItem) {
  // Compares addresses, so with three buttons and the second one clicked the calls are false,
  // true, false.
  for (const auto& ref : itemButtons)
    if (ShopItemButton* b = ref.Get()) b->SetSelected(b == &selectedItem);
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
