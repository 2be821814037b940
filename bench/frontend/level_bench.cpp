// Every level of the game's content as a player meets it: how long it takes to load, and
// what a frame costs in the game's window while the level stands still and while its
// match runs.
//
//   Load/<level>    headless: a fresh runtime loads the level (LoadSceneNow: read, parse,
//                   build, lifecycle moments); manual time. Counters: the file's size, the
//                   hair units, the part of it that reads and parses the file (timed apart),
//                   and the first frame after it (units snap onto the surface).
//   Still/<level>   the level standing still after its flight, 40 frames: fps, the renderer
//                   call and the wait for the GPU (medians), strands and triangles drawn.
//   Frames/<level>  the game's window settings (540×960, 4× multisampling, UI painted):
//                   the level in two runtimes, drawn in turn, frame for frame, by the same
//                   GL context. One stands still after its opening flight (the tap prompt
//                   is up, nothing moves); the other is tapped and plays its match to the
//                   result with the autopilot and the rivals cutting. Taking turns makes
//                   both see the same load of a shared machine. Every frame is timed from
//                   Tick to Present with a glFinish, so the GPU work is in it. Counters
//                   (medians over the frames): fps of each; the running match's cost
//                   against standing (runningCost = running / standing frame time); and
//                   where the running frame's time goes: game tick (everything but
//                   drawing), renderer CPU before submissions, the whole renderer call,
//                   the UI painter, and the wait for the GPU; uploads and particles; the
//                   longest frame of each (a hitch would show there). The
//                   same comparison in the process's CPU time (runningCpuCost), which other
//                   processes on the machine disturb far less than the wall time.
//
// The game clock advances 1/15 s a frame, about what llvmpipe draws, so the cuts per frame
// are what a player of the software renderer gets. Run from the Release build:
//   SDL_VIDEODRIVER=offscreen build/release/bench/frontend/level_bench [--content=DIR] [--msaa=N] [--lod=PIXELS]
//     [--benchmark_filter=Frames]

#include "core/observer.h"
#include "frontend/renderer.h"
#include "frontend/ui_painter.h"
#include "frontend/window.h"
#include "gameplay/hair/placement.h"
#include "gameplay/match/match_builder.h"
#include "level_flow/levels_queue.h"
#include "platform/graphics/default_meshes.h"
#include "platform/graphics/mesh_library.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"
#include "platform/time/clocks.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 15.0f;
constexpr float kFlightSeconds = 3.0f;  // the opening flight and the prompt, before the tap
std::filesystem::path contentRoot = SHEARBALL_CONTENT_DIR;  // --content=DIR: a working copy
int msaaSamples = 4;                                          // --msaa=N: the game's window has 4
frontend::RendererOptions rendererOptions;                    // --lod=PIXELS: strandLodPixels

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

size_t HairUnits(platform::Scene& scene) {
  size_t units = 0;
  scene.ForEachObject([&](platform::SceneObject& o) {
    if (auto* g = o.GetComponent<GameCore::Hairs::HairsGenerate>()) units += g->GetSceneObject().ChildCount();
  });
  return units;
}

std::unique_ptr<platform::Runtime> MakeRuntime(platform::ManualWallClock& wall) {
  platform::RuntimeOptions o;
  o.seed = 7;
  o.wallClock = &wall;
  auto rt = std::make_unique<platform::Runtime>(o);
  rt->MakeCurrent();
  platform::ContentLibrary::Of(*rt).SetRoot(contentRoot);
  platform::RegisterBuildList(*rt);
  return rt;
}

void Load(benchmark::State& state, const std::string& level) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  double firstFrame = 0, read = 0;
  size_t units = 0;
  for (auto _ : state) {
    platform::ManualWallClock wall;
    auto rt = MakeRuntime(wall);
    state.PauseTiming();
    {
      const auto r0 = Clock::now();
      const platform::SceneFile parsed = platform::SceneFile::Read(platform::ContentLibrary::Of(*rt), "scenes/" + level + ".json");
      read += Ms(Clock::now() - r0);
    }
    state.ResumeTiming();
    const auto t0 = Clock::now();
    platform::Scene& scene = rt->LoadSceneNow(level);
    const auto t1 = Clock::now();
    rt->Tick(kFrame);
    firstFrame += Ms(Clock::now() - t1);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    units = HairUnits(scene);
    state.PauseTiming();
    rt.reset();
    state.ResumeTiming();
  }
  const auto file = contentRoot / "scenes" / (level + ".json");
  state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  state.counters["units"] = static_cast<double>(units);
  state.counters["firstFrameMs"] = firstFrame / static_cast<double>(state.iterations());
  state.counters["readMs"] = read / static_cast<double>(state.iterations());
}

frontend::Window* GameWindow() {
  static std::unique_ptr<frontend::Window> window = [] {
    frontend::WindowOptions o;  // the game's: 540×960, 4× multisampling
    o.hidden = true;
    o.vsync = false;
    o.msaaSamples = msaaSamples;
    std::string why;
    auto w = frontend::Window::Open(o, why);
    if (!w) std::fprintf(stderr, "level_bench: %s\n", why.c_str());
    return w;
  }();
  return window.get();
}

// One runtime playing a level in the window, with its own renderer.
struct Player {
  platform::ManualWallClock wall;
  std::unique_ptr<platform::Runtime> rt;
  std::unique_ptr<frontend::Renderer> renderer;
  frontend::RenderStats stats;
  double drawMs = 0, paintMs = 0;
  std::string result;

  Player(const std::string& level, frontend::UiPainter& painter, frontend::IntSize size) {
    rt = MakeRuntime(wall);
    rt->Input().SetScreenSize({static_cast<float>(size.width), static_cast<float>(size.height)});
    platform::RegisterDefaultMeshes(rt->Service<platform::MeshLibrary>());
    renderer = std::make_unique<frontend::Renderer>(rendererOptions);
    rt->SetDrawCallback([this, &painter, size] {
      const auto t0 = Clock::now();
      stats = renderer->Draw(*rt);
      const auto t1 = Clock::now();
      painter.Paint(*rt, size);
      drawMs = Ms(t1 - t0);
      paintMs = Ms(Clock::now() - t1);
    });
    rt->LoadSceneNow(level);
  }

  void Tick() {
    rt->MakeCurrent();
    wall.AdvanceSeconds(kFrame);
    rt->Tick(kFrame);
  }

  void Start() {
    rt->MakeCurrent();
    GameCore::AttachAutopilot(*rt->ActiveScene(), 6);
    auto& hub = Templates::Observer::Instance();
    hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [this] { result = "won"; });
    hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [this] { result = "lost"; });
    hub.OnStartGame.Invoke();
  }
};

struct FrameSample {
  double total = 0, tick = 0, draw = 0, prepare = 0, paint = 0, gpu = 0;
  double cpu = 0;  // CPU time of the whole process (Mesa's rasteriser threads too)
};

// CPU milliseconds the process has used: on a shared machine, the work a frame takes
// whatever the other processes do to its wall time.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Ticks `p` once and times the frame to Present, the GPU's work included.
FrameSample TimedFrame(Player& p, frontend::Window& window) {
  FrameSample s;
  const double c0 = ProcessCpuMs();
  const auto t0 = Clock::now();
  p.Tick();
  const auto t1 = Clock::now();
  glFinish();
  window.Present();
  const auto t2 = Clock::now();
  s.cpu = ProcessCpuMs() - c0;
  s.total = Ms(t2 - t0);
  s.draw = p.drawMs;
  s.paint = p.paintMs;
  s.tick = Ms(t1 - t0) - p.drawMs - p.paintMs;
  s.prepare = p.stats.prepareMs;
  s.gpu = Ms(t2 - t1);
  return s;
}

// The shared game window with the log turned down to warnings; null (and the benchmark
// skipped) when there is no display.
frontend::Window* QuietWindow(benchmark::State& state) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  frontend::Window* window = GameWindow();
  if (!window) state.SkipWithError("no window");
  return window;
}

void Frames(benchmark::State& state, const std::string& level) {
  frontend::Window* window = QuietWindow(state);
  if (!window) return;
  const frontend::IntSize size = window->DrawableSize();
  frontend::UiPainter painter;
  Player standing(level, painter, size), running(level, painter, size);
  const auto flight = static_cast<int>(kFlightSeconds / kFrame);
  for (int f = 0; f < flight; ++f) {
    standing.Tick();
    running.Tick();
  }
  running.Start();

  std::vector<FrameSample> still, play;
  int64_t uploaded = 0, particles = 0, strands = 0;
  // A match lasts its clock and a second; the limit only guards a level that never ends.
  const int limit = static_cast<int>(600.0f / kFrame);
  for (auto _ : state) {
    while (running.result.empty() && static_cast<int>(play.size()) < limit) {
      still.push_back(TimedFrame(standing, *window));
      play.push_back(TimedFrame(running, *window));
      uploaded += running.stats.uploadedBytes;
      particles += running.stats.particles;
      strands += running.stats.instances;
    }
  }
  const auto median = [](const std::vector<FrameSample>& v, double FrameSample::*field) {
    std::vector<double> values;
    values.reserve(v.size());
    for (const FrameSample& s : v) values.push_back(s.*field);
    return Median(values);
  };
  const double stillMs = median(still, &FrameSample::total), playMs = median(play, &FrameSample::total);
  const auto n = static_cast<double>(std::max<size_t>(play.size(), 1));
  state.counters["units"] = static_cast<double>(HairUnits(*standing.rt->ActiveScene()));
  state.counters["frames"] = static_cast<double>(play.size());
  state.counters["staticFps"] = stillMs > 0 ? 1000.0 / stillMs : 0.0;
  state.counters["runningFps"] = playMs > 0 ? 1000.0 / playMs : 0.0;
  state.counters["runningCost"] = stillMs > 0 ? playMs / stillMs : 0.0;
  const double stillCpu = median(still, &FrameSample::cpu), playCpu = median(play, &FrameSample::cpu);
  state.counters["cpuMs"] = playCpu;
  state.counters["stillCpuMs"] = stillCpu;
  state.counters["runningCpuCost"] = stillCpu > 0 ? playCpu / stillCpu : 0.0;
  const auto worst = [](const std::vector<FrameSample>& v) {
    double w = 0;
    for (const FrameSample& f : v) w = std::max(w, f.total);
    return w;
  };
  state.counters["worstMs"] = worst(play);
  state.counters["stillWorstMs"] = worst(still);
  state.counters["tickMs"] = median(play, &FrameSample::tick);
  state.counters["stillTickMs"] = median(still, &FrameSample::tick);
  state.counters["prepareMs"] = median(play, &FrameSample::prepare);
  state.counters["drawMs"] = median(play, &FrameSample::draw);
  state.counters["stillDrawMs"] = median(still, &FrameSample::draw);
  state.counters["paintMs"] = median(play, &FrameSample::paint);
  state.counters["gpuMs"] = median(play, &FrameSample::gpu);
  state.counters["stillGpuMs"] = median(still, &FrameSample::gpu);
  state.counters["uploadKB"] = static_cast<double>(uploaded) / n / 1024.0;
  state.counters["particles"] = static_cast<double>(particles) / n;
  state.counters["strandsDrawn"] = static_cast<double>(strands) / n;
  state.counters["result"] = running.result == "won" ? 1.0 : 0.0;
}

// The level standing still after its opening flight: quick figures for tuning the look.
void Still(benchmark::State& state, const std::string& level) {
  frontend::Window* window = QuietWindow(state);
  if (!window) return;
  const frontend::IntSize size = window->DrawableSize();
  frontend::UiPainter painter;
  Player standing(level, painter, size);
  for (int f = 0; f < static_cast<int>(kFlightSeconds / kFrame); ++f) standing.Tick();
  std::vector<FrameSample> frames;
  // Under `valgrind --tool=callgrind --collect-atstart=no` only these frames are counted:
  // instructions, which a shared machine does not disturb.
  CALLGRIND_TOGGLE_COLLECT;
  for (auto _ : state) frames.push_back(TimedFrame(standing, *window));
  CALLGRIND_TOGGLE_COLLECT;
  std::vector<double> total, draw, gpu, cpu;
  for (const FrameSample& f : frames) {
    total.push_back(f.total);
    draw.push_back(f.draw);
    gpu.push_back(f.gpu);
    cpu.push_back(f.cpu);
  }
  state.counters["cpuMs"] = Median(cpu);
  state.counters["fps"] = 1000.0 / Median(total);
  state.counters["drawMs"] = Median(draw);
  state.counters["gpuMs"] = Median(gpu);
  state.counters["strandsDrawn"] = static_cast<double>(standing.stats.instances);
  state.counters["triangles"] = static_cast<double>(standing.stats.triangles);
}

// The game's levels, in playing order (the levels queue; examples are not levels).
std::vector<std::string> Levels() {
  platform::Runtime rt;
  platform::ContentLibrary& library = platform::ContentLibrary::Of(rt);
  library.SetRoot(contentRoot);
  std::vector<std::string> names;
  for (const auto& level : library.Asset<Templates::LevelManagement::LevelsQueue>("data/levels_queue.json")->levels)
    names.push_back(level.sceneName);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--content=")) {
      contentRoot = arg.substr(10);
    } else if (arg.starts_with("--msaa=")) {
      msaaSamples = std::stoi(arg.substr(7));
    } else if (arg.starts_with("--lod=")) {
      rendererOptions.strandLodPixels = std::stof(arg.substr(6));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  for (const std::string& level : Levels()) {
    benchmark::RegisterBenchmark(("Load/" + level).c_str(), Load, level)
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  }
  for (const std::string& level : Levels())
    benchmark::RegisterBenchmark(("Still/" + level).c_str(), Still, level)->Iterations(40)->Unit(benchmark::kMillisecond);
  for (const std::string& level : Levels())
    benchmark::RegisterBenchmark(("Frames/" + level).c_str(), Frames, level)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
