#pragma once
/// What the browser build's standard library (emscripten's libc++ 13) lacks of the C++20
/// the code uses, so the same sources build there. Included into every C++ file of the
/// browser build only (cmake/wasm/libraries.cmake); the desktop build never sees it.
///
/// - `std::bit_cast`: the compiler's builtin.
/// - `<coroutine>`: this folder's `coroutine` file maps libc++'s coroutine support, which
///   libc++ 13 keeps under `std::experimental`, to `std`.
/// - `std::from_chars` and `std::to_chars` for `float`: written here with the results of
///   libstdc++'s (the desktop build's): the same accepted text, the same errors, and the
///   same shortest text that reads back as the same float. Content files written in one
///   build are therefore byte-identical to those written in the other (tested against
///   libstdc++ in tests/compat).
///
/// The float conversions are `compat::FloatFromChars` and `compat::FloatToChars` on every
/// target, so the desktop tests can hold them against the standard library's.

#include <bit>
#include <cerrno>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

namespace compat {

/// `std::from_chars(first, last, value)` for float in the general format, as libstdc++
/// answers it: an optional '-', then decimal digits with an optional point and exponent,
/// or "inf", "infinity", "nan", "nan(...)" in any case; no '+', no spaces, no hex. Out of
/// the float range (overflow, or a non-zero value that rounds to zero): `result_out_of_range`
/// with `value` unchanged and `ptr` past the number.
inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  const auto word = [&](const char* at, const char* w) {
    const size_t n = std::strlen(w);
    if (static_cast<size_t>(last - at) < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (lower(at[i]) != w[i]) return false;
    return true;
  };
  if (word(p, "inf")) {
    p += word(p, "infinity") ? 8 : 3;
    value = negative ? -INFINITY : INFINITY;
    return {p, std::errc()};
  }
  if (word(p, "nan")) {
    p += 3;
    if (p < last && *p == '(') {
      const char* q = p + 1;
      while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q < last && *q == ')') p = q + 1;
    }
    value = negative ? -NAN : NAN;
    return {p, std::errc()};
  }
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  bool digits = false, nonZero = false;
  while (p < last && isDigit(*p)) nonZero |= *p++ != '0', digits = true;
  if (p < last && *p == '.') {
    ++p;
    while (p < last && isDigit(*p)) nonZero |= *p++ != '0', digits = true;
  }
  if (!digits) return {first, std::errc::invalid_argument};
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < last && (*q == '+' || *q == '-')) ++q;
    if (q < last && isDigit(*q)) {
      while (q < last && isDigit(*q)) ++q;
      p = q;
    }
  }
  // strtof rounds correctly but wants a terminated text (and would read past the span).
  const size_t length = static_cast<size_t>(p - first);
  char small[64];
  std::string large;
  const char* text = small;
  if (length < sizeof small) {
    std::memcpy(small, first, length);
    small[length] = '\0';
  } else {
    large.assign(first, length);
    text = large.c_str();
  }
  const float parsed = std::strtof(text, nullptr);
  if (std::isinf(parsed) || (parsed == 0.0f && nonZero)) return {p, std::errc::result_out_of_range};
  value = parsed;
  return {p, std::errc()};
}

/// `std::to_chars(first, last, value)` for float, as libstdc++ writes it: the fewest
/// digits that read back as `value`, in plain or scientific notation, whichever is shorter
/// (plain on a tie); a whole number in plain notation is written exactly; "inf", "nan",
/// "-0" as such. `value_too_large` when the text does not fit.
inline std::to_chars_result FloatToChars(char* first, char* last, float value) {
  char text[64];
  size_t n = 0;
  const auto put = [&](char c) { text[n++] = c; };
  const auto putText = [&](const char* s) {
    while (*s) put(*s++);
  };
  if (std::signbit(value)) put('-');
  if (std::isnan(value)) {
    putText("nan");
  } else if (std::isinf(value)) {
    putText("inf");
  } else if (value == 0.0f) {
    put('0');
  } else {
    // fmt gives the same shortest digits (in its own notation): read them back as the
    // digits d1..dk and the power p of value = d1..dk × 10^p.
    const std::string shortest = fmt::format("{}", std::fabs(value));
    char digits[32];
    int count = 0, power = 0, fraction = 0;
    bool inFraction = false;
    size_t i = 0;
    for (; i < shortest.size() && shortest[i] != 'e'; ++i) {
      if (shortest[i] == '.') {
        inFraction = true;
        continue;
      }
      if (count == 0 && shortest[i] == '0') {  // leading zeros of 0.000d
        if (inFraction) ++fraction;
        continue;
      }
      digits[count++] = shortest[i];
      if (inFraction) ++fraction;
    }
    if (i < shortest.size()) power = std::atoi(shortest.c_str() + i + 1);
    power -= fraction;
    while (count > 1 && digits[count - 1] == '0') --count, ++power;

    const int exponent = count - 1 + power;  // of the scientific form d.ddd e±xx
    const int absExponent = exponent < 0 ? -exponent : exponent;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (absExponent >= 100 ? 3 : 2);
    const int plainLength = power >= 0 ? count + power : (count + power > 0 ? count + 1 : 2 - power);
    if (plainLength <= scientificLength) {
      if (power >= 0) {
        // A whole number: exactly (it has fewer than 16 digits here, see the lengths).
        const auto whole = static_cast<unsigned long long>(std::fabs(value));
        const auto r = std::to_chars(text + n, text + sizeof text, whole);
        n = static_cast<size_t>(r.ptr - text);
      } else if (count + power > 0) {
        for (int k = 0; k < count; ++k) {
          if (k == count + power) put('.');
          put(digits[k]);
        }
      } else {
        putText("0.");
        for (int k = 0; k < -(count + power); ++k) put('0');
        for (int k = 0; k < count; ++k) put(digits[k]);
      }
    } else {
      put(digits[0]);
      if (count > 1) put('.');
      for (int k = 1; k < count; ++k) put(digits[k]);
      put('e');
      put(exponent < 0 ? '-' : '+');
      if (absExponent >= 100) put(static_cast<char>('0' + absExponent / 100));
      put(static_cast<char>('0' + absExponent / 10 % 10));
      put(static_cast<char>('0' + absExponent % 10));
    }
  }
  if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
  std::memcpy(first, text, n);
  return {first + n, std::errc()};
}

}  // namespace compat

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return compat::FloatFromChars(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, float value) { return compat::FloatToChars(first, last, value); }

}  // namespace std
#endif
