/*
 * Keeps a text equal to the wallet's coin amount: `OnStart` subscribes to the wallet and writes
 * the amount once, and each change runs the same update again.
 */
#include "economy/currency_viewer.h"

#include "economy/player_wallet.h"

#include <string>

namespace Templates::UI {

SHEARBALL_COMPONENT(Templates::UI::CurrencyViewer)

platform::Transform& CurrencyViewer::CoinImage() const { return _coinImage->GetTransform(); }

void CurrencyViewer::UpdateCoinsTextInstantly() {
  _coinsText->text = std::to_string(PlayerWallet::Instance().GetCurrencyCurrentValue("Coin"));
}

void CurrencyViewer::OnStart() {
  // Never removed: the wallet and the counter end with the same scene.
  PlayerWallet::Instance().OnCurrencyChanged.Add(platform::Delegate<>::Bind<&CurrencyViewer::UpdateCoinsTextInstantly>(this));
  // The event reports later changes only, so the starting amount has to be written here.
  UpdateCoinsTextInstantly();
}

void CurrencyViewer::VisitFields(platform::FieldVisitor& v) {
  v.Field("_coinsText", _coinsText);
  v.Field("_coinImage", _coinImage);
}

}  // namespace Templates::UI
