/*
 * Gives each kind of currency its name text and ties a named currency to its stored amount.
 */
#include "economy/currency.h"

namespace Templates {

std::string ToString(CurrencyType type) {
  switch (type) {
    case CurrencyType::Coin:
      return "Coin";
    case CurrencyType::Video:
      return "Video";
    case CurrencyType::Gem:
      return "Gem";
  }
  return std::to_string(static_cast<int32_t>(type));
}

// `Type` is declared before `Current`, so it is already filled when the key is built from it:
// "Coin" gives "CoinAmount".
Currency::Currency(std::string type, int32_t defaultAmount)
    : Type(std::move(type)), Current(Type + "Amount", defaultAmount) {}

}  // namespace Templates
