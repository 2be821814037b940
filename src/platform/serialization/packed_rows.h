#pragma once
/// The compact form of a placement table's rows (content_internal; see
/// docs/content-format.md, "Packed placement tables").
///
/// A row is 14 bytes, little-endian 16-bit integers: the position x y z as multiples of
/// bounds / 32768 (bounds a power of two larger than every coordinate's magnitude), and
/// the rotation x y z w as multiples of 1 / 32766, normalised when loaded. The bytes go
/// to the file in base64 strings of `kPackedRowsPerString` rows each.
///
/// Every value the encoder writes loads back to numbers it encodes to the same bytes, so a
/// file the saver wrote loads and saves to the same text. The first save of a placement
/// made in memory rounds it: by bounds / 65536 at most in position (0.0002 units for a
/// body 15 units across) and about 0.0001 radians in rotation.

#include "platform/math/math.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::content_internal {

inline constexpr size_t kPackedRowBytes = 14;
/// 48 rows are 672 bytes, a multiple of 3: the strings of a table need no padding but the last.
inline constexpr size_t kPackedRowsPerString = 48;
/// The largest bounds; placements farther out than this are written as text rows.
inline constexpr int64_t kMaxPackedBounds = int64_t{1} << 20;

/// The smallest power of two (1 or more) larger than every coordinate's magnitude; none
/// when one is not finite or lies beyond kMaxPackedBounds.
std::optional<int64_t> PackedBounds(std::span<const Vector3> positions);

/// Appends one row. False (nothing appended) when the rotation has no encoding that
/// loads back to itself (then the table is written as text).
bool AppendPackedRow(std::vector<uint8_t>& out, const Vector3& position, const Quaternion& rotation, int64_t bounds);

/// Reads row `index` of `bytes` (which holds whole rows). The rotation is not normalised
/// (the transform does that); it is zero when the row's rotation is all zero.
void ReadPackedRow(std::span<const uint8_t> bytes, size_t index, int64_t bounds, Vector3& position,
                   Quaternion& rotation);

std::string Base64Encode(std::span<const uint8_t> bytes);
/// Appends the bytes of `text` (standard alphabet, '=' padding at the end only). On a
/// malformed text returns false and sets `badAt` to the offending character's index.
bool Base64Decode(std::string_view text, std::vector<uint8_t>& out, size_t& badAt);

}  // namespace platform::content_internal
