// The packed form of placement rows: base64 that refuses what it cannot read, and rows that
// load back to numbers which pack to the same bytes again (the saver's stable text).

#include "platform/serialization/packed_rows.h"

#include <gtest/gtest.h>

#include <random>

namespace platform::content_internal {
namespace {

TEST(PackedRows, Base64RoundTripsEveryTailLength) {
  for (size_t n = 0; n <= 8; ++n) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(251 - 37 * i));
    const std::string text = Base64Encode(bytes);
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    std::vector<uint8_t> back = {7};  // decoding appends
    size_t badAt = 0;
    ASSERT_TRUE(Base64Decode(text, back, badAt)) << n;
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 1, back.end()), bytes) << n;
  }
}

TEST(PackedRows, MalformedBase64IsRefusedAtItsFirstBadCharacter) {
  struct Case {
    const char* text;
    size_t badAt;
  };
  const Case cases[] = {
      {"QUJD!UJD", 4},   // not in the alphabet
      {"QU=DQUJD", 2},   // padding inside the text
      {"QUJDQU=D", 6},   // padding followed by data
      {"QUJDQUJ", 7},    // not a multiple of 4
      {"QUJDQ===", 5},   // three padding characters
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out = {1, 2};
    size_t badAt = 99;
    EXPECT_FALSE(Base64Decode(c.text, out, badAt)) << c.text;
    EXPECT_EQ(badAt, c.badAt) << c.text;
    EXPECT_EQ(out.size(), 2u) << "nothing is appended from a malformed text: " << c.text;
  }
}

// Loads a packed row the way the scene reader does (the transform normalises the rotation)
// and packs it again.
std::vector<uint8_t> Repack(const std::vector<uint8_t>& row, int64_t bounds) {
  Vector3 p;
  Quaternion q;
  ReadPackedRow(row, 0, bounds, p, q);
  std::vector<uint8_t> again;
  EXPECT_TRUE(AppendPackedRow(again, p, glm::normalize(q), bounds));
  return again;
}

TEST(PackedRows, ALoadedRowPacksToTheSameBytes) {
  std::mt19937 random(5);
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> uniform(-15.99f, 15.99f);
  for (int i = 0; i < 20000; ++i) {
    const Vector3 position(uniform(random), uniform(random), uniform(random));
    // Arbitrary turns, and those of hair on a body (the surface normal, no twist), near the
    // ties between components that a careless encoding flips between.
    const Quaternion rotation =
        i % 2 ? glm::normalize(Quaternion(normal(random), normal(random), normal(random), normal(random)))
              : FromToRotation(vec::Up, glm::normalize(Vector3(normal(random), 0.02f * normal(random), normal(random))));
    std::vector<uint8_t> row;
    ASSERT_TRUE(AppendPackedRow(row, position, rotation, 16));
    ASSERT_EQ(row.size(), kPackedRowBytes);
    ASSERT_EQ(Repack(row, 16), row) << "row " << i;
    Vector3 p;
    Quaternion q;
    ReadPackedRow(row, 0, 16, p, q);
    ASSERT_LE(glm::length(p - position), 16.0f / 32768.0f);
    ASSERT_GT(std::fabs(glm::dot(glm::normalize(q), rotation)), 0.99999f);
  }
}

TEST(PackedRows, BoundsAreThePowerOfTwoAboveTheFarthestCoordinate) {
  const std::vector<Vector3> small = {{0.5f, -0.25f, 0.0f}};
  const std::vector<Vector3> exact = {{0.0f, -8.0f, 1.0f}};
  const std::vector<Vector3> far = {{3e6f, 0.0f, 0.0f}};
  const std::vector<Vector3> broken = {{0.0f, std::nanf(""), 0.0f}};
  EXPECT_EQ(PackedBounds(small), 1);
  EXPECT_EQ(PackedBounds(exact), 16) << "8 itself needs the next power";
  EXPECT_EQ(PackedBounds(far), std::nullopt);
  EXPECT_EQ(PackedBounds(broken), std::nullopt);
}

}  // namespace
}  // namespace platform::content_internal
