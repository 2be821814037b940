#pragma once
// Checks for command-line numbers that CLI11's own ranges let through: "nan" compares
// false both ways, and an integer beyond its type saturates or wraps.

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace shearball {

/// A finite number from `min` to `max` (both included).
inline CLI::Validator FiniteRange(double min, double max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v) || v < min ||
            v > max) {
          return fmt::format("'{}' is not a number from {} to {}", text.size() > 40 ? text.substr(0, 37) + "..." : text,
                             min, max);
        }
        return {};
      },
      fmt::format("NUMBER in [{} - {}]", min, max));
}

/// A whole number from 0 to 2^64 − 1, written in decimal digits only.
inline CLI::Validator Unsigned64() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        uint64_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
          return fmt::format("'{}' is not a whole number from 0 to {}",
                             text.size() > 40 ? text.substr(0, 37) + "..." : text, UINT64_MAX);
        }
        return {};
      },
      "UINT64");
}

}  // namespace shearball
