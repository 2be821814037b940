// The object pooler: what a spawn hands out and where it makes new objects, the order in
// which idle objects come back, the uniform and weighted draws, returns at once and after
// a real-time delay, and the messages of a pooler set up wrongly.

#include "pooling_fixture.h"

#include "platform/random/random.h"

#include <gmock/gmock.h>

#include <map>

namespace pooling_test {
namespace {

using platform::log::Level;
using platform::Ref;

// Exercises ObjectPooler against pools and groups built in code. Each test makes its pools and
// groups first and then loads a scene, because the pooler is given just those that exist at load
// time. Spawning takes the oldest idle object from a pool's queue, or makes one from the template
// when none is left; returning deactivates the object and queues it again. The tests share the
// Pool and PoolGroup assets with the pooler, so they can see what it writes into them. Tags are
// registered at first use, so setup mistakes surface at a spawn and not at the load.
class Pooler : public PoolingTest {};

TEST_F(Pooler, SpawnsFromAnEmptyPoolMakeObjectsUnderAHolderNamedAfterTheTag) {
  MakePool("CoinUI");
  ObjectPooler& pooler = LoadPooler();
  SceneObject& a = pooler.SpawnObject("CoinUI");
  SceneObject& b = pooler.SpawnObject("CoinUI");
  EXPECT_FALSE(Ref<SceneObject>(&a) == Ref<SceneObject>(&b));
  // Walks the expected hierarchy upwards from each object: object, then the holder "CoinUIPool",
  // then the pooler itself.
  for (SceneObject* o : {&a, &b}) {
    EXPECT_EQ(o->GetName(), "CoinUI") << "named exactly like the template";
    EXPECT_TRUE(o->ActiveInHierarchy());
    ASSERT_NE(o->GetTransform().Parent(), nullptr);
    SceneObject& holder = o->GetTransform().Parent()->Owner();
    EXPECT_EQ(holder.GetName(), "CoinUIPool");
    ASSERT_NE(holder.GetTransform().Parent(), nullptr);
    EXPECT_EQ(&holder.GetTransform().Parent()->Owner(), &pooler.GetSceneObject());
  }
  EXPECT_EQ(pooler.GetSceneObject().ChildCount(), 1u) << "one holder per pool";
}

TEST_F(Pooler, ANewObjectKeepsTheTemplatesLocalPlacementUnderTheHolder) {
  auto pool = MakePool("Cube");
  pool->templateObject->GetTransform().SetLocalPosition({1, 2, 3});
  ObjectPooler& pooler = LoadPooler();
  // Moving the pooler moves the holder with it. The template's (1, 2, 3) is kept as a local
  // position, so the world position becomes (10 + 1, 2, 3).
  pooler.GetTransform().SetPosition({10, 0, 0});
  SceneObject& o = pooler.SpawnObject("Cube");
  EXPECT_EQ(o.GetTransform().LocalPosition(), platform::Vector3(1, 2, 3));
  EXPECT_EQ(o.GetTransform().Position(), platform::Vector3(11, 2, 3));
}

TEST_F(Pooler, IdleObjectsComeBackFirstInFirstOut) {
  MakePool("Cube");
  ObjectPooler& pooler = LoadPooler();
  Ref<SceneObject> a = &pooler.SpawnObject("Cube");
  Ref<SceneObject> b = &pooler.SpawnObject("Cube");
  Ref<SceneObject> c = &pooler.SpawnObject("Cube");
  // The return order b, c, a differs from the spawn order and is not its reverse, so the checks
  // below can tell a queue from a stack or from a scan of the holder's children.
  pooler.ReturnObject(*b, "Cube");
  pooler.ReturnObject(*c, "Cube");
  pooler.ReturnObject(*a, "Cube");
  for (const auto& r : {a, b, c}) EXPECT_FALSE(r->ActiveSelf()) << "a returned object is deactivated";
  EXPECT_EQ(pooler.IdleCount("Cube"), 3u);

  EXPECT_TRUE(Ref<SceneObject>(&pooler.SpawnObject("Cube")) == b) << "returned longest ago";
  EXPECT_TRUE(Ref<SceneObject>(&pooler.SpawnObject("Cube")) == c);
  EXPECT_TRUE(Ref<SceneObject>(&pooler.SpawnObject("Cube")) == a);
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_EQ(pooler.IdleCount("Cube"), 0u);
  EXPECT_EQ(a->GetTransform().Parent()->Owner().ChildCount(), 3u) << "reuse made no object";
}

TEST_F(Pooler, ReturningAnObjectTwiceQueuesItOnce) {
  MakePool("Cube");
  ObjectPooler& pooler = LoadPooler();
  Ref<SceneObject> a = &pooler.SpawnObject("Cube");
  pooler.ReturnObject(*a, "Cube");
  // The second return must leave the queue alone. With two entries for one object, two later
  // spawns would hand the same object to two callers.
  pooler.ReturnObject(*a, "Cube");
  EXPECT_EQ(pooler.IdleCount("Cube"), 1u);
  EXPECT_TRUE(Ref<SceneObject>(&pooler.SpawnObject("Cube")) == a);
  EXPECT_FALSE(Ref<SceneObject>(&pooler.SpawnObject("Cube")) == a) << "the second spawn makes a new object";
}

TEST_F(Pooler, AnyObjectReturnedUnderATagBecomesAnIdleObjectOfThatPool) {
  MakePool("Cube");
  ObjectPooler& pooler = LoadPooler();
  SceneObject& stranger = runtime_.ActiveScene()->CreateObject("Stranger");
  // The pooler accepts an object it did not make, without comparing it to the template. Whoever
  // returns an object therefore decides which pool it joins, and a wrong tag would mix kinds.
  pooler.ReturnObject(stranger, "Cube");
  EXPECT_EQ(&pooler.SpawnObject("Cube"), &stranger);
}

TEST_F(Pooler, AnIdleObjectDestroyedMeanwhileIsSkippedNotHandedOut) {
  MakePool("Cube");
  ObjectPooler& pooler = LoadPooler();
  Ref<SceneObject> a = &pooler.SpawnObject("Cube");
  Ref<SceneObject> b = &pooler.SpawnObject("Cube");
  pooler.ReturnObject(*a, "Cube");
  pooler.ReturnObject(*b, "Cube");
  // Destroys the head of the queue while it is idle. IdleCount must leave it out, and the next
  // spawn must pass over it to b. The spawn after that finds nothing idle and makes a new object.
  runtime_.Destroy(*a);
  EXPECT_EQ(pooler.IdleCount("Cube"), 1u);
  EXPECT_TRUE(Ref<SceneObject>(&pooler.SpawnObject("Cube")) == b) << "the destroyed head is dropped";
  SceneObject& fresh = pooler.SpawnObject("Cube");
  EXPECT_FALSE(fresh.IsDestroyed());
  EXPECT_TRUE(fresh.ActiveInHierarchy());
}

TEST_F(Pooler, PoolsAreRegisteredUnderTheTemplateNameOrTheirOwnTag) {
  auto byName = MakePool("Coin");
  // With nameAsTag left at its default, this tag loses to the template's name. Registration
  // overwrites it with "Coin", which the test sees because the pooler shares the asset.
  byName->poolTag = "ignored";
  auto byTag = MakePool("Cube");
  byTag->nameAsTag = false;
  byTag->poolTag = "1";
  ObjectPooler& pooler = LoadPooler();
  EXPECT_EQ(pooler.SpawnObject("Coin").GetName(), "Coin");
  EXPECT_EQ(byName->poolTag, "Coin") << "the tag is rewritten into the shared asset";
  // The tag "1" names the lookup key and the holder, while the object keeps its template's name,
  // "Cube".
  SceneObject& cube = pooler.SpawnObject("1");
  EXPECT_EQ(cube.GetName(), "Cube");
  EXPECT_EQ(cube.GetTransform().Parent()->Owner().GetName(), "1Pool");
  log_.Clear();
  EXPECT_THROW(pooler.SpawnObject("ignored"), std::out_of_range);
  EXPECT_TRUE(log_.Contains("Threse is no pool with pooltag == ignored"));
}

TEST_F(Pooler, PlacedSpawnsSetTheWorldPoseAndKeepTheParent) {
  auto p = MakePool("Cube");
  // A group with a single member makes both random draws predictable, so all three ways of placing
  // an object can share the same checks.
  MakeGroup("cubes", {{1, p}});
  ObjectPooler& pooler = LoadPooler();
  // The offset exposes a pose applied in local space: (1, 2, 3) would then end up at (6, 7, 8) in
  // the world.
  pooler.GetTransform().SetPosition({5, 5, 5});
  const platform::Quaternion turn = platform::Euler({0, 90, 0});
  for (int kind = 0; kind < 3; ++kind) {
    SceneObject* o = kind == 0   ? &pooler.SpawnObject("Cube", {1, 2, 3}, turn)
                     : kind == 1 ? &pooler.SpawnRandomObject("cubes", {1, 2, 3}, turn)
                                 : pooler.SpawnWeightedRandomObject("cubes", {1, 2, 3}, turn);
    ASSERT_NE(o, nullptr);
    EXPECT_LT(glm::distance(o->GetTransform().Position(), platform::Vector3(1, 2, 3)), 1e-5f) << kind;
    // A quaternion and its negation describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_GT(std::abs(glm::dot(o->GetTransform().Rotation(), turn)), 0.99999f) << kind;
    EXPECT_EQ(o->GetTransform().Parent()->Owner().GetName(), "CubePool") << kind;
  }
}

// ---- draws ---------------------------------------------------------------------------

TEST_F(Pooler, AWeightedDrawChoosesTheFirstMemberForItsWeightPlusOneDraws) {
  struct Case {
    std::vector<int32_t> weights;
    std::vector<int> chosen;  // how many of the total + 1 draws choose each member
    int none;                 // draws that choose no member
  };
  // A draw is a whole number from 0 to the total weight, both included, and goes to the first
  // member whose running sum reaches it. For weights 3, 1, 2 the sums are 3, 4, 6: draws 0 to 3
  // take the first member, 4 the second, 5 and 6 the third, giving 4, 1, 2. The extra draw, 0, is
  // why the first member gets one more than its weight.
  const Case cases[] = {
      {{1, 1}, {2, 1}, 0},
      {{3, 1, 2}, {4, 1, 2}, 0},
      {{0, 0}, {1, 0}, 0},  // all zero: the one draw, 0, takes the first
      {{0, 4}, {1, 4}, 0},  // a first member of weight 0 still wins the draw 0
      {{5, 0, 2}, {6, 0, 2}, 0},
      {{}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.weights));
    // Each case starts without the earlier pools and groups. Otherwise the next LoadPooler would
    // register "M0" and "g" twice, and the spawn would throw std::invalid_argument.
    pools_.clear();
    groups_.clear();
    log_.Clear();
    std::vector<std::pair<int32_t, std::shared_ptr<Pool>>> members;
    for (size_t i = 0; i < c.weights.size(); ++i) members.push_back({c.weights[i], MakePool("M" + std::to_string(i))});
    auto group = MakeGroup("g", members);
    ObjectPooler& pooler = LoadPooler();
    // The test itself reads totalWeight below, before the first spawn, to know how many draws are
    // possible.
    group->CalculateTotalWeight();

    // Every possible draw once: the runtime's random source is re-seeded so that the
    // pooler draws the number a copy of the source says it will.
    std::map<std::string, int> counts;
    int none = 0;
    std::vector<bool> seen(static_cast<size_t>(group->totalWeight) + 1, false);
    // Tries seeds until each possible draw has come up. The cap on the seed ends the search with a
    // failure if some number never appears.
    for (uint64_t seed = 1; std::find(seen.begin(), seen.end(), false) != seen.end(); ++seed) {
      ASSERT_LT(seed, 10000u);
      // Predicts the pooler's draw from a separate source with the same seed. This holds as long
      // as the pooler's first number after seeding comes from the same Range call, so an
      // additional draw inside the pooler would break the test.
      const int32_t draw = platform::Random(seed).Range(0, group->totalWeight + 1);
      // Counts each number once; repeats would distort the totals that the table expects.
      if (seen[static_cast<size_t>(draw)]) continue;
      seen[static_cast<size_t>(draw)] = true;
      runtime_.GetRandom().Seed(seed);
      SceneObject* o = pooler.SpawnWeightedRandomObject("g");
      if (o) {
        ++counts[o->GetName().Str()];
      } else {
        ++none;
      }
    }
    // Indexing the map yields 0 for a member that was never drawn, which is what a weight of 0
    // after the first member needs.
    for (size_t i = 0; i < c.chosen.size(); ++i) EXPECT_EQ(counts["M" + std::to_string(i)], c.chosen[i]) << "member " << i;
    EXPECT_EQ(none, c.none);
    EXPECT_EQ(log_.CountContaining("Return null with"), c.none) << "only a draw that chose nothing is reported";
  }
}

TEST_F(Pooler, AWeightedDrawFromAGroupWithoutMembersReportsTheDrawAndGivesNothing) {
  MakeGroup("empty", {});
  ObjectPooler& pooler = LoadPooler();
  EXPECT_EQ(pooler.SpawnWeightedRandomObject("empty"), nullptr);
  EXPECT_EQ(pooler.SpawnWeightedRandomObject("empty", {1, 1, 1}, platform::Quaternion(1, 0, 0, 0)), nullptr);
  // Two errors, one from each overload: the placed spawn must also cope with having no object to
  // place.
  EXPECT_EQ(log_.Count(Level::Error, "Return null with 0 weight. Maybe weight are not assigned."), 2);
}

TEST_F(Pooler, AUniformDrawIgnoresWeightsAndUsesEveryMember) {
  auto a = MakePool("A"), b = MakePool("B");
  // The weights are as lopsided as they can usefully be. A weighted draw would hardly ever give B,
  // while a uniform one gives each about 200 of 400, so a bound of 120 leaves wide room for
  // chance.
  MakeGroup("g", {{1000, a}, {0, b}});
  ObjectPooler& pooler = LoadPooler();
  std::map<std::string, int> counts;
  for (int i = 0; i < 400; ++i) {
    SceneObject& o = pooler.SpawnRandomObject("g");
    ++counts[o.GetName().Str()];
    // The name can serve as the tag because these pools are registered under their template's
    // name. Returning the object lets later draws reuse it.
    pooler.ReturnObject(o, o.GetName().Str());
  }
  EXPECT_GT(counts["A"], 120);
  EXPECT_GT(counts["B"], 120);
}

TEST_F(Pooler, AMemberListedTwiceIsDrawnTwiceAsOften) {
  auto a = MakePool("A"), b = MakePool("B");
  MakeGroup("g", {{1, a}, {1, a}, {1, b}});
  ObjectPooler& pooler = LoadPooler();
  std::map<std::string, int> counts;
  for (uint64_t seed = 1; seed <= 3000; ++seed) {
    runtime_.GetRandom().Seed(seed);
    // The draw picks a list position, not a distinct pool. Positions 0 and 1 both hold A and
    // position 2 holds B, so A is expected in about 2000 of the 3000 draws.
    const int32_t index = platform::Random(seed).Range(0, 3);
    SceneObject& o = pooler.SpawnRandomObject("g");
    EXPECT_EQ(o.GetName(), index < 2 ? "A" : "B");
    ++counts[o.GetName().Str()];
    pooler.ReturnObject(o, o.GetName().Str());
  }
  EXPECT_GT(counts["A"], counts["B"]);
}

TEST_F(Pooler, AUniformDrawFromAGroupWithoutMembersIsAnError) {
  MakeGroup("empty", {});
  ObjectPooler& pooler = LoadPooler();
  // Unlike the weighted draw, which returns a pointer and can answer null, this one returns a
  // reference, so an empty group has to end in an exception.
  EXPECT_THROW(pooler.SpawnRandomObject("empty"), std::out_of_range);
}

TEST_F(Pooler, UnknownTagsAreLoggedAndStopTheCaller) {
  MakePool("Cube");
  ObjectPooler& pooler = LoadPooler();
  // Gives the return case below a live object, and its active state shows afterwards whether the
  // failed return touched it.
  SceneObject& cube = pooler.SpawnObject("Cube");
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* line;
  };
  const Case cases[] = {
      {"spawn", [&] { pooler.SpawnObject("Nope"); }, "Threse is no pool with pooltag == Nope"},
      {"placed spawn", [&] { pooler.SpawnObject("Nope", {}, {}); }, "Threse is no pool with pooltag == Nope"},
      {"return", [&] { pooler.ReturnObject(cube, "Nope"); }, "Threse is no pool with pooltag == Nope"},
      {"uniform draw", [&] { pooler.SpawnRandomObject("none"); }, "Threse is no poolgroup with grouptag == none"},
      {"weighted draw", [&] { pooler.SpawnWeightedRandomObject("none"); }, "Threse is no poolgroup with grouptag == none"},
  };
  for (const Case& c : cases) {
    // Cleared for each case because several share the same message, and the count must be exactly
    // one per call.
    log_.Clear();
    EXPECT_THROW(c.call(), std::out_of_range) << c.what;
    EXPECT_EQ(log_.Count(Level::Error, c.line), 1) << c.what;
  }
  EXPECT_TRUE(cube.ActiveSelf()) << "a return under an unknown tag changes nothing";
}

TEST_F(Pooler, TwoPoolsUnderOneTagAreRefusedAndNothingIsHalfBuilt) {
  MakePool("Cube");
  MakePool("Cube");
  ObjectPooler& pooler = LoadPooler();
  // Loading succeeds; the clash shows at the first spawn, when the tags are registered.
  EXPECT_THROW(pooler.SpawnObject("Cube"), std::invalid_argument);
  // A failed registration must not count as done. If it did, this call would go on with partly
  // filled tables instead of reporting the same clash.
  EXPECT_THROW(pooler.SpawnObject("Cube"), std::invalid_argument) << "the next use tries again";
}

TEST_F(Pooler, TwoGroupsUnderOneTagAreRefused) {
  auto p = MakePool("Cube");
  MakeGroup("g", {{1, p}});
  MakeGroup("g", {{1, p}});
  ObjectPooler& pooler = LoadPooler();
  // The pool asked for is unique, yet the spawn fails: groups are registered in the same step as
  // pools, so a clash between groups blocks plain spawns too.
  EXPECT_THROW(pooler.SpawnObject("Cube"), std::invalid_argument);
}

// ---- returns after a delay -------------------------------------------------------------

class DelayedReturns : public PoolingTest {
 protected:
  static constexpr float kStep = 0.02f;  // whole milliseconds: the wall clock keeps step
};

TEST_F(DelayedReturns, AnAutomaticReturnRunsOnRealTimeAlsoWhileTheGameIsPaused) {
  MakePool("Coin", /*autoReturn=*/true, /*delay=*/1.0f);
  ObjectPooler& pooler = LoadPooler();
  // Game time stands still from here on, so a delay counted in game time would never run out.
  runtime_.SetTimeScale(0.0f);
  Ref<SceneObject> coin = &pooler.SpawnObject("Coin");
  // 49 steps reach 0.98 s and two more reach 1.02 s, so the checks sit one step either side of the
  // one-second delay.
  RunFor(0.98f, kStep);
  EXPECT_TRUE(coin->ActiveSelf()) << "not before the delay";
  RunFor(0.04f, kStep);
  EXPECT_FALSE(coin->ActiveSelf()) << "back about one second of real time after the spawn";
  EXPECT_EQ(runtime_.Time().time, 0.0) << "while no game time passed";
  EXPECT_EQ(pooler.IdleCount("Coin"), 1u);
}

TEST_F(DelayedReturns, APlacedSpawnIsReturnedAutomaticallyToo) {
  MakePool("Coin", /*autoReturn=*/true, /*delay=*/0.5f);
  ObjectPooler& pooler = LoadPooler();
  Ref<SceneObject> coin = &pooler.SpawnObject("Coin", {1, 0, 0}, platform::Quaternion(1, 0, 0, 0));
  RunFor(0.54f, kStep);
  EXPECT_FALSE(coin->ActiveSelf());
}

TEST_F(DelayedReturns, APendingReturnIsNeverCancelled) {
  MakePool("Coin");
  ObjectPooler& pooler = LoadPooler();
  Ref<SceneObject> coin = &pooler.SpawnObject("Coin");
  // The delayed return remembers the object, not the particular spawn. After the early return and
  // the respawn it still fires at 0.5 s and takes the object from its new user. Code that returns
  // objects by hand must allow for this when a delayed return is pending.
  pooler.DelayedReturnObject(*coin, "Coin", 0.5f);
  pooler.ReturnObject(*coin, "Coin");
  EXPECT_TRUE(Ref<SceneObject>(&pooler.SpawnObject("Coin")) == coin) << "spawned again before the delay ran out";
  RunFor(0.54f, kStep);
  EXPECT_FALSE(coin->ActiveSelf()) << "the old return still takes it back";
  EXPECT_EQ(pooler.IdleCount("Coin"), 1u);
}

TEST_F(DelayedReturns, AReturnWhoseObjectWasDestroyedDoesNothing) {
  MakePool("Coin");
  ObjectPooler& pooler = LoadPooler();
  SceneObject& coin = pooler.SpawnObject("Coin");
  pooler.DelayedReturnObject(coin, "Coin", 0.1f);
  // The wait below runs past the 0.1 s delay, so the pending return does come due and has to
  // notice that its object is gone, neither queuing it nor logging an error.
  runtime_.Destroy(coin);
  RunFor(0.2f, kStep);
  EXPECT_EQ(pooler.IdleCount("Coin"), 0u);
  EXPECT_EQ(log_.CountLevel(Level::Error), 0);
}

TEST_F(DelayedReturns, ANegativeDelayIsReportedAndReturnsAtTheNextFrame) {
  MakePool("Coin");
  ObjectPooler& pooler = LoadPooler();
  Ref<SceneObject> coin = &pooler.SpawnObject("Coin");
  // The negative delay is reported and then handled like zero: the object stays active until the
  // call is over and goes back during the next frame.
  pooler.DelayedReturnObject(*coin, "Coin", -2.0f);
  EXPECT_EQ(log_.CountContaining("a delay is 0 or more seconds"), 1);
  EXPECT_TRUE(coin->ActiveSelf()) << "never inside the call";
  Frame(kStep);
  EXPECT_FALSE(coin->ActiveSelf());
}

// ---- across scenes ----------------------------------------------------------------------

TEST_F(Pooler, ANewSceneStartsTheSharedPoolsEmptyWithANewHolder) {
  // One Pool asset serves both scenes, and the idle queue lives in that asset. The second pooler
  // must start it empty, or its first spawn would hand out the coin that belonged to scene A.
  auto pool = MakePool("Coin");
  ObjectPooler& first = LoadPooler("A");
  first.ReturnObject(first.SpawnObject("Coin"), "Coin");
  EXPECT_EQ(pool->poolQueue.size(), 1u);
  ObjectPooler& second = LoadPooler("B");
  SceneObject& coin = second.SpawnObject("Coin");
  EXPECT_EQ(coin.GetScene(), runtime_.ActiveScene()) << "not the object of the old scene";
  // Two parents up from the coin, past the new holder, must be the second scene's pooler.
  EXPECT_EQ(&coin.GetTransform().Parent()->Owner().GetTransform().Parent()->Owner(), &second.GetSceneObject());
}

TEST_F(Pooler, ThePoolerIsFoundOnceAndMissingOnesAreNamed) {
  Load("Empty", [](platform::Scene& s) { s.CreateObject("Nothing"); });
  // Caught by hand because the message is checked as well as the exception type.
  try {
    ObjectPooler::Instance();
    ADD_FAILURE() << "no pooler in the scene";
  } catch (const Templates::SingletonNotFoundError& e) {
    EXPECT_STREQ(e.what(), "В сцене не найдено синглтона ObjectPooling.ObjectPooler");
  }
  Load("Two", [](platform::Scene& s) {
    s.CreateObject("First").AddComponent<ObjectPooler>();
    s.CreateObject("Second").AddComponent<ObjectPooler>();
  });
  log_.Clear();
  // With two poolers in the scene, the one created first is used and the duplicate is reported,
  // but the lookup still succeeds.
  EXPECT_EQ(ObjectPooler::Instance().GetSceneObject().GetName(), "First");
  EXPECT_EQ(log_.Count(Level::Error, "В сцене найдено несколько синглтонов."), 1);
  const int errors = log_.CountLevel(Level::Error);  // the message and the line naming the places
  ObjectPooler::Instance();
  EXPECT_EQ(log_.CountLevel(Level::Error), errors) << "the instance is kept: no second lookup";
}

}  // namespace
}  // namespace pooling_test
