/*
 * Packs a placement's position and rotation into fourteen bytes, unpacks them, and converts bytes
 * to and from base64. PackedBounds has to come first: its power of two sets the position step, and
 * AppendPackedRow and ReadPackedRow must be given the same one. AppendPackedRow settles the
 * rotation before it writes, because StableRotation may find no integers that survive loading. The
 * functions share constants and a lookup table but keep no state between calls.
 */
#include "platform/serialization/packed_rows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform::content_internal {

namespace {

// One below the largest 16-bit value, so a component near 1 can still be rounded up.
constexpr float kRotationScale = 32766.0f;

void PutInt16(std::vector<uint8_t>& out, int v) {
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  out.push_back(static_cast<uint8_t>(u & 0xff));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

// The cast to int16_t brings the sign back: the bytes FE FF are 0xFFFE, which becomes -2.
int GetInt16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

Quaternion RotationOf(const std::array<int, 4>& e) {
  // The array runs x y z w, but the constructor takes w first.
  return {static_cast<float>(e[3]) / kRotationScale, static_cast<float>(e[0]) / kRotationScale,
          static_cast<float>(e[1]) / kRotationScale, static_cast<float>(e[2]) / kRotationScale};
}

// Integers near q·32766 whose normalised quaternion (what loading makes of them) rounds back
// to them, tested with the very arithmetic of loading and of the next save. The nearest
// rounding comes first, so a rotation loaded from a packed row finds its own integers again.
std::optional<std::array<int, 4>> StableRotation(const Quaternion& q) {
  const float c[4] = {q.x, q.y, q.z, q.w};
  std::array<int, 4> base{};
  for (int i = 0; i < 4; ++i)
    base[i] = static_cast<int>(std::clamp(std::lround(c[i] * kRotationScale), -32767L, 32767L));
  static constexpr int kStep[3] = {0, -1, 1};
  // k is read as four base-3 digits, one step per component, so 81 tries cover each mix of -1, 0
  // and +1. k = 0 leaves base as it is; k = 5 has the digits 2, 1, 0, 0 and steps x by +1 and y by
  // -1.
  for (int k = 0; k < 81; ++k) {
    std::array<int, 4> e{};
    bool inRange = true;
    for (int i = 0, rest = k; i < 4; ++i, rest /= 3) {
      e[i] = base[i] + kStep[rest % 3];
      inRange = inRange && e[i] >= -32767 && e[i] <= 32767;
    }
    if (!inRange || (e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0)) continue;
    const Quaternion loaded = glm::normalize(RotationOf(e));
    const float l[4] = {loaded.x, loaded.y, loaded.z, loaded.w};
    bool stable = true;
    for (int i = 0; i < 4 && stable; ++i) stable = std::lround(l[i] * kRotationScale) == e[i];
    if (stable) return e;
  }
  return std::nullopt;
}

constexpr char kAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Sextet of each character; -1 for characters outside the alphabet.
constexpr std::array<int8_t, 256> kSextets = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}();

int Sextet(char c) { return kSextets[static_cast<unsigned char>(c)]; }

}  // namespace

// The comparison is strict: a largest magnitude of 7.5 gives 8, while 8 gives 16. An empty span
// gives 1, and exactly 1048576 gives none, since the next power passes the limit.
std::optional<int64_t> PackedBounds(std::span<const Vector3> positions) {
  float largest = 0.0f;
  for (const Vector3& p : positions)
    for (int i = 0; i < 3; ++i) {
      if (!std::isfinite(p[i])) return std::nullopt;
      largest = std::max(largest, std::fabs(p[i]));
    }
  int64_t bounds = 1;
  while (!(largest < static_cast<float>(bounds))) {
    bounds *= 2;
    if (bounds > kMaxPackedBounds) return std::nullopt;
  }
  return bounds;
}

bool AppendPackedRow(std::vector<uint8_t>& out, const Vector3& position, const Quaternion& rotation, int64_t bounds) {
  const std::optional<std::array<int, 4>> r = StableRotation(rotation);
  if (!r) return false;
  // Scaling by a power of two is exact: the integers of a loaded position are found again.
  const float toUnits = 32768.0f / static_cast<float>(bounds);
  // With bounds 16 a coordinate 7.5 becomes 7.5 * 2048 = 15360, and reading multiplies by 16 /
  // 32768 to get 7.5 back. A coordinate just under bounds can round to 32768, which int16_t cannot
  // hold, hence the clamp.
  for (int i = 0; i < 3; ++i)
    PutInt16(out, static_cast<int>(std::clamp(std::lround(position[i] * toUnits), -32767L, 32767L)));
  for (int v : *r) PutInt16(out, v);
  return true;
}

void ReadPackedRow(std::span<const uint8_t> bytes, size_t index, int64_t bounds, Vector3& position,
                   Quaternion& rotation) {
  // index is not checked: the caller must have made sure that the row's 14 bytes are there.
  const uint8_t* p = bytes.data() + index * kPackedRowBytes;
  const float unit = static_cast<float>(bounds) / 32768.0f;
  position = Vector3(static_cast<float>(GetInt16(p)) * unit, static_cast<float>(GetInt16(p + 2)) * unit,
                     static_cast<float>(GetInt16(p + 4)) * unit);
  rotation = RotationOf({GetInt16(p + 6), GetInt16(p + 8), GetInt16(p + 10), GetInt16(p + 12)});
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (const size_t left = bytes.size() - i; left > 0) {
    // One byte left gives two characters and "==", two give three and "=". The byte 01 becomes v =
    // 0x010000 with sextets 0 and 16, so "AQ==".
    const uint32_t v = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Appends to out, and on failure cuts it back to the size it came with. A badAt equal to the
// text's size means a wrong length, not a wrong character.
bool Base64Decode(std::string_view text, std::vector<uint8_t>& out, size_t& badAt) {
  if (text.size() % 4 != 0) {
    badAt = text.size();
    return false;
  }
  const size_t start = out.size();
  out.resize(start + text.size() / 4 * 3);
  uint8_t* to = out.data() + start;
  // Every group but the last has no padding.
  const size_t whole = text.empty() ? 0 : text.size() - 4;
  for (size_t i = 0; i < whole; i += 4) {
    const int a = Sextet(text[i]), b = Sextet(text[i + 1]), c = Sextet(text[i + 2]), d = Sextet(text[i + 3]);
    // Sextet gives -1 for a foreign character, and the OR is negative as soon as one of the four
    // is.
    if ((a | b | c | d) < 0) {
      badAt = i + static_cast<size_t>(a < 0 ? 0 : b < 0 ? 1 : c < 0 ? 2 : 3);
      out.resize(start);
      return false;
    }
    const auto v = static_cast<uint32_t>((a << 18) | (b << 12) | (c << 6) | d);
    *to++ = static_cast<uint8_t>(v >> 16);
    *to++ = static_cast<uint8_t>((v >> 8) & 0xff);
    *to++ = static_cast<uint8_t>(v & 0xff);
  }
  if (text.empty()) return true;
  // The last group: '=' in its last two places only, and nothing after it.
  const size_t i = whole;
  int s[4];
  int padding = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = text[i + static_cast<size_t>(k)];
    if (c == '=' && k >= 2 && (k == 3 || text[i + 3] == '=')) {
      s[k] = 0;
      ++padding;
      continue;
    }
    s[k] = Sextet(c);
    if (s[k] < 0 || padding > 0) {
      badAt = i + static_cast<size_t>(k);
      out.resize(start);
      return false;
    }
  }
  const uint32_t v = (static_cast<uint32_t>(s[0]) << 18) | (static_cast<uint32_t>(s[1]) << 12) |
                     (static_cast<uint32_t>(s[2]) << 6) | static_cast<uint32_t>(s[3]);
  *to++ = static_cast<uint8_t>(v >> 16);
  *to++ = static_cast<uint8_t>((v >> 8) & 0xff);
  *to++ = static_cast<uint8_t>(v & 0xff);
  // The last group was written as three bytes, with zeros for the padding. "AQ==" gave 01 00 00,
  // and two are dropped.
  out.resize(out.size() - static_cast<size_t>(padding));
  return true;
}

}  // namespace platform::content_internal
