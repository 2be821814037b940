// A running match: frame cost by hair count, ray casts onto the surface, physics steps,
// memory per hair unit and the time to build the match.

#include "core/observer.h"
#include "gameplay/match/match_builder.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/runtime/runtime.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using GameCore::MatchConfig;

// The game's hair density (units per square unit of surface): a bigger match is a bigger
// planet, so the hair a blade meets per second stays the same.
constexpr float kDensity = 7.2f;

MatchConfig EightPlayers(int hair, bool sameDensity = true) {
  MatchConfig c;
  c.hairCount = hair;
  c.surface.radius = sameDensity ? std::sqrt(static_cast<float>(hair) / (4.0f * 3.14159265f * kDensity)) : 12.0f;
  c.players.clear();
  c.players.push_back({"You", platform::Color::White(), true, 4.0f});
  for (int i = 1; i < 8; ++i) c.players.push_back({"Rival " + std::to_string(i), platform::Color::White(), false, 4.0f});
  return c;
}

struct Match {
  MatchConfig config;  // the builder reads it again when the match is reloaded
  platform::ManualWallClock wall;
  std::unique_ptr<platform::Runtime> runtime;
  GameCore::MatchTemplates templates;
  GameCore::BuiltMatch built;

  explicit Match(MatchConfig c) : config(std::move(c)) {
    platform::RuntimeOptions o;
    o.seed = 1;
    o.wallClock = &wall;
    runtime = std::make_unique<platform::Runtime>(o);
    templates = GameCore::MatchTemplates::Make(config);
    runtime->Catalog().Add("Match", [&](platform::Scene& s) { built = GameCore::BuildMatch(s, config, templates); });
    runtime->LoadSceneNow("Match");
  }
  void Frame() {
    wall.AdvanceSeconds(1.0 / 60.0);
    runtime->Tick(1.0f / 60.0f);
  }
  void Start() {
    Frame();
    Frame();
    Templates::Observer::Instance().OnStartGame.Invoke();
    for (int i = 0; i < 30; ++i) Frame();  // settle: starts done, idle components dropped
  }
};

// Bytes in use on the heap, mapped blocks included (the object pools take big blocks).
size_t HeapBytes() {
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

void Quiet() { platform::log::SetConsoleLevel(platform::log::Level::Warning); }

// Frame cost of a running match (8 players, the clock and the board, physics).
// range(1): 1 = the game's density on a planet sized to the hair, 0 = one planet for all
// counts (denser hair: more cuts per frame).
void BM_MatchFrame(benchmark::State& state) {
  Quiet();
  Match m(EightPlayers(static_cast<int>(state.range(0)), state.range(1) != 0));
  m.Start();
  int frames = 0;
  for (auto _ : state) {
    m.Frame();
    // The clock would end the match after 20 s; keep it running for the measurement.
    if (++frames % 600 == 0) {
      state.PauseTiming();
      m.runtime->LoadSceneNow("Match");
      m.Start();
      state.ResumeTiming();
    }
  }
  state.counters["hair_units"] = GameCore::HairSiteCount(static_cast<int>(state.range(0)));
  state.counters["frame_hooks"] = static_cast<double>(m.runtime->FrameHookCount(platform::FrameHook::Update));
}
BENCHMARK(BM_MatchFrame)
    ->ArgsProduct({{10000, 50000, 200000}, {1, 0}})
    ->ArgNames({"hair", "same_density"})
    ->Unit(benchmark::kMicrosecond);

// One player's surface ray: 5 units towards the surface, ground layer only, hair present.
void BM_SurfaceRaycast(benchmark::State& state) {
  Quiet();
  Match m(EightPlayers(static_cast<int>(state.range(0))));
  m.Frame();
  auto& physics = m.runtime->Service<platform::PhysicsService>();
  platform::Random random(3);
  std::vector<platform::Vector3> dirs(1024);
  for (auto& d : dirs) d = platform::Normalized({random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)});
  // From one unit above the surface, 5 units long, as a player's ray.
  const float from = m.config.surface.radius + 1.0f;
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const platform::Vector3& d = dirs[i++ & 1023];
    auto hit = physics.Raycast(d * from, -d, 5.0f, 1u << 3);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SurfaceRaycast)->Arg(10000)->Arg(200000);

// One physics step of a running match: the 8 blades move a step along the surface, then
// the collision update finds the hair they entered and the cuts are handled.
void BM_PhysicsStep(benchmark::State& state) {
  Quiet();
  Match m(EightPlayers(static_cast<int>(state.range(0))));
  m.Start();
  auto& physics = m.runtime->Service<platform::PhysicsService>();
  std::vector<platform::Transform*> blades;
  for (auto& p : m.built.players) blades.push_back(p->GetTransform().Find("Model/Blade"));
  const float r = m.config.surface.radius;
  float angle = 0.0f;
  for (auto _ : state) {
    angle += 0.08f / r;  // 4 units per second at 50 steps per second
    for (size_t i = 0; i < blades.size(); ++i) {
      const float lat = -1.2f + 0.3f * static_cast<float>(i);
      blades[i]->SetPosition(r * platform::Vector3(std::cos(lat) * std::sin(angle + i), std::sin(lat),
                                                   std::cos(lat) * std::cos(angle + i)));
    }
    physics.CollisionStep(*m.runtime, 0.02f);
  }
}
BENCHMARK(BM_PhysicsStep)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// Building the whole match scene (and its first frame, in which every unit starts and
// snaps onto the surface), and the heap it holds per hair unit.
void BM_BuildMatch(benchmark::State& state) {
  Quiet();
  const int hair = static_cast<int>(state.range(0));
  double bytesPerUnit = 0;
  for (auto _ : state) {
    const size_t before = HeapBytes();
    const auto t0 = std::chrono::steady_clock::now();
    auto m = std::make_unique<Match>(EightPlayers(hair));
    m->Frame();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    // The first build counts: later ones reuse the blocks the object pools kept.
    if (bytesPerUnit == 0) bytesPerUnit = static_cast<double>(HeapBytes() - before) / GameCore::HairSiteCount(hair);
    m.reset();  // not timed
  }
  state.counters["bytes_per_unit"] = bytesPerUnit;
}
BENCHMARK(BM_BuildMatch)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
