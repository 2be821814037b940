#pragma once
/// Currencies: the kinds of price and balance, and one stored amount per currency name.
///
/// The wallet and every caller address a currency by its name text ("Coin", "Video",
/// "Gem"), which is also the start of its stored-settings key ("CoinAmount"). `Video` is a
/// kind of price only (a count of rewarded videos per item), never a balance.

#include "core/prefs_property.h"

#include <cstdint>
#include <string>

namespace Templates {

/// Stored as a 32-bit integer in content files.
enum class CurrencyType : int32_t { Coin = 0, Video = 1, Gem = 2 };

/// The name text of `type`: "Coin", "Video" or "Gem"; a value outside the enumeration is
/// written as its number (so it can never pass for one of the three).
std::string ToString(CurrencyType type);

/// One registered currency: its name and its amount in the stored settings.
class Currency {
 public:
  /// Stores the name and binds the amount to the key `type` + "Amount" with
  /// `defaultAmount` while that key is absent. Reads and writes nothing.
  Currency(std::string type, int32_t defaultAmount);

  std::string Type;
  PrefsProperty<int32_t> Current;
};

}  // namespace Templates
