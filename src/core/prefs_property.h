#pragma once
/// A typed value bound to one stored-settings key, read and written on every access.
/// T is a 32-bit integer, bool (stored as the integers 1 and 0) or string; any other T
/// does not compile. Nothing is cached: the store is the only copy of the value.
///
/// Stored settings come from outside (an edited or damaged store, another version of the
/// game), so a read checks what it finds:
///  - a value of another type (a text or a float under an integer key, NULL, a number under
///    a string key) reads as the default;
///  - an integer property may declare the range its value must lie in; a stored value
///    outside it reads as the nearest end of the range.
/// Either way the store keeps the value until the key is written, and one warning per key
/// and store names the key, what it holds and what it reads as.

#include "platform/runtime/runtime.h"
#include "platform/serialization/fields.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Templates {

namespace detail {
/// Logs (once per key and store) that `key` holds `held`, which is not `wanted` ("an integer"), and reads
/// as `readsAs`.
void ReportUnusableSetting(platform::Settings& store, std::string_view key, const platform::Settings::Value& held,
                           std::string_view wanted, std::string_view readsAs);
/// Logs (once per key and store) that `key` holds `held`, outside `range`, and reads as `readsAs`.
void ReportSettingOutOfRange(platform::Settings& store, std::string_view key, int32_t held,
                             platform::Range<int32_t> range, int32_t readsAs);
}  // namespace detail

template <class T>
class PrefsProperty {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, bool> || std::is_same_v<T, std::string>,
                "Not implemented for type: PrefsProperty holds a 32-bit integer, a bool or a string");

 public:
  /// Stores the key and the default; touches nothing in the store.
  PrefsProperty(std::string key, T defaultValue) : _key(std::move(key)), _defaultValue(std::move(defaultValue)) {}
  /// An integer whose stored value must lie in `range` (which holds the default).
  PrefsProperty(std::string key, T defaultValue, platform::Range<int32_t> range)
    requires std::is_same_v<T, int32_t>
      : _key(std::move(key)), _defaultValue(defaultValue), _range(range) {}

  /// The stored value, or the default while the key is absent (the default is not written).
  T Value() const {
    platform::Settings& s = Store();
    const platform::Settings::Value* held = s.Find(_key);
    if (!held) return _defaultValue;
    if constexpr (std::is_same_v<T, std::string>) {
      if (const std::string* text = std::get_if<std::string>(held)) return *text;
      detail::ReportUnusableSetting(s, _key, *held, "a text", "\"" + _defaultValue + "\"");
      return _defaultValue;
    } else {
      const int32_t* number = std::get_if<int32_t>(held);
      if (!number) {
        detail::ReportUnusableSetting(s, _key, *held, "an integer", ToText(_defaultValue));
        return _defaultValue;
      }
      if constexpr (std::is_same_v<T, bool>) {
        return *number == 1;
      } else {
        if (_range.Contains(*number)) return *number;
        const int32_t nearest = *number < _range.min ? _range.min : _range.max;
        detail::ReportSettingOutOfRange(s, _key, *number, _range, nearest);
        return nearest;
      }
    }
  }

  /// Writes the value at once (durable when this returns).
  void SetValue(const T& value) {
    platform::Settings& s = Store();
    if constexpr (std::is_same_v<T, int32_t>) {
      s.SetInt(_key, value);
    } else if constexpr (std::is_same_v<T, bool>) {
      s.SetInt(_key, value ? 1 : 0);
    } else {
      s.SetString(_key, value);
    }
  }

  const std::string& Key() const { return _key; }
  const T& DefaultValue() const { return _defaultValue; }
  /// The range an integer's stored value is read within (the whole 32-bit range unless given).
  platform::Range<int32_t> ValueRange() const { return _range; }

 private:
  static platform::Settings& Store() {
    platform::Runtime* rt = platform::Runtime::Current();
    if (!rt) throw std::logic_error("PrefsProperty: no runtime is running, so there is no settings store");
    return rt->GetSettings();
  }
  static std::string ToText(bool value) { return value ? "true" : "false"; }
  static std::string ToText(int32_t value) { return std::to_string(value); }

  std::string _key;
  T _defaultValue;
  platform::Range<int32_t> _range{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
};

}  // namespace Templates
