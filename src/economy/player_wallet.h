#pragma once
/// The wallet: the player's currencies, kept across launches in the stored settings.
///
/// A scene-wide service (`PlayerWallet::Instance()`). It caches no amount: every read goes
/// to the stored settings, under the currency's name followed by "Amount" ("CoinAmount",
/// "GemAmount"). "Coin" and "Gem" are registered when the wallet first needs its map, any
/// other name on its first use. "Video" is refused: a price in videos is a per-item count
/// that the shop lowers itself, so the only question it may ask is `HasCurrency`, always yes.
///
/// `defaultCoins` counts only while "CoinAmount" is not stored; the first change of the
/// coin amount stores it. An amount never goes below zero through the wallet, and a change
/// that would take it outside the 32-bit signed range is refused; a refused change stores
/// nothing and raises no callback. Main thread only.

#include "core/singleton.h"
#include "economy/currency.h"
#include "platform/events/event.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Templates {

/// Raised when "Video" is asked for as a balance.
class VideoCurrencyError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// Raised by a decrease larger than the amount held.
class InsufficientCurrencyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Raised by a change whose result would not fit a 32-bit signed amount.
class CurrencyRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class PlayerWallet : public Singleton<PlayerWallet> {
 public:
  PlayerWallet() = default;
  /// A copy keeps the editor-set fields; it has no handlers and builds its own map.
  PlayerWallet(const PlayerWallet& other);

  /// Editor-set: the coin amount of a player whose "CoinAmount" is not stored yet (0 or more).
  int32_t defaultCoins = 0;

  /// Raised after every change of an amount (the new amount is stored by then), and once
  /// when the wallet is created if handlers were added before.
  platform::Event<> OnCurrencyChanged;

  /// Adds `value` (a negative value takes away, as `DecreaseCurrency` does).
  /// Throws `VideoCurrencyError`, `InsufficientCurrencyError` or `CurrencyRangeError`.
  void IncreaseCurrency(std::string_view type, int32_t value);
  /// Takes `value` away (a negative value adds). Same errors as `IncreaseCurrency`.
  void DecreaseCurrency(std::string_view type, int32_t value);
  /// True for "Video" whatever `amount` is; else whether the amount held is at least `amount`.
  bool HasCurrency(std::string_view type, int32_t amount);
  /// The amount held, read from the stored settings now. Throws `VideoCurrencyError`.
  int32_t GetCurrencyCurrentValue(std::string_view type);

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  using CurrencyMap = std::map<std::string, Currency, std::less<>>;

  CurrencyMap& Currencies();
  void InitializeCurrencies();
  void AddNewCurrencyType(std::string_view type, int32_t defaultAmount);
  void ChangeCurrency(std::string_view type, int64_t value);
  Currency& GetCurrency(std::string_view type);
  bool IsNewCurrencyTypeRequested(std::string_view type);
  static bool IsVideoCurrencyRequested(std::string_view type);
  [[noreturn]] static void ExOnVideoCurrencyRequested();

  std::optional<CurrencyMap> _currencies;
};

}  // namespace Templates
