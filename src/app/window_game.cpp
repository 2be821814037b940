#include "app/window_game.h"

#include "app/game_setup.h"
#include "app/input_script.h"
#include "app/level_run.h"
#include "frontend/renderer.h"
#include "frontend/ui_painter.h"
#include "frontend/window.h"
#include "platform/graphics/default_meshes.h"
#include "platform/graphics/mesh_library.h"
#include "platform/log/log.h"

#include <fmt/format.h>

#include <optional>
#include <ostream>

namespace shearball {

int RunWindow(const Options& options, std::ostream& out) {
  std::string why;
  auto window = frontend::Window::Open({}, why);
  if (!window) {
    out << "No window can be opened (" << why << "): playing headless instead.\n";
    return -1;
  }
  std::optional<InputScript> script;
  if (options.script) script = InputScript::Load(*options.script);

  GameSetup setup(options, /*virtualClocks=*/false);
  platform::Runtime& runtime = setup.GetRuntime();
  platform::RegisterDefaultMeshes(runtime.Service<platform::MeshLibrary>());
  frontend::Renderer renderer;
  frontend::UiPainter painter;
  runtime.SetDrawCallback([&] {
    renderer.Draw(runtime);
    painter.Paint(runtime, window->DrawableSize());
  });
  if (!setup.LoadFirstScene(out)) return 1;

  bool running = true;
  std::vector<std::string> shots;
  const InputScript::Hooks hooks{[&](const std::string& file) { shots.push_back(file); }, [&] { running = false; }};
  double seconds = 0.0;
  int frames = 0;
  uint64_t built = 0;
  while (running && window->PollEvents(runtime.Input())) {
    if (runtime.ScenesBuilt() != built) {
      built = runtime.ScenesBuilt();
      if (options.autopilot || options.matchLength) PrepareUnattendedLevel(runtime, options.matchLength, options.autopilot);
    }
    const float dt = window->FrameSeconds();
    seconds += dt;
    if (script) script->Advance(seconds, runtime.Input(), hooks);
    runtime.Tick(dt);
    ++frames;
    // Screenshots read the finished frame, before it is shown.
    for (const std::string& file : shots) {
      try {
        window->SaveScreenshot(file);
        out << "screenshot " << file << "\n";
      } catch (const std::exception& e) {
        out << e.what() << "\n";
      }
    }
    shots.clear();
    if (options.frames > 0 && frames == options.frames) {
      if (options.screenshot) {
        window->SaveScreenshot(*options.screenshot);
        out << "screenshot " << options.screenshot->string() << "\n";
      }
      running = false;
    }
    window->Present();
  }
  setup.PrintStatus(out);
  if (options.printSettings) PrintSettings(runtime, out);
  return 0;
}

}  // namespace shearball
