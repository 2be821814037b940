// A whole seeded match, as the headless game plays it.

#include "core/observer.h"
#include "gameplay/hair/hair_unit.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/player/score_visuals.h"

#include "platform/runtime/runtime.h"

#include <gmock/gmock.h>

namespace GameCore {
namespace {

// Collects what one match leaves behind. `cut` is counted from the hair units and `scores` from
// the players, so the two can be checked against each other.
struct Outcome {
  std::vector<int> scores;
  std::string result;
  int cut = 0;
  bool movedBeforeStart = false;
  bool movedAfterResult = false;
};

// Plays one match in a runtime of its own, as the headless game does.
Outcome Play(uint64_t seed) {
  // Declared before the runtime, which is given its address, so that it is destroyed after the
  // runtime.
  platform::ManualWallClock wall;
  platform::RuntimeOptions options;
  options.seed = seed;
  options.wallClock = &wall;
  platform::Runtime runtime(options);
  auto frame = [&] {
    // The wall clock and the tick move on by the same sixtieth of a second, so a run does not
    // depend on how fast the machine is.
    wall.AdvanceSeconds(1.0 / 60.0);
    runtime.Tick(1.0f / 60.0f);
  };
  MatchConfig config;
  config.hairCount = 2000;
  config.surface.radius = 6.0f;
  MatchTemplates templates = MatchTemplates::Make(config);
  BuiltMatch built;
  // The callback works on the locals above by reference. `built` is filled when the scene loads,
  // so it must not be read before LoadSceneNow.
  runtime.Catalog().Add("Match", [&](platform::Scene& s) { built = BuildMatch(s, config, templates); });
  runtime.LoadSceneNow("Match");
  Outcome o;
  auto& hub = Templates::Observer::Instance();
  hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [&] { o.result = "won"; });
  hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [&] { o.result = "lost"; });

  auto positions = [&] {
    std::vector<platform::Vector3> p;
    for (auto& e : built.players) p.push_back(e->GetTransform().Position());
    return p;
  };
  const auto atLoad = positions();
  for (int i = 0; i < 30; ++i) frame();
  // Positions are compared exactly, so even a tiny drift in the half second before the start
  // counts as movement.
  o.movedBeforeStart = positions() != atLoad;
  hub.OnStartGame.Invoke();
  // Stops at the first result or after 1500 frames, which is 25 s. A match that never ends then
  // leaves the result empty and fails the caller's assertion instead of hanging.
  for (int i = 0; i < 60 * 25 && o.result.empty(); ++i) frame();
  const auto atResult = positions();
  // One more second after the result, in which players that still react to input would show a
  // change.
  for (int i = 0; i < 60; ++i) frame();
  o.movedAfterResult = positions() != atResult;

  for (const auto& p : GameManager::Instance().GetPlayersDatas()) o.scores.push_back(p.GetScore());
  const platform::SceneObject& hairs = *built.hairs;
  for (size_t i = 0; i < hairs.ChildCount(); ++i) {
    const auto* unit = hairs.ChildAt(i).GetComponent<Hairs::HairData>();
    o.cut += unit && !unit->IsActive() ? 1 : 0;
  }
  return o;
}

TEST(SeededMatch, ScoresAddUpToTheCutUnitsAndNothingMovesOutsideTheMatch) {
  const Outcome o = Play(7);
  ASSERT_FALSE(o.result.empty()) << "the match ended";
  int sum = 0;
  for (int s : o.scores) sum += s;
  // Holds when each unit gives one point to one player. A unit credited twice, or cut without
  // credit, makes the two numbers differ.
  EXPECT_EQ(sum, o.cut);
  EXPECT_GT(o.cut, 100) << "rivals and the autopilot cut hair";
  // Starts at 1 because entry 0 is the human, whose score is not checked on its own.
  for (size_t i = 1; i < o.scores.size(); ++i) EXPECT_GT(o.scores[i], 0) << "rival " << i << " cut something";
  EXPECT_FALSE(o.movedBeforeStart);
  EXPECT_FALSE(o.movedAfterResult);
  // The human has to be strictly ahead of every rival. With scores of 40, 40 and 12 the expected
  // result is "lost".
  const bool humanAhead =
      std::all_of(o.scores.begin() + 1, o.scores.end(), [&](int s) { return s < o.scores.front(); });
  EXPECT_EQ(o.result, humanAhead ? "won" : "lost");
}

TEST(SeededMatch, TheSameSeedPlaysTheSameMatch) {
  // Each call builds its own runtime and scene, so equal outcomes must come from the seed and not
  // from state kept between the runs.
  const Outcome a = Play(11);
  const Outcome b = Play(11);
  EXPECT_EQ(a.scores, b.scores);
  EXPECT_EQ(a.result, b.result);
}

}  // namespace
}  // namespace GameCore

#include "support/allocation_counter.h"

namespace GameCore {
namespace {

// A running match allocates nothing per frame once warmed up: players move, the physics
// steps, blades cut hair, the clock and the board update, the autopilot steers.
TEST(RunningMatch, FramesAllocateNothingOnceWarm) {
  using testing_support::AllocationCounter;
  if (!AllocationCounter::Available()) GTEST_SKIP() << "allocation counting needs the address sanitizer build";
  platform::ManualWallClock wall;
  platform::RuntimeOptions options;
  options.seed = 2;
  options.wallClock = &wall;
  platform::Runtime runtime(options);
  MatchConfig config = MatchConfig::Sphere(6.0f, 3000);
  MatchTemplates templates = MatchTemplates::Make(config);
  runtime.Catalog().Add("Match", [&](platform::Scene& s) { BuildMatch(s, config, templates); });
  runtime.LoadSceneNow("Match");
  auto frame = [&] {
    wall.AdvanceSeconds(1.0 / 60.0);
    runtime.Tick(1.0f / 60.0f);
  };
  // The scene gets a few frames to start up before the start event is sent.
  for (int i = 0; i < 5; ++i) frame();
  Templates::Observer::Instance().OnStartGame.Invoke();
  for (int i = 0; i < 120; ++i) frame();  // lists and buffers reach their size
  auto cut = [&] {
    int n = 0;
    for (const auto& p : GameManager::Instance().GetPlayersDatas()) n += p.GetScore();
    return n;
  };
  // Read before counting starts, and the later reading comes after Stop, so the score lookup
  // itself cannot add to the count.
  const int before = cut();
  AllocationCounter::Start();
  for (int i = 0; i < 300; ++i) frame();
  const int allocations = AllocationCounter::Stop();
  // Guards against an idle match: zero allocations would say little about cutting if no unit had
  // been cut in these 300 frames.
  EXPECT_GT(cut(), before) << "hair was cut while counting";
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace GameCore
