/*
 * Checks the contacts, ray hits, ids and statistics of a physics World. The small tests add bodies
 * through Desc, move them with SetPose, call Step and compare the pairs that began with counts
 * worked out by hand. Edits made between two steps matter as much as the steps, since a body that
 * takes over a freed slot must not inherit the old body's contacts. The random run at the end
 * applies one stream of edits to a World and to a Model that tests bodies all against all, then
 * compares both after each step. The two agree only if each edit reaches both sides before they
 * step.
 */
#include "platform/physics/volumes.h"
#include "platform/physics/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::physics {
namespace {

// Rotation and scale stay at Pose's defaults, so the shapes in the hand-written tests are neither
// turned nor stretched and their overlaps can be worked out from positions and sizes.
Pose At(Vector3 position) {
  Pose p;
  p.position = position;
  return p;
}

BodyDesc Desc(Shape shape, Vector3 position, Motion motion, bool trigger, uint64_t user = 0, int layer = 0) {
  BodyDesc d;
  d.shape = std::move(shape);
  d.pose = At(position);
  d.motion = motion;
  d.isTrigger = trigger;
  d.userValue = user;
  d.layer = layer;
  return d;
}

// Hands back only the pairs that began in this step. Pairs that go on touching show up in
// Stats().trackedPairs instead.
std::vector<ContactPair> Step(World& world) {
  std::vector<ContactPair> begun;
  world.Step(begun);
  return begun;
}

// Accepts either order, since a pair is ordered by slot index and not by role. Whole ids are
// compared, so a removed body's id does not match the body that now has its slot.
bool Involves(const ContactPair& p, BodyId a, BodyId b) {
  return (p.a == a && p.b == b) || (p.a == b && p.b == a);
}

// Both radii are 0.5, so the spheres touch while their centres are less than 1 apart.
TEST(WorldContacts, StartIsReportedOnceAndAgainAfterSeparating) {
  World world;
  const BodyId hair = world.Add(Desc(SphereShape{0.5f}, {0, 0, 0}, Motion::Static, false, 11));
  const BodyId blade = world.Add(Desc(SphereShape{0.5f}, {-3, 0, 0}, Motion::Moving, true, 22));
  struct Move {
    float x;
    bool begins;
  };
  // Traced by distance: 3 is apart, 0.9 begins, 0.5 and 0.99 go on touching even though the blade
  // has crossed to the other side, 1.01 separates, 0 begins again and 0.2 goes on. A step that
  // ends a contact reports nothing.
  const Move moves[] = {{-3, false}, {-0.9f, true}, {-0.5f, false}, {0.99f, false}, {1.01f, false}, {0, true}, {0.2f, false}};
  for (const Move& m : moves) {
    world.SetPose(blade, At({m.x, 0, 0}));
    const auto begun = Step(world);
    ASSERT_EQ(begun.size(), m.begins ? 1u : 0u) << "x = " << m.x;
    if (!m.begins) continue;
    EXPECT_TRUE(Involves(begun[0], hair, blade));
    EXPECT_LT(begun[0].a.index, begun[0].b.index);
    // The user values must follow the ids to whichever side of the pair the index order puts them.
    EXPECT_EQ(begun[0].userA, begun[0].a == hair ? 11u : 22u);
    EXPECT_EQ(begun[0].userB, begun[0].b == hair ? 11u : 22u);
  }
}

// A pair is reported when at least one body moves and at least one is a trigger; one body may fill
// both roles. The table has a case for either condition missing.
TEST(WorldContacts, PairsNeedAMovingBodyAndATrigger) {
  struct Case {
    const char* name;
    Motion motionA;
    bool triggerA;
    Motion motionB;
    bool triggerB;
    bool reported;
  };
  const Case cases[] = {
      {"moving solid, static solid", Motion::Moving, false, Motion::Static, false, false},
      {"moving trigger, static solid", Motion::Moving, true, Motion::Static, false, true},
      {"moving solid, static trigger", Motion::Moving, false, Motion::Static, true, true},
      {"moving trigger, static trigger", Motion::Moving, true, Motion::Static, true, true},
      {"static triggers", Motion::Static, true, Motion::Static, true, false},
      {"moving solids", Motion::Moving, false, Motion::Moving, false, false},
      {"moving solid, moving trigger", Motion::Moving, false, Motion::Moving, true, true},
  };
  // With the offset of 0.4 along x and 0.1 along y used below, all nine combinations overlap. Two
  // spheres, for example, are about 0.41 apart with radii adding up to 0.6. A missing report
  // therefore comes from the motion and trigger rule or from a shape test, not from a gap.
  const Shape shapes[] = {SphereShape{0.3f}, BoxShape{Vector3(0.3f)}, CapsuleShape{0.2f, 1.0f, Axis::X}};
  for (const Case& c : cases) {
    for (const Shape& sa : shapes) {
      for (const Shape& sb : shapes) {
        // A new world for each combination, so that no tracked pair from the one before can hide a
        // start.
        World world;
        // Different layers: contacts ignore them.
        world.Add(Desc(sa, {0, 0, 0}, c.motionA, c.triggerA, 0, 1));
        world.Add(Desc(sb, {0.4f, 0.1f, 0}, c.motionB, c.triggerB, 0, 30));
        EXPECT_EQ(Step(world).size(), c.reported ? 1u : 0u)
            << c.name << " shapes " << sa.index() << "/" << sb.index();
      }
    }
  }
}

TEST(WorldContacts, RemovedBodiesLeaveTheTrackedPairs) {
  World world;
  const BodyId blade = world.Add(Desc(CapsuleShape{0.3f, 1, Axis::Y}, {0, 0, 0}, Motion::Moving, true));
  const BodyId hair = world.Add(Desc(BoxShape{Vector3(0.2f)}, {0.3f, 0, 0}, Motion::Static, true));
  ASSERT_EQ(Step(world).size(), 1u);

  // The hair goes mid-contact and a new one takes its slot before the next step: the
  // new body's contact is a new start, not the continuation of the old pair.
  ASSERT_TRUE(world.Remove(hair));
  EXPECT_FALSE(world.IsValid(hair));
  const BodyId regrown = world.Add(Desc(BoxShape{Vector3(0.2f)}, {0.3f, 0, 0}, Motion::Static, true));
  EXPECT_EQ(regrown.index, hair.index) << "slot reuse is what this case is about";
  // The slot is the same but the id is not: equality covers more than the index, which is what
  // lets the world tell the two bodies apart.
  EXPECT_NE(regrown, hair);
  auto begun = Step(world);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_TRUE(Involves(begun[0], blade, regrown));

  // Same for the moving side.
  ASSERT_TRUE(world.Remove(blade));
  // Only a static body is left, so nothing can begin; this step also runs with the blade's pair
  // already gone.
  EXPECT_TRUE(Step(world).empty());
  const BodyId blade2 = world.Add(Desc(CapsuleShape{0.3f, 1, Axis::Y}, {0, 0, 0}, Motion::Moving, true));
  begun = Step(world);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_TRUE(Involves(begun[0], blade2, regrown));
  EXPECT_EQ(world.Stats().trackedPairs, 1u);
  world.Remove(regrown);
  // The count drops with the removal itself, without a step in between.
  EXPECT_EQ(world.Stats().trackedPairs, 0u);
}

TEST(WorldContacts, SlotsFreedBetweenStepsStartNewContactsWhenTaken) {
  // Two blades that touch each other over a tuft of spheres and boxes: every hair pairs
  // with both blades.
  World world;
  // The capsule has radius 0.3 and the sphere 0.6, both close to the origin, so hairs placed at x
  // from 0.05 to 0.3 reach both blades.
  const BodyId blades[] = {world.Add(Desc(CapsuleShape{0.3f, 1, Axis::Y}, {0, 0, 0}, Motion::Moving, true)),
                           world.Add(Desc(SphereShape{0.6f}, {0.1f, 0, 0}, Motion::Moving, true))};
  auto sphere = [&](float x) { return world.Add(Desc(SphereShape{0.1f}, {x, 0, 0}, Motion::Static, true)); };
  auto box = [&](float x) { return world.Add(Desc(BoxShape{Vector3(0.1f)}, {x, 0.1f, 0}, Motion::Static, true)); };
  auto begunWith = [&](const std::vector<ContactPair>& begun, BodyId hair) {
    return std::count_if(begun.begin(), begun.end(), [&](const ContactPair& p) {
      return Involves(p, blades[0], hair) || Involves(p, blades[1], hair);
    });
  };
  // The order matters below: entries 0 to 2 are spheres, 3 and 4 are boxes.
  std::vector<BodyId> hairs = {sphere(0.1f), sphere(0.2f), sphere(0.3f), box(0.1f), box(0.2f)};
  ASSERT_EQ(Step(world).size(), 2 * hairs.size() + 1) << "the blades' own pair too";

  // Hair cut and regrown in the same slots before the next step, in a different order
  // and in both shape kinds: the regrown ones begin, the ones left standing do not.
  ASSERT_TRUE(world.Remove(hairs[0]));
  ASSERT_TRUE(world.Remove(hairs[2]));
  ASSERT_TRUE(world.Remove(hairs[4]));
  // A new body takes a slot freed by its own shape kind, last freed first. Spheres 0 and then 2
  // were freed, so the first new sphere takes slot 2 and the second takes slot 0. The box takes
  // slot 4 from between them.
  const BodyId regrown[] = {sphere(0.25f), box(0.15f), sphere(0.05f)};
  EXPECT_EQ(regrown[0].index, hairs[2].index) << "slot reuse is what this case is about";
  EXPECT_EQ(regrown[1].index, hairs[4].index);
  EXPECT_EQ(regrown[2].index, hairs[0].index);
  auto begun = Step(world);
  // Three regrown hairs times two blades. The blades' own pair and the pairs of the two standing
  // hairs go on and are not reported.
  EXPECT_EQ(begun.size(), 6u);
  for (const BodyId& r : regrown) EXPECT_EQ(begunWith(begun, r), 2) << "regrown slot " << r.index;
  EXPECT_EQ(begunWith(begun, hairs[1]), 0);
  EXPECT_EQ(begunWith(begun, hairs[3]), 0);
  // Five hairs times two blades, plus the blades' own pair.
  EXPECT_EQ(world.Stats().trackedPairs, 11u);

  // Cut, a step, then regrown: a step in between forgets the pairs as well.
  ASSERT_TRUE(world.Remove(hairs[1]));
  EXPECT_TRUE(Step(world).empty());
  // One hair less takes two pairs away: 11 - 2 = 9.
  EXPECT_EQ(world.Stats().trackedPairs, 9u);
  const BodyId late = sphere(0.2f);
  EXPECT_EQ(late.index, hairs[1].index);
  begun = Step(world);
  ASSERT_EQ(begun.size(), 2u);
  EXPECT_EQ(begunWith(begun, late), 2);

  // Statistics count only the pairs of bodies still there, also between steps.
  ASSERT_TRUE(world.Remove(late));
  ASSERT_TRUE(world.Remove(hairs[3]));
  // The step with the late hair brought the count back to 11; two hairs removed, with two pairs
  // each, leave 7.
  EXPECT_EQ(world.Stats().trackedPairs, 7u);
  const BodyId again = box(0.1f);
  EXPECT_EQ(again.index, hairs[3].index);
  begun = Step(world);
  ASSERT_EQ(begun.size(), 2u);
  EXPECT_EQ(begunWith(begun, again), 2);
  // Only the box was replaced, so 7 + 2 = 9; the slot of the late sphere stays free.
  EXPECT_EQ(world.Stats().trackedPairs, 9u);
}

TEST(WorldContacts, FreedSlotsAreTakenLastFreedFirstAcrossSteps) {
  // One shape kind, freed partly before a step and partly after it: statistics between
  // steps forget only the pairs of the bodies freed since the step, and the slots come
  // back last freed first, each regrown body's contact a new start.
  World world;
  const BodyId blade = world.Add(Desc(SphereShape{1.0f}, {0, 0, 0}, Motion::Moving, true));
  auto sphere = [&](float x) { return world.Add(Desc(SphereShape{0.1f}, {x, 0, 0}, Motion::Static, true)); };
  std::vector<BodyId> hairs;
  // Centres from 0 to 0.5 lie well inside the blade's radius of 1, so each hair makes exactly one
  // pair and the counts below equal the number of hairs.
  for (int i = 0; i < 6; ++i) hairs.push_back(sphere(0.1f * float(i)));
  ASSERT_EQ(Step(world).size(), hairs.size());

  ASSERT_TRUE(world.Remove(hairs[1]));
  EXPECT_TRUE(Step(world).empty());
  // The step has already dropped the pair of hair 1. The next three removals have no step after
  // them, so the statistics must leave those pairs out on their own: 5 - 3 = 2.
  EXPECT_EQ(world.Stats().trackedPairs, 5u);
  ASSERT_TRUE(world.Remove(hairs[4]));
  ASSERT_TRUE(world.Remove(hairs[2]));
  ASSERT_TRUE(world.Remove(hairs[5]));
  EXPECT_EQ(world.Stats().trackedPairs, 2u);
  EXPECT_EQ(world.Stats().trackedPairs, 2u) << "asking twice forgets nothing more";

  // Five new bodies for four free slots. The frees ran 1, 4, 2, 5, so the slots come back as 5, 2,
  // 4, 1, with the step between the first and second free making no difference. The fifth body
  // must get a slot that no living hair holds.
  const BodyId regrown[] = {sphere(0.05f), sphere(0.15f), sphere(0.25f), sphere(0.35f), sphere(0.45f)};
  const uint32_t expectedSlots[] = {hairs[5].index, hairs[2].index, hairs[4].index, hairs[1].index};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(regrown[i].index, expectedSlots[i]) << "regrown body " << i;
  EXPECT_NE(regrown[4].index, hairs[0].index);
  EXPECT_NE(regrown[4].index, hairs[3].index);
  // Reusing a slot must not bring the old id back to life.
  for (const BodyId& h : {hairs[1], hairs[2], hairs[4], hairs[5]}) EXPECT_FALSE(world.IsValid(h));
  auto begun = Step(world);
  ASSERT_EQ(begun.size(), 5u);
  for (const BodyId& r : regrown)
    EXPECT_EQ(std::count_if(begun.begin(), begun.end(), [&](const ContactPair& p) { return Involves(p, blade, r); }), 1)
        << "regrown slot " << r.index;
  // Hairs 0 and 3 kept their pairs and the five regrown ones add one each.
  EXPECT_EQ(world.Stats().trackedPairs, 7u);
  // The regrown bodies were added without a user value, so anything but 0 here was left in the
  // slot from the time it was free.
  EXPECT_EQ(world.UserValue(regrown[0]), 0u) << "a taken slot's user value is the new body's, not the chain's";
}

// The hair starts far from the blade and is then moved in and out of reach. A static body left
// under its old cells would be missed at its new place.
TEST(WorldContacts, MovedStaticsAreFiledAgain) {
  World world({.cellSize = 0.25f});
  const BodyId blade = world.Add(Desc(SphereShape{0.5f}, {0, 0, 0}, Motion::Moving, true));
  const BodyId hair = world.Add(Desc(SphereShape{0.1f}, {5, 5, 5}, Motion::Static, false));
  EXPECT_TRUE(Step(world).empty());
  world.SetPose(hair, At({0.3f, 0, 0}));
  auto begun = Step(world);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_TRUE(Involves(begun[0], blade, hair));
  // Along x the hair goes from 0.2..0.4 to -0.4..-0.2, which are different cells at a size of
  // 0.25. The contact still goes on, because it belongs to the two bodies and not to the cells
  // they were found in.
  world.SetPose(hair, At({-0.3f, 0.1f, 0}));  // still touching: no new start
  EXPECT_TRUE(Step(world).empty());
  world.SetPose(hair, At({3, 0, 0}));
  EXPECT_TRUE(Step(world).empty());
  world.SetPose(hair, At({0, 0.4f, 0}));
  EXPECT_EQ(Step(world).size(), 1u);
  EXPECT_EQ(world.Stats().movingBodies, 1u);  // it stayed static
}

TEST(WorldContacts, BegunPairsAreSortedAndCarryTheirUserValues) {
  World world;
  std::vector<BodyId> blades;
  // The centres are 0, 0.5 and 1, so even the outer two blades, 1 apart with radii adding up to 2,
  // overlap.
  for (int i = 0; i < 3; ++i) {
    blades.push_back(world.Add(Desc(SphereShape{1.0f}, {float(i) * 0.5f, 0, 0}, Motion::Moving, true, 1000 + i)));
  }
  for (int i = 0; i < 40; ++i) {
    // Half of the hairs are not triggers, but the blades are, so each overlap with a blade counts.
    world.Add(Desc(SphereShape{0.05f}, {float(i % 8) * 0.2f, float(i / 8) * 0.1f, 0}, Motion::Static, i % 2 == 0, uint64_t(i)));
  }
  const auto begun = Step(world);
  ASSERT_FALSE(begun.empty());
  for (size_t i = 0; i < begun.size(); ++i) {
    EXPECT_LT(begun[i].a.index, begun[i].b.index);
    EXPECT_EQ(begun[i].userA, world.UserValue(begun[i].a));
    EXPECT_EQ(begun[i].userB, world.UserValue(begun[i].b));
    if (i > 0) {
      // Strictly less, so this rules out repeated pairs as well as a wrong order.
      EXPECT_TRUE(std::pair(begun[i - 1].a.index, begun[i - 1].b.index) < std::pair(begun[i].a.index, begun[i].b.index));
    }
  }
  // The three blades overlap each other, and all are triggers.
  EXPECT_EQ(std::count_if(begun.begin(), begun.end(), [&](const ContactPair& p) {
              return std::find(blades.begin(), blades.end(), p.a) != blades.end() &&
                     std::find(blades.begin(), blades.end(), p.b) != blades.end();
            }),
            3);
}

TEST(WorldContacts, LargeStaticsAndCrowdedCellsStillCount) {
  World world({.cellSize = 0.5f});
  // Covers far more cells than the grid files one body under.
  const BodyId slab = world.Add(Desc(BoxShape{{20, 0.1f, 20}}, {0, -1, 0}, Motion::Static, true));
  // More bodies in one cell than a cell holds.
  constexpr int kCrowd = 66000;
  for (int i = 0; i < kCrowd; ++i) world.Add(Desc(SphereShape{0.01f}, {0.2f, 0.2f, 0.2f}, Motion::Static, true));
  const WorldStats stats = world.Stats();
  // The slab accounts for one; more than one shows that bodies the full cell could not take were
  // put in the large list too.
  EXPECT_GT(stats.largeStatics, 1u);
  EXPECT_EQ(stats.staticBodies, size_t(kCrowd) + 1);

  const BodyId blade = world.Add(Desc(SphereShape{0.3f}, {0.2f, 0.2f, 0.2f}, Motion::Moving, false));
  // The blade must meet the whole crowd, whether a body sits in the cell or in the large list. The
  // blade reaches down to y = -0.1 and the slab's top is at -0.9, so the slab adds no pair.
  EXPECT_EQ(Step(world).size(), size_t(kCrowd));
  // Away from the crowd and into the slab, which spans y from -1.1 to -0.9. The step reports the
  // slab alone, and the contacts that ended are silent.
  world.SetPose(blade, At({7, -0.8f, 7}));
  const auto begun = Step(world);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_TRUE(Involves(begun[0], slab, blade));
  const auto hit = world.Raycast({5, 5, 5}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, slab);
  // From y = 5 down to the slab's top at -0.9. The crowd and the blade are both off the ray's
  // line.
  EXPECT_NEAR(hit->distance, 5.9f, 1e-4f);
}

// Reading ahead for removals (the delivery does it before a cut unit leaves) is a hint
// only: over bodies of every filing (in the grid, in the large list, pending, moving,
// removed since the pairs were made) and an empty grid, a world that is read ahead for
// steps and removes the same bodies as its twin, which is not.
TEST(WorldContacts, ReadingAheadForRemovalsChangesNothing) {
  // Both worlds get the same bodies in the same order, so their ids match and whole contact lists
  // can be compared. Positions in ids: 0 to 2 small statics, 3 the large one, 4 the moving sphere.
  auto build = [](World& w, std::vector<BodyId>& ids) {
    ids.push_back(w.Add(Desc(SphereShape{0.4f}, {0, 0, 0}, Motion::Static, true, 1)));
    ids.push_back(w.Add(Desc(BoxShape{{0.3f, 0.3f, 0.3f}}, {0.5f, 0, 0}, Motion::Static, true, 2)));
    ids.push_back(w.Add(Desc(CapsuleShape{0.2f, 0.8f}, {0, 0.5f, 0}, Motion::Static, true, 3)));
    ids.push_back(w.Add(Desc(BoxShape{{40, 0.1f, 40}}, {0, -0.5f, 0}, Motion::Static, true, 4)));  // large
    ids.push_back(w.Add(Desc(SphereShape{0.6f}, {0, 0, 0}, Motion::Moving, false, 5)));
  };
  World plain({.cellSize = 0.5f}), readAhead({.cellSize = 0.5f});
  std::vector<BodyId> a, b;
  {
    // Nothing filed yet: the grid is empty.
    std::vector<ContactPair> early{{BodyId{}, BodyId{}, 0, 0}, {BodyId{}, BodyId{}, 0, 0}};
    // Null ids and an empty grid must both be accepted, in either stage.
    readAhead.PrefetchRemovals(early, 0);
    readAhead.PrefetchRemovals(early, 1);
  }
  build(plain, a);
  build(readAhead, b);
  auto first = Step(plain);
  auto second = Step(readAhead);
  ASSERT_EQ(first, second);
  // The moving sphere touches all four statics; the statics make no pairs among themselves.
  ASSERT_EQ(first.size(), 4u);
  // A pending static (added after the step), a pair naming a removed body, the moving one.
  a.push_back(plain.Add(Desc(SphereShape{0.3f}, {0.2f, 0, 0}, Motion::Static, true, 6)));
  b.push_back(readAhead.Add(Desc(SphereShape{0.3f}, {0.2f, 0, 0}, Motion::Static, true, 6)));
  ASSERT_TRUE(plain.Remove(a[2]));
  ASSERT_TRUE(readAhead.Remove(b[2]));
  std::vector<ContactPair> pairs = second;
  // The list still has the pair of the capsule removed above. These two add the static that no
  // step has seen yet, and a pair with the moving body on the other side.
  pairs.push_back({b[5], b[4], 6, 5});
  pairs.push_back({b[4], b[0], 5, 1});
  for (int stage : {0, 1}) readAhead.PrefetchRemovals(pairs, stage);
  for (size_t i : {size_t{0}, size_t{3}, size_t{5}}) {
    EXPECT_EQ(plain.Remove(a[i]), readAhead.Remove(b[i])) << "body " << i;
    plain.SetPose(a[4], At({0.1f, 0.1f, 0.1f}));
    readAhead.SetPose(b[4], At({0.1f, 0.1f, 0.1f}));
    // Only this world reads ahead, and by now the list names bodies that are already removed, with
    // more of them in each round.
    readAhead.PrefetchRemovals(pairs, 0);
    EXPECT_EQ(Step(plain), Step(readAhead)) << "after removing body " << i;
  }
  // The counts are compared as well, since a wrong filing could go unnoticed in the contact lists.
  const WorldStats x = plain.Stats(), y = readAhead.Stats();
  EXPECT_EQ(x.staticBodies, y.staticBodies);
  EXPECT_EQ(x.largeStatics, y.largeStatics);
  EXPECT_EQ(x.gridEntries, y.gridEntries);
  EXPECT_EQ(x.trackedPairs, y.trackedPairs);
}

TEST(WorldBodies, InvalidDescriptionsNameTheField) {
  struct Case {
    const char* name;
    BodyDesc desc;
    const char* message;
  };
  // Starts from a valid description and spoils one field, so the message can only be about that
  // field. The user value 77 is there for the first case, which expects the message to name the
  // body by it.
  auto with = [](auto change) {
    BodyDesc d = Desc(SphereShape{1}, {}, Motion::Static, false, 77);
    change(d);
    return d;
  };
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"layer", with([](BodyDesc& d) { d.layer = 32; }), "(body with user value 77): layer 32 is outside 0..31"},
      {"negative layer", with([](BodyDesc& d) { d.layer = -1; }), "layer -1 is outside 0..31"},
      {"radius", with([](BodyDesc& d) { d.shape = SphereShape{-1}; }), "sphere radius -1 is negative"},
      {"half extents", with([](BodyDesc& d) { d.shape = BoxShape{{1, -2, 1}}; }), "box halfExtents (1, -2, 1) are negative"},
      {"capsule height", with([](BodyDesc& d) { d.shape = CapsuleShape{0.5f, nan}; }), "capsule height nan is negative or not finite"},
      {"position", with([](BodyDesc& d) { d.pose.position.y = nan; }), "pose.position (0, nan, 0) is not finite"},
      {"rotation", with([](BodyDesc& d) { d.pose.rotation = Quaternion(0, 0, 0, 0); }), "pose.rotation (0, 0, 0, 0) is zero"},
      {"null mesh", with([](BodyDesc& d) { d.shape = MeshShapeRef{}; }), "mesh shape is null"},
  };
  World world;
  for (const Case& c : cases) {
    try {
      world.Add(c.desc);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& e) {
      // A search and not a full comparison: the message may say more, but must contain the field
      // and its value, and the name of the call.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("physics::World::Add"), std::string::npos) << e.what();
    }
  }
  // One world serves all the cases, so this also shows that a refused Add leaves no body behind.
  EXPECT_EQ(world.BodyCount(), 0u);
}

TEST(WorldBodies, StaleIdsAreRefused) {
  World world;
  const BodyId id = world.Add(Desc(SphereShape{1}, {}, Motion::Moving, true, 5));
  EXPECT_TRUE(world.IsValid(id));
  EXPECT_EQ(world.UserValue(id), 5u);
  EXPECT_TRUE(world.Remove(id));
  EXPECT_FALSE(world.Remove(id));
  EXPECT_FALSE(world.Remove(BodyId{}));
  EXPECT_FALSE(world.IsValid(id));
  // IsValid and Remove answer false for a stale id, while UserValue and SetPose throw.
  EXPECT_THROW(world.UserValue(id), std::invalid_argument);
  try {
    world.SetPose(id, At({1, 2, 3}));
    ADD_FAILURE() << "a removed body was moved";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("physics::World::SetPose: body (index"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("was removed or never existed"), std::string::npos) << e.what();
  }
  const BodyId next = world.Add(Desc(SphereShape{1}, {}, Motion::Moving, true));
  EXPECT_EQ(next.index, id.index);
  EXPECT_FALSE(world.IsValid(id)) << "the old id must not name the new body";
  // An index far beyond the slots in use must be refused too, not looked up.
  EXPECT_FALSE(world.IsValid(BodyId{0x7fffffff, 1}));
}

// ---------------------------------------------------------------------------------------
// The long random run: the grid's answers against an all-pairs model of the same bodies.

class Rng {
 public:
  explicit Rng(uint32_t seed) : engine_(seed) {}
  // The upper 24 bits give k / 2^24 with k from 0 to 16777215, which a float holds exactly, so the
  // fraction stays below 1. The sequence of mt19937 is fixed by the standard while the standard
  // distributions are not, so a seed gives the same numbers with any library.
  float Uniform(float lo, float hi) { return lo + (hi - lo) * float(engine_() >> 8) * (1.0f / 16777216.0f); }
  // From 0 to n - 1; n must be positive.
  int Below(int n) { return int(engine_() % uint32_t(n)); }
  // The draw lies in 0 up to but not including 1, so a p of 0 never succeeds and a p of 1 always
  // does.
  bool Chance(float p) { return Uniform(0, 1) < p; }
  Vector3 InBox(float half) { return {Uniform(-half, half), Uniform(-half, half), Uniform(-half, half)}; }
  Quaternion Rotation() {
    return glm::normalize(Quaternion(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)));
  }

 private:
  std::mt19937 engine_;
};

// The model's copy of one body. Its volume is in world space and has to be renewed through Place
// whenever the World is given a new pose, or the two sides compare different scenes.
struct ModelBody {
  BodyId id;
  Shape shape;
  Volume volume;
  bool moving = false;
  bool trigger = false;
  int layer = 0;
  uint64_t user = 0;
  Vector3 velocity{0.0f};
  // A sphere around the volume, worked out here rather than with the library's bounds, so
  // the model's quick reject cannot share a fault with the grid.
  Vector3 roughCenter{0.0f};
  float roughRadius = 0.0f;

  void Place(const Shape& s, const Pose& pose);
};

// The random run makes no mesh shapes. Their branch only gives the visitor a value of the right
// type, and the constexpr test keeps MakeVolume from being instantiated for them.
Volume VolumeOf(const Shape& shape, const Pose& pose) {
  return std::visit(
      [&](const auto& s) -> Volume {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, MeshShapeRef>) {
          return SphereVolume{};
        } else {
          return MakeVolume(s, pose);
        }
      },
      shape);
}

// Callers pass the body's own shape as s, so the first assignment may be a self-assignment; s
// stays usable after it.
void ModelBody::Place(const Shape& s, const Pose& pose) {
  shape = s;
  volume = VolumeOf(s, pose);
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        roughCenter = v.center;
        if constexpr (std::is_same_v<V, SphereVolume>) {
          roughRadius = v.radius;
        } else if constexpr (std::is_same_v<V, CapsuleVolume>) {
          // The farthest point of a capsule is the tip of an end cap: half the segment plus the
          // radius.
          roughRadius = glm::length(v.halfSegment) + v.radius;
        } else {
          // Half the box's diagonal, which covers its corners in any rotation. Half extents of
          // (0.4, 0.1, 0.25) give about 0.48.
          roughRadius = glm::length(v.halfExtents);
        }
      },
      volume);
}

/// Every body of the world, tested all against all.
class Model {
 public:
  void Add(ModelBody b) { bodies_.push_back(std::move(b)); }
  void Remove(size_t i) {
    const uint32_t index = bodies_[i].id.index;
    // Forgets the body's pairs before its slot can be reused, so a successor's contact counts as
    // new. A key has the lower index in its upper half and the higher one in its lower half, so
    // both halves are checked. Erasing keeps the rest sorted, which the binary search in Step
    // needs.
    std::erase_if(previous_, [&](uint64_t k) { return uint32_t(k >> 32) == index || uint32_t(k) == index; });
    // Order does not matter to the model (its answers are sorted by id).
    std::swap(bodies_[i], bodies_.back());
    bodies_.pop_back();
  }
  // Positions in this list change on Remove and references can dangle after Add, so callers should
  // hold neither across an edit.
  std::vector<ModelBody>& Bodies() { return bodies_; }

  // Collects the keys of all pairs touching now, sorts them and reports those that were not
  // touching in the step before.
  std::vector<ContactPair> Step() {
    std::vector<uint64_t> current;
    for (size_t i = 0; i < bodies_.size(); ++i) {
      if (!bodies_[i].moving) continue;
      for (size_t j = 0; j < bodies_.size(); ++j) {
        const ModelBody& a = bodies_[i];
        const ModelBody& b = bodies_[j];
        // Static bodies never reach the outer loop, so a mixed pair is seen once. Two moving
        // bodies would be seen twice; the pass with j < i is skipped.
        if (i == j || (b.moving && j < i) || !(a.trigger || b.trigger)) continue;
        // Plain floats: this loop runs tens of millions of times in the sanitizer build.
        const float reach = a.roughRadius + b.roughRadius;
        const float dx = a.roughCenter.x - b.roughCenter.x, dy = a.roughCenter.y - b.roughCenter.y,
                    dz = a.roughCenter.z - b.roughCenter.z;
        // The small factor leaves room for rounding, so the quick reject does not drop a pair
        // whose volumes just touch.
        if (dx * dx + dy * dy + dz * dz > reach * reach * 1.0001f) continue;
        if (!Overlaps(a.volume, b.volume)) continue;
        const uint32_t lo = std::min(a.id.index, b.id.index), hi = std::max(a.id.index, b.id.index);
        // Indices 7 and 3 become 3 in the upper half and 7 in the lower. Sorting these keys sorts
        // by lower index and then by higher index, the order in which the World reports pairs.
        current.push_back((uint64_t(lo) << 32) | hi);
      }
    }
    std::sort(current.begin(), current.end());
    std::vector<ContactPair> begun;
    for (uint64_t k : current) {
      if (std::binary_search(previous_.begin(), previous_.end(), k)) continue;
      const ModelBody& a = ByIndex(uint32_t(k >> 32));
      const ModelBody& b = ByIndex(uint32_t(k));
      begun.push_back({a.id, b.id, a.user, b.user});
    }
    // Replaces the whole set, so a pair that came apart is forgotten and reports a new start when
    // it touches again.
    previous_ = std::move(current);
    return begun;
  }

  /// Closest hit over all bodies: {distance, id, runner-up distance}.
  struct RayAnswer {
    float distance = std::numeric_limits<float>::infinity();
    BodyId id;
    // The runner-up lets the caller see when two bodies are so close to a tie that either may be
    // the answer.
    float second = std::numeric_limits<float>::infinity();
  };
  RayAnswer Raycast(const Vector3& origin, const Vector3& dir, float maxDistance, LayerMask mask, bool ignoreTriggers) const {
    RayAnswer r;
    for (const ModelBody& b : bodies_) {
      if (!(mask & LayerBit(b.layer)) || (ignoreTriggers && b.trigger)) continue;
      // The namespace is needed: inside this class the plain name would find the member function.
      const auto hit = physics::Raycast(b.volume, origin, dir, maxDistance);
      if (!hit) continue;
      // A closer hit pushes the old best down to second place. Distances 5, 3, 4 give best 5, then
      // best 3 with second 5, then second 4.
      if (hit->distance < r.distance) {
        r.second = r.distance;
        r.distance = hit->distance;
        r.id = b.id;
      } else {
        r.second = std::min(r.second, hit->distance);
      }
    }
    return r;
  }

 private:
  const ModelBody& ByIndex(uint32_t index) const {
    // The index must belong to a body in the list, as the end of the search is not checked. Step
    // meets this, since it looks up only keys it has just built from these bodies.
    return *std::find_if(bodies_.begin(), bodies_.end(), [&](const ModelBody& b) { return b.id.index == index; });
  }
  std::vector<ModelBody> bodies_;
  // Sorted keys of the pairs that touched at the last Step, less those of bodies removed since.
  std::vector<uint64_t> previous_;
};

struct RunConfig {
  float cellSize;
  uint32_t seed;
  int steps;
};

// GoogleTest finds this by argument type and prints it for the parameter when a run fails.
void PrintTo(const RunConfig& c, std::ostream* os) {
  *os << "cell " << c.cellSize << ", seed " << c.seed << ", " << c.steps << " steps";
}

class RandomRun : public ::testing::TestWithParam<RunConfig> {};

// Each round moves the blades, edits the statics, steps both sides and compares them. All random
// choices come from one generator, so a seed replays the same run; one more draw anywhere changes
// everything after it.
TEST_P(RandomRun, GridAgreesWithAllPairsEveryStep) {
  const RunConfig cfg = GetParam();
  constexpr float kHalf = 4.0f;  // the bodies wander inside this half-size box
  constexpr int kStatics = 3000;
  Rng rng(cfg.seed);
  World world({.cellSize = cfg.cellSize});
  Model model;
  uint64_t nextUser = 1;

  // Most hair units come from a few templates; some are one of a kind.
  std::vector<Shape> palette;
  auto randomShape = [&](float size) -> Shape {
    // One shape in five sits away from its body's origin, so rotation and scale move it as well as
    // turn it.
    const Vector3 center = rng.Chance(0.2f) ? rng.InBox(size) : Vector3(0.0f);
    switch (rng.Below(3)) {
      case 0: return SphereShape{rng.Uniform(0.2f, 1.0f) * size, center};
      case 1: return BoxShape{Vector3(rng.Uniform(0.1f, 1), rng.Uniform(0.1f, 1), rng.Uniform(0.1f, 1)) * size, center};
      default: return CapsuleShape{rng.Uniform(0.1f, 0.6f) * size, rng.Uniform(0, 3) * size, Axis(rng.Below(3)), center};
    }
  };
  for (int i = 0; i < 12; ++i) palette.push_back(randomShape(0.25f));
  auto randomPose = [&] {
    Pose p;
    p.position = rng.InBox(kHalf);
    p.rotation = rng.Rotation();
    // The x and z scales can be negative or close to zero, which brings in mirrored and nearly
    // flat bodies.
    if (rng.Chance(0.3f)) p.scale = {rng.Uniform(-2, 2), rng.Uniform(0.5f, 2), rng.Uniform(-1.5f, 1.5f)};
    return p;
  };
  auto addStatic = [&] {
    ModelBody b;
    // Now and then a body far larger than a cell, which the grid keeps aside.
    b.shape = rng.Chance(0.002f) ? randomShape(2.0f) : rng.Chance(0.7f) ? palette[size_t(rng.Below(12))] : randomShape(0.25f);
    const Pose pose = randomPose();
    b.trigger = rng.Chance(0.7f);
    // Statics use layers 8 to 10 and moving bodies 1 and 2, so the ray masks further down can pick
    // out either group or a mix.
    b.layer = 8 + rng.Below(3);
    b.user = nextUser++;
    BodyDesc d{b.shape, pose, Motion::Static, b.trigger, b.layer, b.user};
    b.id = world.Add(d);
    b.Place(b.shape, pose);
    model.Add(b);
  };
  auto addMoving = [&](int kind) {
    ModelBody b;
    const Shape shapes[] = {SphereShape{0.3f}, BoxShape{{0.4f, 0.1f, 0.25f}}, CapsuleShape{0.15f, 0.9f, Axis::Z}};
    b.shape = shapes[kind % 3];
    const Pose pose = randomPose();
    b.moving = true;
    b.trigger = rng.Chance(0.5f);
    b.layer = 1 + rng.Below(2);
    b.user = nextUser++;
    b.velocity = rng.InBox(0.1f);
    BodyDesc d{b.shape, pose, Motion::Moving, b.trigger, b.layer, b.user};
    b.id = world.Add(d);
    b.Place(b.shape, pose);
    model.Add(b);
  };
  // Draws until it hits a static body, so at least one must exist. The statics far outnumber the
  // six moving bodies, and few draws are needed.
  auto staticIndex = [&] {
    for (;;) {
      const size_t i = size_t(rng.Below(int(model.Bodies().size())));
      if (!model.Bodies()[i].moving) return i;
    }
  };

  for (int i = 0; i < kStatics; ++i) addStatic();
  for (int i = 0; i < 6; ++i) addMoving(i);

  std::vector<ContactPair> begun;
  size_t totalBegun = 0;
  int rayHits = 0;
  for (int step = 0; step < cfg.steps; ++step) {
    // Blades wander: a drifting velocity, a new rotation now and then, bounced at the box.
    for (ModelBody& b : model.Bodies()) {
      if (!b.moving) continue;
      // At most 0.12 per axis and step, less than the blades' own size, so contacts last over
      // several steps and continuing pairs are tested as well as new ones.
      b.velocity = glm::clamp(b.velocity + rng.InBox(0.02f), Vector3(-0.12f), Vector3(0.12f));
      Pose pose;
      // The volume's centre stands for the position here, which holds because the moving shapes
      // have no centre offset. The new pose has default scale, so a scale drawn in addMoving lasts
      // only until the first step.
      pose.position = std::visit([](const auto& v) { return v.center; }, b.volume) + b.velocity;
      for (int k = 0; k < 3; ++k) {
        // Only the velocity turns round; the position is not clamped and may lie slightly outside
        // the box.
        if (std::fabs(pose.position[k]) > kHalf) b.velocity[k] = -b.velocity[k];
      }
      pose.rotation = rng.Rotation();
      world.SetPose(b.id, pose);
      b.Place(b.shape, pose);
    }
    // The static population changes: hair cut, regrown, re-placed; once a mass reload.
    if (rng.Chance(0.05f)) {
      const size_t i = staticIndex();
      // The World goes first, because the id is read from the model's entry, which the next line
      // takes away.
      ASSERT_TRUE(world.Remove(model.Bodies()[i].id));
      model.Remove(i);
    }
    if (rng.Chance(0.05f)) addStatic();
    if (rng.Chance(0.05f)) {
      ModelBody& b = model.Bodies()[staticIndex()];
      const Pose pose = randomPose();
      world.SetPose(b.id, pose);
      b.Place(b.shape, pose);
    }
    if (rng.Chance(0.005f)) {
      for (size_t i = 0; i < model.Bodies().size(); ++i) {
        if (model.Bodies()[i].moving) {
          ASSERT_TRUE(world.Remove(model.Bodies()[i].id));
          model.Remove(i);
          addMoving(rng.Below(3));
          // Needed after the edit: Remove has reordered the list and addMoving has appended to it,
          // so the walk cannot go on.
          break;
        }
      }
    }
    if (step == cfg.steps / 2) {
      // 1500 statics leave and 3000 arrive with no step in between, so many slots are freed and
      // taken again within one round.
      for (int n = 0; n < kStatics / 2; ++n) {
        const size_t i = staticIndex();
        world.Remove(model.Bodies()[i].id);
        model.Remove(i);
      }
      for (int n = 0; n < kStatics; ++n) addStatic();
    }

    world.Step(begun);
    const std::vector<ContactPair> expected = model.Step();
    ASSERT_EQ(begun.size(), expected.size()) << "step " << step;
    // Compares ids and user values in order; the size check above keeps the index in range.
    for (size_t i = 0; i < begun.size(); ++i) ASSERT_EQ(begun[i], expected[i]) << "step " << step << " pair " << i;
    totalBegun += begun.size();

    if (step % 10 == 0) {
      for (int r = 0; r < 8; ++r) {
        const Vector3 origin = rng.InBox(kHalf + 1);
        // The small offset keeps a draw of all zeros from being normalized.
        const Vector3 dir = glm::normalize(rng.InBox(1) + Vector3(1e-3f));
        const float maxDistance = rng.Chance(0.2f) ? std::numeric_limits<float>::infinity() : rng.Uniform(0.5f, 8);
        // All layers, one static layer, a static and a moving layer together, and one moving layer
        // alone.
        const LayerMask masks[] = {kAllLayers, LayerBit(8), LayerBit(9) | LayerBit(1), LayerBit(2)};
        const LayerMask mask = masks[rng.Below(4)];
        const bool ignore = rng.Chance(0.5f);
        const auto hit = world.Raycast(origin, dir, maxDistance, mask, ignore ? TriggerQuery::Ignore : TriggerQuery::Collide);
        const Model::RayAnswer want = model.Raycast(origin, dir, maxDistance, mask, ignore);
        ASSERT_EQ(hit.has_value(), !want.id.IsNull()) << "step " << step << " ray " << r << " dist "
            << (hit ? hit->distance : -1) << " body " << (hit ? hit->body.index : 0) << " max " << maxDistance
            << " mask " << mask << " ignore " << ignore;
        if (!hit) continue;
        ++rayHits;
        ASSERT_NEAR(hit->distance, want.distance, 1e-4f) << "step " << step << " ray " << r;
        // With two bodies nearly level, say at 2.00000 and 2.00005, rounding may favour either, so
        // the id is compared only when the gap is clear.
        if (want.second - want.distance > 1e-4f) {
          ASSERT_EQ(hit->body, want.id) << "step " << step << " ray " << r;
        }
      }
    }
  }
  // The run must have produced plenty of events for the comparison to mean something.
  EXPECT_GT(totalBegun, size_t(cfg.steps));
  // Eight rays go out every tenth step, so this asks for more than one hit per batch on average:
  // over 200 hits from 1600 rays in a run of 2000 steps.
  EXPECT_GT(rayHits, cfg.steps / 10);
  const WorldStats stats = world.Stats();
  // The oversized statics are sure to outgrow the grid's limit only with small cells; at a cell
  // size of 2 they may fit, so nothing is asked there.
  if (cfg.cellSize <= 0.5f) {
    EXPECT_GT(stats.largeStatics, 0u);
  }
  EXPECT_EQ(stats.staticBodies + stats.movingBodies, model.Bodies().size());
}

INSTANTIATE_TEST_SUITE_P(CellSizes, RandomRun,
                         ::testing::Values(RunConfig{0.5f, 1234u, 2000}, RunConfig{0.15f, 99u, 1000},
                                           RunConfig{2.0f, 7u, 1000}),
                         [](const ::testing::TestParamInfo<RunConfig>& info) {
                           // Test names may not contain a dot, so the size is given in hundredths:
                           // Cell50, Cell15 and Cell200. Two configurations with the same cell
                           // size would clash.
                           return "Cell" + std::to_string(int(info.param.cellSize * 100));
                         });

}  // namespace
}  // namespace platform::physics
