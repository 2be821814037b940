// shearball_render_demo: builds a whole match in code, plays it with the autopilot and
// draws it through the window front end; saves screenshots and prints what a frame cost.
//
//   SDL_VIDEODRIVER=offscreen shearball_render_demo --hair 50000 --frames 300 --out shots/
//
// Game time advances by a fixed 1/60 s per frame so runs repeat; the figures printed are
// real time (mean over the measured frames, after a warm-up).

#include "core/observer.h"
#include "frontend/renderer.h"
#include "frontend/ui_painter.h"
#include "frontend/window.h"
#include "gameplay/match/match_builder.h"
#include "platform/graphics/default_meshes.h"
#include "platform/graphics/mesh_library.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <GL/glew.h>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;
// Converts through double, so fractions of a millisecond survive.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sums in milliseconds over the measured frames; dividing by `frames` at the end gives the means.
// `prepare` is a part of `draw`, not a further share of the frame.
struct Totals {
  double frame = 0, tick = 0, draw = 0, prepare = 0, finish = 0;
  int frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int hair = 6000, frames = 180, warmup = 30, width = 540, height = 960, msaa = 4, startFrame = 30;
  uint64_t seed = 7;
  std::filesystem::path out = ".";
  std::vector<int> shots;
  bool vsync = false, show = false, quiet = false, noUi = false;
  CLI::App app{"Draws a Shearball match through the window front end and measures it."};
  app.add_option("--hair", hair, "Hair units wanted")->capture_default_str();
  app.add_option("--frames", frames, "Frames to draw")->capture_default_str();
  app.add_option("--warmup", warmup, "Frames left out of the figures")->capture_default_str();
  app.add_option("--start", startFrame, "Frame at which the match starts (the players begin to move)")->capture_default_str();
  app.add_option("--width", width, "Window width")->capture_default_str();
  app.add_option("--height", height, "Window height")->capture_default_str();
  app.add_option("--msaa", msaa, "Multisampling (0: none)")->capture_default_str();
  app.add_option("--seed", seed, "Seed of the match")->capture_default_str();
  app.add_option("--out", out, "Folder for the screenshots")->capture_default_str();
  app.add_option("--shot", shots, "Frame numbers (1-based) to save as shot-<frame>.png; default: the last");
  app.add_flag("--vsync", vsync, "Wait for the display's refresh");
  app.add_flag("--show", show, "Show the window (default: hidden)");
  app.add_flag("--quiet", quiet, "Only warnings and errors of the log");
  app.add_flag("--no-ui", noUi, "Draw the 3D scene only");
  // On bad arguments or a help request this macro returns from main with CLI11's exit code, so
  // nothing below runs.
  CLI11_PARSE(app, argc, argv);
  if (quiet) platform::log::SetConsoleLevel(platform::log::Level::Warning);
  // Has to follow the parsing, since `frames` may have changed there.
  if (shots.empty()) shots.push_back(frames);

  try {
    frontend::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.vsync = vsync;
    wo.msaaSamples = msaa;
    wo.hidden = !show;
    std::string why;
    auto window = frontend::Window::Open(wo, why);
    if (!window) {
      std::cerr << "shearball_render_demo: " << why << "\n";
      return 2;
    }
    // Its constructor compiles GL programs, so the window and its context must come first. Locals
    // are destroyed in reverse order, so the renderer releases its GL objects before the window
    // goes.
    frontend::Renderer renderer;
    frontend::UiPainter painter;

    platform::RuntimeOptions ro;
    ro.seed = seed;
    platform::Runtime runtime(ro);
    platform::RegisterDefaultMeshes(runtime.Service<platform::MeshLibrary>());
    GameCore::MatchConfig config;
    config.hairCount = hair;
    GameCore::MatchTemplates templates = GameCore::MatchTemplates::Make(config);
    // The builder holds `config` and `templates` by reference: both must outlive every load of the
    // scene.
    runtime.Catalog().Add("Match", [&](platform::Scene& s) { GameCore::BuildMatch(s, config, templates); });
    const auto loadStart = Clock::now();
    runtime.LoadSceneNow("Match");
    const double loadMs = Ms(Clock::now() - loadStart);

    frontend::RenderStats stats;
    Clock::duration drawTime{};
    // Runs inside `Tick` and hands its results to the loop through `stats` and `drawTime`. The UI
    // is painted after the scene, so it lies on top. The time is the CPU's share; GL work still
    // queued shows up in the `glFinish` figure.
    runtime.SetDrawCallback([&] {
      const auto t0 = Clock::now();
      stats = renderer.Draw(runtime);
      if (!noUi) painter.Paint(runtime, window->DrawableSize());
      drawTime = Clock::now() - t0;
    });

    Totals totals;
    const std::set<int> shotFrames(shots.begin(), shots.end());
    double firstDrawMs = 0;
    // Counts from 1 to match the numbers given to `--shot`.
    for (int f = 1; f <= frames; ++f) {
      // A false return ends the run early; the means then cover only the frames measured so far.
      if (!window->PollEvents(runtime.Input())) break;
      // Fires once at most; with a start frame outside 1 to `frames` the match never starts.
      if (f == startFrame) Templates::Observer::Instance().OnStartGame.Invoke();
      const auto t0 = Clock::now();
      runtime.Tick(1.0f / 60.0f);
      const auto t1 = Clock::now();
      glFinish();  // the frame's GL work, so the figures are what a frame really costs
      const auto t2 = Clock::now();
      // Saved before `Present`, because a buffer swap leaves the back buffer's contents undefined.
      if (shotFrames.count(f)) {
        const auto file = out / fmt::format("shot-{}.png", f);
        window->SaveScreenshot(file);
        std::cout << "saved " << file.string() << "\n";
      }
      window->Present();
      const auto t3 = Clock::now();
      // Kept apart from the means: the first draw also uploads the meshes and sorts all the
      // strands.
      if (f == 1) firstDrawMs = Ms(drawTime);
      // With the defaults, frames 31 to 180 count, which makes 150.
      if (f > warmup) {
        // A screenshot frame leaves out everything after `glFinish`, the save and `Present` alike:
        // 40 ms in all with 30 ms after `t2` counts as 10.
        totals.frame += Ms(t3 - t0) - (shotFrames.count(f) ? Ms(t3 - t2) : 0.0);
        // The draw callback ran within the tick, so a 5 ms tick with 3 ms of drawing adds 2 here
        // and 3 to `draw`.
        totals.tick += Ms(t1 - t0) - Ms(drawTime);
        totals.draw += Ms(drawTime);
        totals.prepare += stats.prepareMs;
        totals.finish += Ms(t2 - t1);
        ++totals.frames;
      }
    }

    // At least 1, so a run that ends within the warm-up prints zero times instead of dividing by
    // zero.
    const auto n = std::max(1, totals.frames);
    std::cout << fmt::format("GL: {} (MSAA {}x), drawable {}x{}\n", window->GlDescription(), window->MsaaSamples(),
                             window->DrawableSize().width, window->DrawableSize().height);
    std::cout << fmt::format("match: {} hair units, built in {:.0f} ms; first frame's draw {:.1f} ms\n",
                             GameCore::HairSiteCount(hair), loadMs, firstDrawMs);
    // These counts are not averaged: `stats` is overwritten by each draw.
    std::cout << fmt::format(
        "last frame: {} draw calls, {} batches, {} instances, {} triangles, {} particles, {} bytes uploaded\n",
        stats.drawCalls, stats.batches, stats.instances, stats.triangles, stats.particles, stats.uploadedBytes);
    // Frames per second come from the summed time: 150 frames in 1500 ms give 100.
    std::cout << fmt::format(
        "mean of {} frames: {:.2f} ms a frame ({:.1f} fps); game tick {:.2f} ms, Renderer::Draw {:.2f} ms "
        "(with the UI; of which registry and uploads {:.3f} ms), GL finish {:.2f} ms\n",
        totals.frames, totals.frame / n, 1000.0 * n / std::max(totals.frame, 1e-9), totals.tick / n, totals.draw / n,
        totals.prepare / n, totals.finish / n);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "shearball_render_demo: " << e.what() << "\n";
    return 1;
  }
}
