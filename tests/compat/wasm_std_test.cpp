// compat::FloatFromChars and compat::FloatToChars stand in for std::from_chars and
// std::to_chars on float in the browser build. Content files are written and read with
// them there, so they must answer exactly as libstdc++ does here: the same numbers, the
// same errors, the same characters.
#include "compat/wasm/wasm_std.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Parsed {
  std::errc ec;
  ptrdiff_t used;
  uint32_t bits;  // of the value after the call (starts as a marker: unchanged shows)
};

constexpr float kMarker = 42.0f;

Parsed ParseStd(const std::string& s) {
  float v = kMarker;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return {r.ec, r.ptr - s.data(), std::bit_cast<uint32_t>(v)};
}

Parsed ParseCompat(const std::string& s) {
  float v = kMarker;
  const auto r = compat::FloatFromChars(s.data(), s.data() + s.size(), v);
  return {r.ec, r.ptr - s.data(), std::bit_cast<uint32_t>(v)};
}

void ExpectSameParse(const std::string& s) {
  const Parsed want = ParseStd(s), got = ParseCompat(s);
  EXPECT_EQ(got.ec, want.ec) << "'" << s << "'";
  EXPECT_EQ(got.used, want.used) << "'" << s << "'";
  // NaNs may differ in payload only.
  const float w = std::bit_cast<float>(want.bits), g = std::bit_cast<float>(got.bits);
  if (std::isnan(w)) {
    EXPECT_TRUE(std::isnan(g) && std::signbit(g) == std::signbit(w)) << "'" << s << "'";
  } else {
    EXPECT_EQ(got.bits, want.bits) << "'" << s << "' reads as " << g << ", not " << w;
  }
}

std::string WriteStd(float v) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string WriteCompat(float v) {
  char buffer[64];
  const auto r = compat::FloatToChars(buffer, buffer + sizeof buffer, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buffer, r.ptr);
}

TEST(FloatFromChars, AcceptsAndRefusesTheSameTextsAsTheStandardLibrary) {
  const std::vector<std::string> texts = {
      // plain numbers, signs, points, exponents
      "0", "-0", "1", "-1", "00012", "1.", ".5", "-.5", ".", "-", "", "1.5e3", "1.5E-3", "1e", "1e+", "1e-", "2e+x",
      "1.5e3x", "12abc", "+1", " 1", "\t1", "0x10", "0X1p3", "1,5", "1_000",
      // rounding: halfway cases and long digit strings
      "16777217", "16777219", "0.1", "3.14159265358979323846264338327950288", "1.00000005960464477539062",
      "1.000000059604644775390625", "1.0000000596046447753906251", "0.000000000000000000000000000000000000000000001",
      std::string(400, '9'), "0." + std::string(300, '0') + "1", std::string(120, '1') + "e-100",
      // range: the largest float, overflow, subnormals, underflow to zero
      "3.4028234e38", "3.40282347e38", "3.4028235e38", "3.40282357e38", "3.4028236e38", "1e39", "-1e39", "1e-38",
      "1.17549435e-38", "1e-40", "-1e-40", "1.4e-45", "1e-45", "7e-46", "7.1e-46", "1e-46", "1e-50", "0e-999", "0e999",
      "1e99999999999",
      // words
      "inf", "-inf", "INF", "Infinity", "-INFINITY", "infin", "infinit", "nan", "-nan", "NaN", "nan()", "nan(123)",
      "nan(abc_9)", "nan(", "nan(1", "nan(-)", "in", "na"};
  for (const std::string& s : texts) ExpectSameParse(s);
}

TEST(FloatFromChars, ReadsWhatPrintfWritesAsTheStandardLibraryDoes) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<uint32_t> bits;
  char buffer[64];
  for (int i = 0; i < 20000; ++i) {
    const float f = std::bit_cast<float>(bits(random));
    if (std::isnan(f)) continue;
    for (const char* format : {"%.9g", "%.6g", "%.17g", "%.3e", "%.12f"}) {
      std::snprintf(buffer, sizeof buffer, format, static_cast<double>(f));
      ExpectSameParse(buffer);
    }
  }
}

TEST(FloatToChars, WritesTheSameCharactersAsTheStandardLibrary) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values = {
      0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.5f, 100.0f, 1e7f, 1e15f, 1e16f, 1e20f, 123456789.0f, 12345678.0f, 1234567.0f,
      16777216.0f, 16777218.0f, 0.001f, 0.0001f, 1.5e-5f, 3.4028235e38f, -3.4028235e38f, 1.17549435e-38f, 1e-40f,
      1e-45f, std::numeric_limits<float>::denorm_min(), inf, -inf, 65536.0f, 1e6f, 1e8f, 9.999999e14f, 0.3f, 2.5f,
      0.30000001f, 1.0f / 3.0f, 299792458.0f};
  for (const float v : values) EXPECT_EQ(WriteCompat(v), WriteStd(v)) << v;
  EXPECT_EQ(WriteCompat(std::numeric_limits<float>::quiet_NaN()), WriteStd(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(WriteCompat(-std::numeric_limits<float>::quiet_NaN()), WriteStd(-std::numeric_limits<float>::quiet_NaN()));
  // Every power of ten a float holds, and its neighbours.
  for (int e = -45; e <= 38; ++e) {
    const float p = std::pow(10.0f, static_cast<float>(e));
    for (const float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, inf)}) EXPECT_EQ(WriteCompat(v), WriteStd(v)) << v;
  }
}

TEST(FloatToChars, MatchesTheStandardLibraryAcrossTheWholeFloatRange) {
  // One bit pattern in 4099 (about a million floats: every exponent, many mantissas),
  // and each text must read back as the float it came from.
  for (uint64_t b = 0; b <= 0xffffffffu; b += 4099) {
    const float v = std::bit_cast<float>(static_cast<uint32_t>(b));
    if (std::isnan(v)) continue;
    const std::string got = WriteCompat(v);
    ASSERT_EQ(got, WriteStd(v)) << "bits " << b;
    float back = 0.0f;
    compat::FloatFromChars(got.data(), got.data() + got.size(), back);
    ASSERT_EQ(std::bit_cast<uint32_t>(back), static_cast<uint32_t>(b)) << got;
  }
}

TEST(FloatToChars, ReportsATooSmallBufferLikeTheStandardLibrary) {
  char small[4];
  const auto want = std::to_chars(small, small + sizeof small, 1.5e-5f);
  const auto got = compat::FloatToChars(small, small + sizeof small, 1.5e-5f);
  EXPECT_EQ(got.ec, want.ec);
  EXPECT_EQ(got.ptr, want.ptr);
  EXPECT_EQ(want.ec, std::errc::value_too_large);
}

}  // namespace
