/*
 * Asks the wallet whether it covers a price, and puts a price on screen. The two are separate
 * steps: the caller passes `affordable` in, and showing a price does not consult the wallet.
 */
#include "shop_ui/shop_ui_parts.h"

#include "economy/player_wallet.h"
#include "economy/shop.h"

#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

bool CanAfford(Templates::CurrencyType currency, int32_t amount) {
  return PlayerWallet::Instance().HasCurrency(ToString(currency), amount);
}

void ShowPrice(const platform::Ref<platform::ui::Text>& amountText,
               const platform::Ref<platform::ui::Image>& currencyImage, Templates::CurrencyType currency,
               int32_t amount, bool affordable) {
  if (platform::ui::Text* price = amountText.Get()) {
    price->color = affordable ? kPriceAffordable : kPriceTooHigh;
    price->text = std::to_string(amount);
  }
  // Checked apart from the text, so a price without a picture still shows its amount.
  if (platform::ui::Image* picture = currencyImage.Get())
    picture->sprite = Shop::Instance().GetCurrencySprite(currency).path;
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
