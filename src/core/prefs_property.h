#pragma once
/// A typed value bound to one stored-settings key, read and written on every access.
/// T is a 32-bit integer, bool (stored as the integers 1 and 0) or string; any other T
/// does not compile. Nothing is cached: the store is the only copy of the value.

#include "platform/runtime/runtime.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Templates {

template <class T>
class PrefsProperty {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, bool> || std::is_same_v<T, std::string>,
                "Not implemented for type: PrefsProperty holds a 32-bit integer, a bool or a string");

 public:
  /// Stores the key and the default; touches nothing in the store.
  PrefsProperty(std::string key, T defaultValue) : _key(std::move(key)), _defaultValue(std::move(defaultValue)) {}

  /// The stored value, or the default while the key is absent (the default is not written).
  T Value() const {
    platform::Settings& s = Store();
    if (!s.HasKey(_key)) return _defaultValue;
    if constexpr (std::is_same_v<T, int32_t>) {
      return s.GetInt(_key, _defaultValue);
    } else if constexpr (std::is_same_v<T, bool>) {
      return s.GetInt(_key, _defaultValue ? 1 : 0) == 1;
    } else {
      return s.GetString(_key, _defaultValue);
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

 private:
  static platform::Settings& Store() {
    platform::Runtime* rt = platform::Runtime::Current();
    if (!rt) throw std::logic_error("PrefsProperty: no runtime is running, so there is no settings store");
    return rt->GetSettings();
  }

  std::string _key;
  T _defaultValue;
};

}  // namespace Templates
