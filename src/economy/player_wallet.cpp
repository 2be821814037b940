/*
 * Keeps the player's currency amounts and announces their changes. Increases and decreases both
 * become one signed 64-bit change, which is checked, stored and only then announced. Each lookup
 * first refuses "Video", then registers an unknown name with a default of 0. The map is built on
 * first need, so the wallet can answer before its creation callback has run.
 */
#include "economy/player_wallet.h"

#include <fmt/format.h>

#include <limits>

namespace Templates {

SHEARBALL_COMPONENT(Templates::PlayerWallet)

namespace {
constexpr std::string_view kVideo = "Video";
}  // namespace

PlayerWallet::PlayerWallet(const PlayerWallet& other) : Singleton(other), defaultCoins(other.defaultCoins) {}

void PlayerWallet::OnCreated() {
  if (defaultCoins < 0) {
    platform::log::Error("PlayerWallet on '{}': defaultCoins must be 0 or more, found {}; 0 is used",
                         GetSceneObject().GetName().View(), defaultCoins);
    defaultCoins = 0;
  }
  // Components that looked the wallet up before it existed hear of the amounts now.
  if (!OnCurrencyChanged.Empty()) OnCurrencyChanged.Invoke();
}

void PlayerWallet::IncreaseCurrency(std::string_view type, int32_t value) { ChangeCurrency(type, value); }

void PlayerWallet::DecreaseCurrency(std::string_view type, int32_t value) {
  // Negated in 64 bits: the lowest 32-bit value has no 32-bit opposite.
  ChangeCurrency(type, -static_cast<int64_t>(value));
}

bool PlayerWallet::HasCurrency(std::string_view type, int32_t amount) {
  // Must come before the amount is read, since asking for a "Video" balance throws. For any other
  // new name the question itself registers the currency.
  if (IsVideoCurrencyRequested(type)) return true;
  return GetCurrencyCurrentValue(type) >= amount;
}

int32_t PlayerWallet::GetCurrencyCurrentValue(std::string_view type) { return GetCurrency(type).Current.Value(); }

PlayerWallet::CurrencyMap& PlayerWallet::Currencies() {
  if (!_currencies) InitializeCurrencies();
  return *_currencies;
}

void PlayerWallet::InitializeCurrencies() {
  // The empty map must exist before the first registration: `AddNewCurrencyType` goes through
  // `Currencies()`, which would otherwise call this method again without end.
  _currencies.emplace();
  AddNewCurrencyType("Coin", defaultCoins);
  AddNewCurrencyType("Gem", 0);
}

void PlayerWallet::AddNewCurrencyType(std::string_view type, int32_t defaultAmount) {
  Currencies().emplace(std::string(type), Currency(std::string(type), defaultAmount));
}

void PlayerWallet::ChangeCurrency(std::string_view type, int64_t value) {
  Currency& currency = GetCurrency(type);
  const int64_t current = currency.Current.Value();
  // Summed in 64 bits so the checks see the true result. Holding 50 and taking 80 gives -30 and is
  // refused; holding 2147483647 and adding 1 gives 2147483648, which is out of range.
  const int64_t next = current + value;
  // Only a decrease is stopped at zero. If the stored amount is already negative, say -10, adding
  // 5 is accepted and gives -5.
  if (value < 0 && next < 0)
    throw InsufficientCurrencyError("Player has no " + std::string(type) +
                                    " currency. Check currency with HasCurrency(type, amount).");
  if (next > std::numeric_limits<int32_t>::max() || next < std::numeric_limits<int32_t>::min())
    throw CurrencyRangeError(fmt::format(
        "Changing the {} amount by {} would take it from {} to {}, outside the range of a 32-bit signed amount "
        "({}..{}); nothing was changed.",
        type, value, current, next, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  currency.Current.SetValue(static_cast<int32_t>(next));
  // A change of 0 gets here too and raises the event.
  if (!OnCurrencyChanged.Empty()) OnCurrencyChanged.Invoke();
}

Currency& PlayerWallet::GetCurrency(std::string_view type) {
  if (IsVideoCurrencyRequested(type)) ExOnVideoCurrencyRequested();
  if (IsNewCurrencyTypeRequested(type)) AddNewCurrencyType(type, 0);
  // The lines above make sure the entry exists, so the result needs no check. References into a
  // `std::map` stay valid when other currencies are added later.
  return Currencies().find(type)->second;
}

bool PlayerWallet::IsNewCurrencyTypeRequested(std::string_view type) {
  const CurrencyMap& map = Currencies();
  return map.find(type) == map.end();
}

bool PlayerWallet::IsVideoCurrencyRequested(std::string_view type) { return type == kVideo; }

void PlayerWallet::ExOnVideoCurrencyRequested() {
  throw VideoCurrencyError(
      "If the price of the product is a video, then the required number of videos for the purchase of the product "
      "should automatically decrease after each viewing of the video for this product. Implemented in Universal Shop "
      "Tab.");
}

void PlayerWallet::VisitFields(platform::FieldVisitor& v) { v.Field("defaultCoins", defaultCoins); }

}  // namespace Templates
