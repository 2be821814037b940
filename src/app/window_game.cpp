#include "app/window_game.h"

#include "app/level_run.h"
#include "frontend/renderer.h"
#include "frontend/ui_painter.h"
#include "frontend/window.h"
#include "platform/graphics/default_meshes.h"
#include "platform/graphics/mesh_library.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstdlib>
#include <ostream>

namespace shearball {

std::unique_ptr<WindowGame> WindowGame::Start(const Options& options, std::ostream& out, int& code) {
  std::string why;
  auto window = frontend::Window::Open({}, why);
  if (!window) {
    out << "No window can be opened (" << why << "): playing headless instead.\n";
    code = -1;
    return nullptr;
  }
  // A DISPLAY that names no server makes SDL fall back to a driver that shows nothing: the
  // game would run in a window nobody can see, for ever. Only when asked for is that fine.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    const char* display = std::getenv("DISPLAY");
    out << fmt::format("No window can be shown: {} names no display that can be opened (SDL fell back to its '{}' "
                       "driver, which shows nothing): playing headless instead.\n",
                       display && *display ? fmt::format("DISPLAY '{}'", display) : std::string("the environment"),
                       driver);
    code = -1;
    return nullptr;
  }
  std::unique_ptr<WindowGame> game(new WindowGame(options, out, std::move(window)));
  if (!game->setup_.LoadFirstScene(out)) {
    code = 1;
    return nullptr;
  }
  code = 0;
  return game;
}

WindowGame::WindowGame(const Options& options, std::ostream& out, std::unique_ptr<frontend::Window> window)
    : options_(options),
      out_(out),
      window_(std::move(window)),
#ifdef __EMSCRIPTEN__
      // The page's later levels arrive after the start (web/pre.js): their loads wait for them.
      setup_(options, /*virtualClocks=*/false, /*inMemorySettings=*/false, platform::BuildListFiles::MayBeMissing) {
#else
      setup_(options, /*virtualClocks=*/false) {
#endif
  if (options.script) script_ = InputScript::Load(*options.script);
  platform::Runtime& runtime = setup_.GetRuntime();
  platform::RegisterDefaultMeshes(runtime.Service<platform::MeshLibrary>());
  renderer_ = std::make_unique<frontend::Renderer>();
  painter_ = std::make_unique<frontend::UiPainter>();
  runtime.SetDrawCallback([this] {
    renderer_->Draw(setup_.GetRuntime());
    painter_->Paint(setup_.GetRuntime(), window_->DrawableSize());
  });
}

// The GL objects go before the window that holds their context.
WindowGame::~WindowGame() {
  setup_.GetRuntime().SetDrawCallback({});
  painter_.reset();
  renderer_.reset();
}

bool WindowGame::Frame() {
  platform::Runtime& runtime = setup_.GetRuntime();
  if (!running_ || !window_->PollEvents(runtime.Input())) return false;
  if (runtime.ScenesBuilt() != built_) {
    built_ = runtime.ScenesBuilt();
    if (options_.autopilot || options_.matchLength) PrepareUnattendedLevel(runtime, options_.matchLength, options_.autopilot);
  }
  const float dt = window_->FrameSeconds();
  seconds_ += dt;
  if (script_) {
    const InputScript::Hooks hooks{[this](const std::string& file) { shots_.push_back(file); },
                                   [this] { running_ = false; }};
    script_->Advance(seconds_, runtime.Input(), hooks);
  }
  runtime.Tick(dt);
  ++frames_;
  // Screenshots read the finished frame, before it is shown.
  for (const std::string& file : shots_) {
    try {
      window_->SaveScreenshot(file);
      out_ << "screenshot " << file << "\n";
    } catch (const std::exception& e) {
      out_ << e.what() << "\n";
    }
  }
  shots_.clear();
  if (options_.frames > 0 && frames_ == options_.frames) {
    if (options_.screenshot) {
      window_->SaveScreenshot(*options_.screenshot);
      out_ << "screenshot " << options_.screenshot->string() << "\n";
    }
    running_ = false;
  }
  window_->Present();
  return running_;
}

int RunWindow(const Options& options, std::ostream& out) {
  int code = 0;
  auto game = WindowGame::Start(options, out, code);
  if (!game) return code;
#ifdef __EMSCRIPTEN__
  return RunInBrowser(std::move(game));
#else
  while (game->Frame()) {
  }
  game->PrintStatus();
  if (options.printSettings) PrintSettings(game->GetRuntime(), out);
  return game->ReportErrors() ? 1 : 0;
#endif
}

}  // namespace shearball
