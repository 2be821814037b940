// PoolVector: the lists of scene objects and hair units, kept in pool storage. Checked
// step by step against std::vector on the same operations, with an element type that
// counts its live copies (every one made is destroyed once).

#include "platform/scene/pool_vector.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

int gLive = 0;

// Owns a heap value (so a missed destructor or a bitwise copy shows under the sanitizers).
struct Item {
  Item() : value(std::make_unique<int>(0)) { ++gLive; }
  // A negative value fails to make (to see what a list does when a constructor throws).
  explicit Item(int v) : value(std::make_unique<int>(v)) {
    if (v < 0) throw std::invalid_argument("negative item");
    ++gLive;
  }
  Item(const Item& o) : value(std::make_unique<int>(*o.value)) { ++gLive; }
  Item(Item&& o) noexcept : value(std::move(o.value)) { ++gLive; }
  Item& operator=(const Item& o) {
    value = std::make_unique<int>(*o.value);
    return *this;
  }
  Item& operator=(Item&& o) noexcept = default;
  ~Item() { --gLive; }
  int Get() const { return value ? *value : -1; }
  std::unique_ptr<int> value;
};

template <class V>
std::vector<int> Values(const V& v) {
  std::vector<int> out;
  for (const Item& i : v) out.push_back(i.Get());
  return out;
}

// Both layouts, the same operations.
template <class V>
class PoolVectors : public ::testing::Test {};
using Layouts = ::testing::Types<PoolVector<Item>, SparsePoolVector<Item>>;
TYPED_TEST_SUITE(PoolVectors, Layouts);

TYPED_TEST(PoolVectors, FollowsStdVectorThroughEveryOperation) {
  {
    std::mt19937 rng(7);
    TypeParam pool;
    std::vector<Item> ref;
    for (int step = 0; step < 4000; ++step) {
      const int op = static_cast<int>(rng() % 9);
      const int value = static_cast<int>(rng() % 1000);
      const size_t at = ref.empty() ? 0 : rng() % (ref.size() + 1);
      switch (op) {
        case 0: case 1:
          pool.emplace_back(value);
          ref.emplace_back(value);
          break;
        case 2:
          pool.insert(pool.begin() + at, Item(value));
          ref.insert(ref.begin() + static_cast<long>(at), Item(value));
          break;
        case 3:
          if (at < ref.size()) {
            pool.erase(pool.begin() + at);
            ref.erase(ref.begin() + static_cast<long>(at));
          }
          break;
        case 4: {
          const size_t n = rng() % 40;
          pool.resize(n);
          ref.resize(n);
          break;
        }
        case 5:
          if (!ref.empty()) {
            pool.emplace_back(pool.back());  // an element of the vector itself, while it grows
            ref.emplace_back(Item(ref.back()));
          }
          break;
        case 6: {
          TypeParam copy(pool);
          pool = std::move(copy);
          break;
        }
        case 7:
          pool.reserve(pool.size() + rng() % 5);
          if (rng() % 4 == 0) pool.shrink_to_fit();
          break;
        case 8:
          if (rng() % 50 == 0) {
            pool.clear();
            ref.clear();
          }
          break;
      }
      ASSERT_EQ(Values(pool), Values(ref)) << "after step " << step << " (operation " << op << ")";
      ASSERT_GE(pool.capacity(), pool.size());
    }
    EXPECT_EQ(gLive, static_cast<int>(pool.size() + ref.size()));
  }
  EXPECT_EQ(gLive, 0);
}

TYPED_TEST(PoolVectors, ListsAssignCopyAndSwapByValue) {
  {
    TypeParam a{Item(1), Item(2), Item(3)};
    TypeParam b = a;
    *b[0].value = 9;
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(b), (std::vector<int>{9, 2, 3}));
    b = {Item(4)};
    a.swap(b);
    EXPECT_EQ(Values(a), (std::vector<int>{4}));
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3}));
    TypeParam moved(std::move(b));
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(moved.capacity(), 3u);
    EXPECT_THROW(moved.at(3), std::out_of_range);
    // Past the pools' largest block the storage comes from the general heap; still a vector.
    TypeParam big;
    for (int i = 0; i < 1000; ++i) big.emplace_back(i);
    EXPECT_EQ(big.at(999).Get(), 999);
  }
  EXPECT_EQ(gLive, 0);
}

// An element that fails to make is not counted: the list keeps its size and elements, and
// ends only what it made (the growth path and the path with room to spare).
TYPED_TEST(PoolVectors, AnElementThatThrowsWhileMadeLeavesTheListAsItWas) {
  {
    TypeParam full{Item(1), Item(2)};  // at capacity: the next one grows the block
    TypeParam roomy{Item(1), Item(2)};
    roomy.reserve(8);
    for (TypeParam* list : {&full, &roomy}) {
      EXPECT_THROW(list->emplace_back(-1), std::invalid_argument);
      EXPECT_EQ(Values(*list), (std::vector<int>{1, 2}));
      list->emplace_back(3);
      EXPECT_EQ(Values(*list), (std::vector<int>{1, 2, 3}));
    }
    EXPECT_EQ(gLive, 6);
  }
  EXPECT_EQ(gLive, 0);
}

// An empty sparse list holds no block (it shares one read-only header), so every
// operation that leaves it empty must not write; a list with elements holds one block of
// its capacity with the size in front.
TEST(SparsePoolVector, EmptyListsHoldNoBlockAndSurviveEveryOperation) {
  const size_t before = detail::PoolBytesInUse();
  {
    SparsePoolVector<Item> a;
    a.clear();
    a.resize(0);
    a.shrink_to_fit();
    a.erase(a.begin(), a.end());
    a.reserve(0);
    a.assign(a.begin(), a.end());
    SparsePoolVector<Item> b(a);
    b = a;
    a.swap(b);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.begin(), a.end());
    EXPECT_EQ(detail::PoolBytesInUse(), before);

    a.emplace_back(5);
    a.emplace_back(6);
    a.emplace_back(7);
    a.shrink_to_fit();
    EXPECT_EQ(detail::PoolBytesInUse(), before + 8 + 3 * sizeof(Item));
    SparsePoolVector<Item> moved(std::move(a));
    EXPECT_EQ(a.capacity(), 0u);
    a.emplace_back(1);  // a moved-from list takes a block of its own again
    EXPECT_EQ(Values(a), (std::vector<int>{1}));
    EXPECT_EQ(Values(moved), (std::vector<int>{5, 6, 7}));
    moved.resize(0);
    moved.shrink_to_fit();
    a.clear();
    a.shrink_to_fit();
    EXPECT_EQ(detail::PoolBytesInUse(), before);
    a.erase(a.begin(), a.end());
    EXPECT_TRUE(moved.empty());
  }
  EXPECT_EQ(detail::PoolBytesInUse(), before);
  EXPECT_EQ(gLive, 0);
}

}  // namespace
}  // namespace platform
