// What a drawn frame costs as the hair grows.
//
//   Registry/N     the render registry's per-frame work (no GL): N static strands, eight
//                  animated movers (players and blades) and 16 strands cut and 16 grown
//                  back every frame. Should not depend on N.
//   StaticFrame/N  Renderer::Draw of N strands on a body with eight animated movers,
//                  through Mesa (SDL offscreen driver), 540×960, no multisampling; wall
//                  time per frame includes glFinish. Counters: draw calls, strands drawn,
//                  CPU ms spent before the draw submissions (registry sync and uploads;
//                  the renderer's periodic look for line renderers is left out here and
//                  measured by FindLines).
//   FindLines/N    Runtime::FindAllActive<LineRenderer> in the same world: what the
//                  renderer's periodic look for line renderers costs.
//   Match/N        a whole match as the game builds it (GameCore::BuildMatch) with N hair
//                  units, 540×960 with 4× multisampling like the game's window, twice:
//                  started (the autopilot and the rivals cutting) and never started, drawn
//                  in turn. Counters: the median fps of each, runningCost (running frame
//                  time over standing), and the running match's game tick, uploads and
//                  particles. Each iteration is one frame of each.
//
// Run from the Release build:  SDL_VIDEODRIVER=offscreen bench/frontend/render_bench

#include "core/observer.h"
#include "frontend/renderer.h"
#include "frontend/window.h"
#include "gameplay/match/match_builder.h"
#include "platform/graphics/animator.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/default_meshes.h"
#include "platform/graphics/line_renderer.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/render_registry.h"
#include "platform/graphics/renderer.h"
#include "platform/log/log.h"
#include "platform/mesh/procedural.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>
#include <algorithm>

namespace {

using platform::SceneObject;
using platform::Vector3;
using Clock = std::chrono::steady_clock;

// N strands on a sphere of radius 8, eight animated movers circling it, a camera as the
// match places it.
struct StrandWorld {
  platform::Runtime runtime;
  std::vector<platform::MeshRenderer*> strands;
  std::vector<SceneObject*> movers;

  explicit StrandWorld(int count) {
    platform::RegisterDefaultMeshes(runtime.Service<platform::MeshLibrary>());
    runtime.Input().SetScreenSize({540, 960});
    platform::Scene& scene = runtime.CreateScene("Strands");
    platform::meshes::SphereParams sites;
    sites.radius = 8.0f;
    sites.detail = GameCore::HairSiteDetail(count);
    const platform::Mesh sphere = platform::meshes::Sphere(sites);
    platform::Material hair;
    hair.shader = "hair";
    hair.color = platform::Color::FromBytes(92, 60, 40);
    for (size_t i = 0; i < sphere.positions.size(); ++i) {
      SceneObject& o = scene.CreateObject("Strand");
      o.GetTransform().SetPositionAndRotation(sphere.positions[i],
                                              platform::FromToRotation(platform::vec::Up, sphere.normals[i]));
      o.AddComponent<platform::MeshFilter>().meshName = "strand";
      auto& r = o.AddComponent<platform::MeshRenderer>();
      r.SetMaterials({hair});
      strands.push_back(&r);
    }
    for (int i = 0; i < 8; ++i) {
      SceneObject& o = scene.CreateObject("Mover");
      o.AddComponent<platform::MeshFilter>().meshName = i % 2 ? "blade" : "player";
      o.AddComponent<platform::MeshRenderer>();
      o.AddComponent<platform::Animator>().SetFloat(platform::Animator::StringToHash("MoveSpeed"), 1.0f);
      movers.push_back(&o);
    }
    SceneObject& camera = scene.CreateObject("Main Camera");
    camera.SetTag(platform::Camera::kMainCameraTag);
    camera.AddComponent<platform::Camera>();
    camera.GetTransform().SetPosition({0.0f, 4.8f, 17.6f});
    camera.GetTransform().LookAt({0.0f, 0.0f, 8.0f});
  }

  // One frame of play: movers go round, 16 strands are cut and 16 grow back.
  void Play(int frame) {
    for (size_t i = 0; i < movers.size(); ++i) {
      const float a = 0.01f * static_cast<float>(frame) + 0.8f * static_cast<float>(i);
      movers[i]->GetTransform().SetPosition({8.3f * std::sin(a), 0.0f, 8.3f * std::cos(a)});
    }
    const size_t n = strands.size();
    for (size_t k = 0; k < 16; ++k) {
      strands[(static_cast<size_t>(frame) * 16 + k) % n]->GetSceneObject().SetActive(false);
      strands[(static_cast<size_t>(frame) * 16 + k + n / 2) % n]->GetSceneObject().SetActive(true);
    }
    runtime.Tick(1.0f / 60.0f);
  }
};

void Registry(benchmark::State& state) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  StrandWorld world(static_cast<int>(state.range(0)));
  platform::RenderRegistry& registry = world.runtime.Service<platform::RenderRegistry>();
  registry.SetPoseFunction(&frontend::Renderer::RunPose);
  registry.Sync();
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.Play(++frame);
    state.ResumeTiming();
    registry.Sync();
    for (const auto& b : registry.Batches()) {
      benchmark::DoNotOptimize(b->ChangedSlots().size());
      b->ClearChanges();
    }
  }
  state.counters["strands"] = static_cast<double>(world.strands.size());
  state.counters["rewritten"] = static_cast<double>(registry.GetStats().rewrittenLastSync);
}
BENCHMARK(Registry)->Arg(1000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// What listing the line renderers (or cameras) costs: the runtime walks every component
// to list one type. The renderer does it every RendererOptions::rescanSeconds.
void FindLines(benchmark::State& state) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  StrandWorld world(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(world.runtime.FindAllActive<platform::LineRenderer>().size());
}
BENCHMARK(FindLines)->Arg(1000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// The window of the GL benchmarks, opened once.
frontend::Window* SharedWindow(int msaa) {
  static std::unique_ptr<frontend::Window> window;
  static int samples = -1;
  if (!window || samples != msaa) {
    window.reset();
    frontend::WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    o.msaaSamples = msaa;
    std::string why;
    window = frontend::Window::Open(o, why);
    samples = msaa;
    if (!window) std::fprintf(stderr, "render_bench: %s\n", why.c_str());
  }
  return window.get();
}

void StaticFrame(benchmark::State& state) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  frontend::Window* window = SharedWindow(0);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  StrandWorld world(static_cast<int>(state.range(0)));
  // The periodic component listing is measured apart (FindLines).
  frontend::RendererOptions options;
  options.rescanSeconds = 1e9f;
  frontend::Renderer renderer(options);
  frontend::RenderStats stats;
  world.runtime.SetDrawCallback([&] { stats = renderer.Draw(world.runtime); });
  int frame = 0;
  for (int i = 0; i < 5; ++i) world.Play(++frame);
  double prepare = 0;
  for (auto _ : state) {
    world.Play(++frame);
    glFinish();
    window->Present();
    prepare += stats.prepareMs;
  }
  state.counters["drawCalls"] = stats.drawCalls;
  state.counters["strandsDrawn"] = static_cast<double>(stats.instances);
  state.counters["prepareMs"] = prepare / static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(StaticFrame)->Arg(1000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// A match built in code in its own runtime and renderer, drawn into the shared window.
struct MatchWorld {
  platform::Runtime runtime;
  GameCore::MatchConfig config;
  GameCore::MatchTemplates templates;
  frontend::Renderer renderer;
  frontend::RenderStats stats;
  Clock::duration drawTime{};

  static platform::RuntimeOptions Options() {
    platform::RuntimeOptions ro;
    ro.seed = 7;
    return ro;
  }
  explicit MatchWorld(int hair) : runtime(Options()) {
    runtime.MakeCurrent();
    runtime.Input().SetScreenSize({540, 960});
    platform::RegisterDefaultMeshes(runtime.Service<platform::MeshLibrary>());
    config.hairCount = hair;
    config.matchLength = 1e6f;  // the clock never ends the match while measuring
    templates = GameCore::MatchTemplates::Make(config);
    runtime.Catalog().Add("Match", [this](platform::Scene& s) { GameCore::BuildMatch(s, config, templates); });
    runtime.LoadSceneNow("Match");
    runtime.SetDrawCallback([this] {
      const auto t0 = Clock::now();
      stats = renderer.Draw(runtime);
      drawTime = Clock::now() - t0;
    });
  }
  // Returns the game tick's milliseconds without the drawing.
  double Tick() {
    runtime.MakeCurrent();
    const auto t0 = Clock::now();
    runtime.Tick(1.0f / 60.0f);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0 - drawTime).count();
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The same match twice, drawn in turn with the same settings: one started (the autopilot
// and the rivals run and cut), one never started (everything stands still; the camera is
// where the running one started). Turn-taking gives both the same load of a shared machine.
void Match(benchmark::State& state) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  frontend::Window* window = SharedWindow(4);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  const int hair = static_cast<int>(state.range(0));
  MatchWorld standing(hair), running(hair);
  // The follow camera turns to the player over the first second; hair is placed at start.
  for (int f = 0; f < 90; ++f) {
    if (f == 10) {
      running.runtime.MakeCurrent();
      Templates::Observer::Instance().OnStartGame.Invoke();
    }
    standing.Tick();
    running.Tick();
  }
  std::vector<double> still, play;
  double prepare = 0, tick = 0, uploaded = 0, particles = 0;
  const auto frame = [&](MatchWorld& w, std::vector<double>& times) {
    const auto t0 = Clock::now();
    const double ms = w.Tick();
    glFinish();
    window->Present();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    return ms;
  };
  for (auto _ : state) {
    frame(standing, still);
    tick += frame(running, play);
    prepare += running.stats.prepareMs;
    uploaded += static_cast<double>(running.stats.uploadedBytes);
    particles += running.stats.particles;
  }
  const auto n = static_cast<double>(state.iterations());
  const double stillMs = Median(still), playMs = Median(play);
  state.counters["drawCalls"] = running.stats.drawCalls;
  state.counters["strandsDrawn"] = static_cast<double>(running.stats.instances);
  state.counters["prepareMs"] = prepare / n;
  state.counters["gameTickMs"] = tick / n;
  state.counters["uploadKB"] = uploaded / n / 1024.0;
  state.counters["particles"] = particles / n;
  state.counters["standingFps"] = 1000.0 / stillMs;
  state.counters["runningFps"] = 1000.0 / playMs;
  state.counters["runningCost"] = playMs / stillMs;
}
BENCHMARK(Match)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(150);

}  // namespace
