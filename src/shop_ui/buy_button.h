#pragma once
/// The single purchase button of a tab: shows the price of the chosen item, dimmed and
/// unclickable while the player cannot pay it.
///
/// Two layouts: one with an amount and a currency picture (`_buyForBlock`), and one that
/// offers the item for a single video (`_oneVideoBlock`, shown for a price of exactly one
/// video). `Show` activates the button; its tab hides it. A price in videos is always
/// affordable. Main thread only.

#include "economy/currency.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/element.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>

namespace Templates::ItemSystems::ShopSystem::UI {

class BuyButton final : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<platform::ui::Button> _button;
  platform::Ref<platform::SceneObject> _buyForBlock;  ///< amount and currency picture
  platform::Ref<platform::ui::Text> _priceAmountText;
  platform::Ref<platform::ui::Image> _currencyImage;
  platform::Ref<platform::SceneObject> _oneVideoBlock;  ///< the offer for a single video
  platform::Ref<platform::ui::CanvasGroup> buttonGroup;  ///< dims and locks the whole button

  /// Raised on every click (the button ignores clicks while nobody listens). Handlers
  /// belong to this instance.
  platform::ui::InstanceEvent<> OnClicked;

  /// Activates the button and shows `priceAmount` of `currencyType`: in white, at full
  /// opacity and clickable when the wallet can pay it; in red, at half opacity and not
  /// clickable otherwise.
  void Show(Templates::CurrencyType currencyType, int32_t priceAmount);
  /// Full opacity and interactable when `hasCurrency`, half opacity and locked otherwise.
  void SetButtonClickable(bool hasCurrency);

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void Click();
  void UpdatePriceView(Templates::CurrencyType currencyType, int32_t priceAmount, bool playerHasCurrency);
};

}  // namespace Templates::ItemSystems::ShopSystem::UI
