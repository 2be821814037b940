#include "platform/physics/spatial_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace platform::physics {
namespace {

constexpr float kCell = 0.5f;

int CellOf(float v) { return int(std::floor(v / kCell)); }

/// Items filed in a cell that `box` covers, worked out from the cell ranges directly.
std::vector<uint32_t> Expected(const std::vector<SpatialGrid::Item>& live, const Aabb& box) {
  std::vector<uint32_t> out;
  for (const SpatialGrid::Item& it : live) {
    bool shares = true;
    for (int i = 0; i < 3; ++i) {
      // The ranges are inclusive, so an item can count without touching the box: bounds ending at
      // 0.6 and a box starting at 0.9 share cell 1.
      shares = shares && CellOf(it.bounds.min[i]) <= CellOf(box.max[i]) && CellOf(box.min[i]) <= CellOf(it.bounds.max[i]);
    }
    if (shares) out.push_back(it.item);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SpatialGridTest, GatherReportsEachItemOnceThroughEdits) {
  std::mt19937 rng(21);
  // Sizes under 0.9 span at most three cells an axis, 27 in all.
  std::uniform_real_distribution<float> pos(-3.0f, 3.0f), size(0.0f, 0.9f);
  auto randomBox = [&] {
    const Vector3 lo(pos(rng), pos(rng), pos(rng));
    return Aabb{lo, lo + Vector3(size(rng), size(rng), size(rng))};
  };
  SpatialGrid grid(kCell);
  std::vector<SpatialGrid::Item> live;
  std::vector<uint32_t> refused;
  for (uint32_t i = 0; i < 2000; ++i) live.push_back({i, randomBox()});
  grid.Rebuild(live, refused);
  ASSERT_TRUE(refused.empty());
  uint32_t next = 2000;
  std::vector<uint32_t> got;
  for (int round = 0; round < 300; ++round) {
    // Edits between queries: removals leave slack, inserts move full runs.
    for (int k = 0; k < 10; ++k) {
      const size_t victim = size_t(rng() % live.size());
      ASSERT_TRUE(grid.Remove(live[victim].item, live[victim].bounds));
      live[victim] = live.back();
      live.pop_back();
      live.push_back({next++, randomBox()});
      ASSERT_TRUE(grid.Insert(live.back().item, live.back().bounds));
    }
    if (round % 50 == 49) grid.Compact();
    const Aabb query = randomBox();
    got.clear();
    grid.Gather(query, got);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, Expected(live, query)) << "round " << round;  // equal sorted lists: no repeats
  }
  EXPECT_GE(grid.EntryCount(), live.size());
  grid.Compact();
  EXPECT_EQ(grid.Slack(), 0u);

  // A query larger than the occupied grid walks the table instead: same answer.
  got.clear();
  grid.Gather({Vector3(-1000), Vector3(1000)}, got);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, Expected(live, {Vector3(-1000), Vector3(1000)}));
  EXPECT_EQ(got.size(), live.size());

  // Removing what is not there is reported.
  EXPECT_FALSE(grid.Remove(next + 5, live[0].bounds));
}

// Hair is dense: a cell holds hundreds of entries, and cut units leave in any order.
TEST(SpatialGridTest, RemovalFromCrowdedCellsKeepsEveryOtherItem) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(0.01f, 0.4f);
  SpatialGrid grid(kCell);
  std::vector<SpatialGrid::Item> live;
  // Two crowded cells, and items across both (filed in each).
  for (uint32_t i = 0; i < 300; ++i) {
    const Vector3 lo(pos(rng), pos(rng), pos(rng));
    const float dx = i % 3 == 0 ? 0.5f : 0.0f;  // every third reaches into the next cell along x
    live.push_back({i, {lo, lo + Vector3(0.05f + dx, 0.05f, 0.05f)}});
  }
  std::vector<uint32_t> refused;
  grid.Rebuild(live, refused);
  ASSERT_TRUE(refused.empty());
  const Aabb everything{Vector3(-1), Vector3(2)};
  std::vector<uint32_t> got;
  EXPECT_FALSE(grid.Remove(1000, live[0].bounds)) << "an item that was never filed";
  EXPECT_FALSE(grid.Remove(live[1].item, {Vector3(5), Vector3(5.1f)})) << "an item filed elsewhere";
  std::shuffle(live.begin(), live.end(), rng);
  while (!live.empty()) {
    for (int k = 0; k < 25 && !live.empty(); ++k) {
      ASSERT_TRUE(grid.Remove(live.back().item, live.back().bounds)) << "item " << live.back().item;
      live.pop_back();
    }
    got.clear();
    grid.Gather(everything, got);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, Expected(live, everything)) << live.size() << " left";
  }
  EXPECT_EQ(grid.EntryCount(), 0u);
}

// A short run is searched in one block of sixteen read from its start, which reaches
// into the runs after it and into entries a removal left behind: none of those may be
// taken for the run's own.
TEST(SpatialGridTest, RemovalFromAShortRunIgnoresEntriesPastItsEnd) {
  // One-cell items: cell (0,0,0) and cell (1,0,0) hold entries with the same lowest-cell
  // bits, and the inserts place their runs next to each other in the entry array.
  const Aabb first{Vector3(0.1f), Vector3(0.2f)};
  const Aabb second{Vector3(0.6f, 0.1f, 0.1f), Vector3(0.7f, 0.2f, 0.2f)};
  SpatialGrid grid(kCell);
  ASSERT_TRUE(grid.Insert(8, first));
  ASSERT_TRUE(grid.Insert(7, second));
  EXPECT_FALSE(grid.Remove(7, first)) << "the same entry in the next cell's run";
  ASSERT_EQ(grid.EntryCount(), 2u);

  // A removal leaves the old last entry behind the shortened run.
  ASSERT_TRUE(grid.Insert(9, first));
  ASSERT_TRUE(grid.Remove(9, first));
  EXPECT_FALSE(grid.Remove(9, first)) << "the entry the removal left behind";
  ASSERT_TRUE(grid.Remove(8, first));
  EXPECT_FALSE(grid.Remove(8, first)) << "an emptied run";

  std::vector<uint32_t> got;
  grid.Gather({Vector3(-1), Vector3(2)}, got);
  EXPECT_EQ(got, std::vector<uint32_t>{7});
  EXPECT_EQ(grid.EntryCount(), 1u);
  grid.Compact();
  EXPECT_EQ(grid.Slack(), 0u);
  EXPECT_TRUE(grid.Remove(7, second));
  EXPECT_EQ(grid.EntryCount(), 0u);
}

// Cell coordinates: floor on both sides of zero, bounds exactly on a cell's edge, and
// bounds beyond the clamp (they share the border cells), each filed, found and removed.
TEST(SpatialGridTest, FilesBoundsOnEdgesAndBeyondTheClampInTheRightCells) {
  const float below = std::nextafter(0.5f, 0.0f);
  const float beyond = std::nextafter(-0.5f, -1.0f);  // the cell before -0.5's
  struct Case {
    const char* what;
    Aabb bounds;
    Aabb elsewhere;  // a query that must not find it
  };
  const Case cases[] = {
      {"on an edge", {Vector3(0.5f), Vector3(0.5f)}, {Vector3(below), Vector3(below)}},
      {"just below an edge", {Vector3(below), Vector3(below)}, {Vector3(0.5f), Vector3(0.5f)}},
      {"negative, on an edge", {Vector3(-0.5f), Vector3(-0.5f)}, {Vector3(beyond), Vector3(beyond)}},
      {"negative, inside a cell", {Vector3(-0.26f, -1.1f, -0.01f), Vector3(-0.25f, -1.0f, -0.0f)},
       {Vector3(0.0f, 0.0f, 0.0f), Vector3(0.4f)}},
      {"minus zero", {Vector3(-0.0f), Vector3(-0.0f)}, {Vector3(-0.1f), Vector3(-0.01f)}},
      {"beyond the clamp", {Vector3(3e6f, -3e6f, 1e30f), Vector3(3e6f, -3e6f, 1e30f)}, {Vector3(0), Vector3(1)}},
  };
  for (const Case& c : cases) {
    SpatialGrid grid(kCell);
    ASSERT_TRUE(grid.Insert(42, c.bounds)) << c.what;
    std::vector<uint32_t> got;
    grid.Gather(c.bounds, got);
    EXPECT_EQ(got, std::vector<uint32_t>{42}) << c.what;
    got.clear();
    grid.Gather(c.elsewhere, got);
    EXPECT_TRUE(got.empty()) << c.what;
    EXPECT_FALSE(grid.Remove(42, c.elsewhere)) << c.what;
    EXPECT_TRUE(grid.Remove(42, c.bounds)) << c.what;
    EXPECT_EQ(grid.EntryCount(), 0u) << c.what;
  }
  // Far-away bounds share the border cells: two items a long way apart meet there.
  SpatialGrid grid(kCell);
  ASSERT_TRUE(grid.Insert(1, {Vector3(1e7f), Vector3(1e7f)}));
  ASSERT_TRUE(grid.Insert(2, {Vector3(1e9f), Vector3(1e9f)}));
  std::vector<uint32_t> got;
  grid.Gather({Vector3(5e8f), Vector3(5e8f)}, got);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<uint32_t>{1, 2}));
}

TEST(SpatialGridTest, RefusesItemsCoveringTooManyCells) {
  SpatialGrid grid(kCell);
  // 10 / 0.5 = 20, so this box covers cells 0 to 20 on each axis, 9261 in all.
  const Aabb big{Vector3(0), Vector3(10)};
  EXPECT_FALSE(grid.Fits(big));
  EXPECT_FALSE(grid.Insert(7, big));
  EXPECT_EQ(grid.EntryCount(), 0u);
  std::vector<uint32_t> refused;
  const SpatialGrid::Item items[] = {{1, {Vector3(0), Vector3(0.1f)}}, {2, big}};
  grid.Rebuild(items, refused);
  EXPECT_EQ(refused, std::vector<uint32_t>{2});
  EXPECT_EQ(grid.EntryCount(), 1u);
}

}  // namespace
}  // namespace platform::physics
