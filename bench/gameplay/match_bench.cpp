// A running match, each figure beside its reference measured in the same run:
//   the cost of cuts      frame on one dense planet, 200k units vs 10k units
//   the trigger step      8 blades among 200k units vs a bare hash grid on the same units
//   building the match    200k units vs building a bare grid of them
// and frame cost by hair count, physics steps, and heap bytes per unit. Process memory per
// unit (RSS growth) is measured in a fresh process by match_probe.

#include "core/observer.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/player/score_visuals.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/runtime/runtime.h"
#include "support/bare_grid.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using GameCore::MatchConfig;
using Clock = std::chrono::steady_clock;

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
  int frames = 0;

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
    runtime->MakeCurrent();
    wall.AdvanceSeconds(1.0 / 60.0);
    runtime->Tick(1.0f / 60.0f);
    ++frames;
  }
  void Start() {
    Frame();
    Frame();
    Templates::Observer::Instance().OnStartGame.Invoke();
    for (int i = 0; i < 30; ++i) Frame();  // settle: starts done, idle components dropped
    frames = 0;
  }
  /// The clock ends the match after 20 s: build it again before that (not timed).
  void RestartIfDue() {
    if (frames < 1000) return;
    runtime->MakeCurrent();
    runtime->LoadSceneNow("Match");
    Start();
  }
  int Cut() const {
    int total = 0;
    for (const auto& p : built.players)
      if (auto* e = p.Get())
        if (auto* blade = e->GetTransform().Find("Model/Blade"))
          if (auto* score = blade->Owner().GetComponent<GameCore::Player::PlayerScore>()) total += score->GetScore();
    return total;
  }
  /// The hair units as the bare grid takes them: each trigger sphere, filed by its box.
  std::vector<bench::BareGrid::Body> HairBodies() const {
    std::vector<bench::BareGrid::Body> out;
    platform::SceneObject& hairs = *built.hairs.Get();
    const float r = config.hairRadius;
    for (size_t i = 0; i < hairs.ChildCount(); ++i) {
      const platform::Vector3 c = hairs.ChildAt(i).GetTransform().Position();
      out.push_back({{c, r}, c - platform::Vector3(r), c + platform::Vector3(r)});
    }
    return out;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

template <class F>
double Seconds(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Bytes in use on the heap, mapped blocks included (the object pools take big blocks).
size_t HeapBytes() {
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

void Quiet() { platform::log::SetConsoleLevel(platform::log::Level::Warning); }

// The cost of cuts: one planet (radius 12) with 200k units and with 10k units, 8 players
// running; rounds of 60 frames alternate between the two; medians of the rounds. The
// denser planet cuts about twenty times as many units a frame.
//
// The denser frame differs in more than its cuts: its blades gather about twenty times as
// many entries and run more exact tests. So after the rounds, twins of the two matches
// (built the same way, so they play the same game) play the same rounds again with the
// physics service's step clock on (`PhysicsService::MeasureSteps`), which splits the physics into
// finding the contacts and delivering them (a delivered contact is a cut here: the reads
// ahead, the handlers, the unit's deactivation, the burst and the score). From the twins:
// what delivering a cut costs, and the frames' ratio with the delivery taken out (the
// ratio's floor if a cut's delivery cost nothing; what a cut costs later, such as its
// burst being drawn, stays in).
void BM_CutCost(benchmark::State& state) {
  Quiet();
  Match dense(EightPlayers(200000, false));
  Match sparse(EightPlayers(10000, false));
  dense.Start();
  sparse.Start();
  std::vector<double> denseFrame, sparseFrame;
  // The rounds with the step clock on, per frame (µs) and per delivered contact.
  struct Split {
    std::vector<double> frame, detect, deliver, rest, perContact;
    double contacts = 0, frames = 0;
  };
  Split denseSplit, sparseSplit;
  auto measured = [](Match& m, Split& out) {
    m.RestartIfDue();
    auto& physics = m.runtime->Service<platform::PhysicsService>();
    platform::PhysicsStepTimes t;
    physics.MeasureSteps(&t);
    const double whole = Seconds([&] {
      for (int i = 0; i < 60; ++i) m.Frame();
    });
    physics.MeasureSteps(nullptr);
    const double physicsSeconds = t.syncSeconds + t.detectSeconds + t.deliverSeconds;
    out.frame.push_back(whole / 60 * 1e6);
    out.detect.push_back(t.detectSeconds / 60 * 1e6);
    out.deliver.push_back(t.deliverSeconds / 60 * 1e6);
    out.rest.push_back((whole - physicsSeconds) / 60 * 1e6);
    out.perContact.push_back(t.deliverSeconds / std::max<double>(1.0, static_cast<double>(t.contacts)) * 1e6);
    out.contacts += static_cast<double>(t.contacts);
    out.frames += 60;
  };
  double denseCuts = 0, sparseCuts = 0, frames = 0;
  for (auto _ : state) {
    dense.RestartIfDue();
    sparse.RestartIfDue();
    const int d0 = dense.Cut(), s0 = sparse.Cut();
    const double d = Seconds([&] {
      for (int i = 0; i < 60; ++i) dense.Frame();
    });
    const double s = Seconds([&] {
      for (int i = 0; i < 60; ++i) sparse.Frame();
    });
    denseCuts += dense.Cut() - d0;
    sparseCuts += sparse.Cut() - s0;
    frames += 60;
    denseFrame.push_back(d / 60 * 1e6);
    sparseFrame.push_back(s / 60 * 1e6);
    state.SetIterationTime(d / 60);
  }
  Match denseTwin(EightPlayers(200000, false));
  Match sparseTwin(EightPlayers(10000, false));
  denseTwin.Start();
  sparseTwin.Start();
  for (size_t round = 0; round < denseFrame.size(); ++round) {
    measured(denseTwin, denseSplit);
    measured(sparseTwin, sparseSplit);
  }
  const double dm = Median(denseFrame), sm = Median(sparseFrame);
  const double extraCuts = std::max(1e-9, (denseCuts - sparseCuts) / frames);
  state.counters["frame_200k_us"] = dm;
  state.counters["frame_10k_us"] = sm;
  state.counters["ratio"] = dm / sm;
  state.counters["cuts/frame_200k"] = denseCuts / frames;
  state.counters["cuts/frame_10k"] = sparseCuts / frames;
  state.counters["us/extra_cut"] = (dm - sm) / extraCuts;
  // The split rounds.
  const double dd = Median(denseSplit.deliver), sd = Median(sparseSplit.deliver);
  const double dOther = Median(denseSplit.frame) - dd, sOther = Median(sparseSplit.frame) - sd;
  state.counters["clocked_frame_200k_us"] = Median(denseSplit.frame);
  state.counters["clocked_frame_10k_us"] = Median(sparseSplit.frame);
  state.counters["detect_200k_us"] = Median(denseSplit.detect);
  state.counters["detect_10k_us"] = Median(sparseSplit.detect);
  state.counters["deliver_200k_us"] = dd;
  state.counters["deliver_10k_us"] = sd;
  state.counters["rest_200k_us"] = Median(denseSplit.rest);
  state.counters["rest_10k_us"] = Median(sparseSplit.rest);
  state.counters["contacts/frame_200k"] = denseSplit.contacts / std::max(1.0, denseSplit.frames);
  state.counters["contacts/frame_10k"] = sparseSplit.contacts / std::max(1.0, sparseSplit.frames);
  state.counters["us/delivered_cut_200k"] = Median(denseSplit.perContact);
  state.counters["us/delivered_cut_10k"] = Median(sparseSplit.perContact);
  // With the delivery taken out of both frames: the ratio left, and what an extra cut
  // still costs outside its delivery (the denser gathers and tests, the later frames).
  state.counters["ratio_without_delivery"] = dOther / std::max(1e-9, sOther);
  const double extraContacts = denseSplit.contacts / std::max(1.0, denseSplit.frames) -
                               sparseSplit.contacts / std::max(1.0, sparseSplit.frames);
  state.counters["us/extra_cut_besides_delivery"] = (dOther - sOther) / std::max(1e-9, extraContacts);
}
BENCHMARK(BM_CutCost)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// What one wait on main memory costs here: a chase through 256 MB (a level's span) in
// which each load's address is the previous load's value, one 64-byte line per step in
// a random cycle, so no prefetcher can guess the next. range(0) chains are walked side
// by side: with 1 every miss waits for the one before (a cut's chain of reads through
// its unit's objects); with more the misses overlap (as the reads ahead of a step's
// contacts let them), and the time a load is the price of a miss that overlaps.
void BM_MemoryLatency(benchmark::State& state) {
  constexpr size_t kLine = 64 / sizeof(uint64_t);
  constexpr size_t kLines = (size_t{256} << 20) / 64;
  const auto chains = static_cast<size_t>(state.range(0));
  std::vector<uint64_t> memory(kLines * kLine);
  std::vector<uint32_t> order(kLines);
  for (size_t i = 0; i < kLines; ++i) order[i] = static_cast<uint32_t>(i);
  platform::Random random(7);
  for (size_t i = kLines - 1; i > 0; --i) std::swap(order[i], order[static_cast<size_t>(random.Range(0, static_cast<int>(i) + 1))]);
  for (size_t i = 0; i < kLines; ++i) memory[order[i] * kLine] = order[(i + 1) % kLines] * kLine;
  std::vector<uint64_t> at(chains);
  for (size_t c = 0; c < chains; ++c) at[c] = order[c * (kLines / chains)] * kLine;
  constexpr int kSteps = 1 << 16;
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i)
      for (size_t c = 0; c < chains; ++c) at[c] = memory[at[c]];
    benchmark::DoNotOptimize(at.data());
  }
  state.counters["ns/load"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps * static_cast<double>(chains),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemoryLatency)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// Frame cost of a running match (8 players, the clock and the board, physics).
// range(1): 1 = the game's density on a planet sized to the hair, 0 = one planet for all
// counts (denser hair: more cuts per frame).
void BM_MatchFrame(benchmark::State& state) {
  Quiet();
  Match m(EightPlayers(static_cast<int>(state.range(0)), state.range(1) != 0));
  m.Start();
  for (auto _ : state) {
    m.Frame();
    if (m.frames >= 1000) {
      state.PauseTiming();
      m.RestartIfDue();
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
// the collision update finds the hair they entered and the cuts are handled. Beside it, in
// the same iterations, a bare hash grid over the same units answers the same blades (and
// cuts nothing: its hits stay).
void BM_PhysicsStep(benchmark::State& state) {
  Quiet();
  Match m(EightPlayers(static_cast<int>(state.range(0))));
  m.Start();
  auto& physics = m.runtime->Service<platform::PhysicsService>();
  const bench::BareGrid bare(m.HairBodies(), 0.5f);
  std::vector<platform::Transform*> blades;
  for (auto& p : m.built.players) blades.push_back(p->GetTransform().Find("Model/Blade"));
  const float r = m.config.surface.radius;
  const float bladeRadius = m.config.bladeRadius;
  float angle = 0.0f;
  std::vector<double> ours, reference;
  long hits = 0;
  const int cut0 = m.Cut();
  for (auto _ : state) {
    angle += 0.08f / r;  // 4 units per second at 50 steps per second
    for (size_t i = 0; i < blades.size(); ++i) {
      const float lat = -1.2f + 0.3f * static_cast<float>(i);
      blades[i]->SetPosition(r * platform::Vector3(std::cos(lat) * std::sin(angle + i), std::sin(lat),
                                                   std::cos(lat) * std::cos(angle + i)));
    }
    const double step = Seconds([&] { physics.CollisionStep(*m.runtime, 0.02f); });
    const double grid = Seconds([&] {
      for (platform::Transform* b : blades) hits += bare.Query(b->Position(), bladeRadius);
    });
    benchmark::DoNotOptimize(hits);
    ours.push_back(step * 1e6);
    reference.push_back(grid * 1e6);
    state.SetIterationTime(step);
  }
  state.counters["step_us"] = Median(ours);
  state.counters["bare_grid_us"] = Median(reference);
  state.counters["ratio"] = Median(ours) / std::max(1e-9, Median(reference));
  // The step follows the cuts, and the blades lap the smaller planets (3000 steps are 3.6
  // laps at 10k units, 1.6 at 50k, 0.8 at 200k): read the ratios with this beside them.
  state.counters["cuts/step"] = static_cast<double>(m.Cut() - cut0) / static_cast<double>(state.iterations());
}
// 3000 steps: at 200k units the blades stay in fresh hair (one lap is longer).
BENCHMARK(BM_PhysicsStep)->Arg(10000)->Arg(50000)->Arg(200000)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Building the whole match scene (and its first frame, in which every unit starts and
// snaps onto the surface) beside building a bare grid of the same units, and the heap it
// holds per hair unit.
void BM_BuildMatch(benchmark::State& state) {
  Quiet();
  const int hair = static_cast<int>(state.range(0));
  double bytesPerUnit = 0;
  std::vector<double> builds, grids;
  for (auto _ : state) {
    const size_t before = HeapBytes();
    std::unique_ptr<Match> m;
    const double build = Seconds([&] {
      m = std::make_unique<Match>(EightPlayers(hair));
      m->Frame();
    });
    state.SetIterationTime(build);
    builds.push_back(build * 1e3);
    // The first build counts: later ones reuse the blocks the object pools kept.
    if (bytesPerUnit == 0) bytesPerUnit = static_cast<double>(HeapBytes() - before) / GameCore::HairSiteCount(hair);
    const std::vector<bench::BareGrid::Body> bodies = m->HairBodies();
    grids.push_back(Seconds([&] { benchmark::DoNotOptimize(bench::BareGrid(bodies, 0.5f).MemoryBytes()); }) * 1e3);
    m.reset();  // not timed
  }
  state.counters["build_ms"] = Median(builds);
  state.counters["bare_grid_build_ms"] = Median(grids);
  state.counters["ratio"] = Median(builds) / std::max(1e-9, Median(grids));
  state.counters["heap_B/unit"] = bytesPerUnit;
}
BENCHMARK(BM_BuildMatch)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
