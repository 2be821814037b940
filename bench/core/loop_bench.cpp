// Per-frame cost of the frame loop with many entity components.

#include "core/entity_system/entity.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <benchmark/benchmark.h>

namespace {

using Templates::EntitySystem::Entity;
using Templates::EntitySystem::EntityComponent;

// Per-frame work the compiler cannot drop.
class Busy : public EntityComponent {
 public:
  void OnEntityUpdate() override { benchmark::DoNotOptimize(++ticks); }
  uint64_t ticks = 0;
};

// No per-frame work (like a hair unit's components).
class Idle : public EntityComponent {};

template <class C>
void BuildEntities(platform::Scene& s, int entities, int componentsPerEntity) {
  // With 10000 components at four per entity, the caller passes 2500 here, so the loop creates
  // 2500 objects.
  for (int i = 0; i < entities; ++i) {
    platform::SceneObject& o = s.CreateObject("Unit");
    for (int c = 0; c < componentsPerEntity; ++c) o.AddComponent<C>();
    // The Entity comes on top of componentsPerEntity, so the reported component count leaves it
    // out.
    o.AddComponent<Entity>();
  }
}

template <class C>
void BM_FrameWithEntityComponents(benchmark::State& state) {
  platform::log::SetConsoleEnabled(false);
  const int components = static_cast<int>(state.range(0));
  const int perEntity = 4;
  platform::Runtime rt;
  // The lambda holds components and perEntity by reference; both are declared before rt and so
  // outlive it.
  rt.Catalog().Add("Bench", [&](platform::Scene& s) { BuildEntities<C>(s, components / perEntity, perEntity); });
  rt.LoadSceneNow("Bench");
  rt.RunFrames(3);  // starts, and lets components without work drop out
  // The step is fixed at 1/60 s however long a frame really takes, so each iteration advances the
  // game by the same amount.
  for (auto _ : state) rt.Tick(1.0f / 60.0f);
  state.counters["components"] = components;
  // Inverting the rate gives time / (iterations × components) in seconds: a 1 ms frame over 10000
  // components yields 1e-7, or 100 ns.
  state.counters["ns_per_component"] =
      benchmark::Counter(components, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(BM_FrameWithEntityComponents, Busy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FrameWithEntityComponents, Idle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Baseline for the benchmarks above: a tick of a scene to which no objects are added.
void BM_EmptyFrame(benchmark::State& state) {
  platform::log::SetConsoleEnabled(false);
  platform::Runtime rt;
  rt.CreateScene("Empty");
  for (auto _ : state) rt.Tick(1.0f / 60.0f);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
