/*
 * Presents one price as a button and passes its clicks on to listeners. Show works out
 * affordability once and uses it for both the price view and the lock, so the two agree. Nothing
 * here watches the wallet: the look stays until the next Show or SetButtonClickable.
 */
#include "shop_ui/buy_button.h"

#include "shop_ui/shop_ui_parts.h"

#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::BuyButton)

void BuyButton::VisitFields(platform::FieldVisitor& v) {
  v.Field("_button", _button);
  v.Field("_buyForBlock", _buyForBlock);
  v.Field("_priceAmountText", _priceAmountText);
  v.Field("_currencyImage", _currencyImage);
  v.Field("_oneVideoBlock", _oneVideoBlock);
  v.Field("buttonGroup", buttonGroup);
}

void BuyButton::OnCreated() {
  if (platform::ui::Button* b = _button.Get()) b->onClick.Add(platform::Delegate<>::Bind<&BuyButton::Click>(this));
}

void BuyButton::Click() {
  if (!OnClicked.Empty()) OnClicked.Invoke();
}

void BuyButton::Show(Templates::CurrencyType currencyType, int32_t priceAmount) {
  GetSceneObject().SetActive(true);
  const bool affordable = CanAfford(currencyType, priceAmount);
  UpdatePriceView(currencyType, priceAmount, affordable);
  SetButtonClickable(affordable);
}

void BuyButton::UpdatePriceView(Templates::CurrencyType currencyType, int32_t priceAmount, bool playerHasCurrency) {
  // One video selects the offer block; two videos, or one coin, select the amount block. Exactly
  // one of the two is chosen.
  const bool oneVideo = priceAmount == 1 && currencyType == Templates::CurrencyType::Video;
  ShowObject(_buyForBlock, !oneVideo);
  ShowObject(_oneVideoBlock, oneVideo);
  ShowPrice(_priceAmountText, _currencyImage, currencyType, priceAmount, playerHasCurrency);
}

void BuyButton::SetButtonClickable(bool hasCurrency) {
  platform::ui::CanvasGroup* group = buttonGroup.Get();
  // Without a group the price is still shown, but the button is neither dimmed nor locked.
  if (!group) return;
  group->alpha = hasCurrency ? 1.0f : 0.5f;
  group->interactable = hasCurrency;
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
