#pragma once
/// What the item services share: their error types and a map keyed by text that can be
/// searched with a `std::string_view`.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Templates::ItemSystems {

/// An item (or gift) name that no group lists.
class ItemNotFoundError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

/// A group name, or a currency picture, that the data does not have.
class NoMatchingElementError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// Two items (or groups) of one service with the same name, or item data that breaks a rule
/// (a missing asset, a price below zero); raised while the service's map is built.
class ItemDataError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

}  // namespace Templates::ItemSystems
