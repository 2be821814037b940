/*
 * Keeps a label equal to the wallet's balance of one currency by rewriting the whole text on each
 * change notice, whichever currency changed.
 */
#include "shop_ui/currency_amount_text.h"

#include "economy/player_wallet.h"

#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::CurrencyAmountText)

void CurrencyAmountText::VisitFields(platform::FieldVisitor& v) {
  v.Field("currency", currency, platform::Range{Templates::CurrencyType::Coin, Templates::CurrencyType::Gem});
  v.Field("text", text);
}

void CurrencyAmountText::OnStart() {
  // The event reports only later changes, so the direct call below supplies the first text.
  PlayerWallet::Instance().OnCurrencyChanged.Add(platform::Delegate<>::Bind<&CurrencyAmountText::UpdateText>(this));
  UpdateText();
}

void CurrencyAmountText::UpdateText() {
  // A label with no text assigned is left alone, without a log entry.
  platform::ui::Text* t = text.Get();
  if (!t) return;
  // Videos are a price, never a balance: there is no amount to show.
  t->text = currency == Templates::CurrencyType::Video
                ? std::string()
                : std::to_string(PlayerWallet::Instance().GetCurrencyCurrentValue(ToString(currency)));
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
