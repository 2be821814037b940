// gem_hunt: a second small game on the Shearball framework. Cross the meadow and collect
// ten gems before the clock runs out; speed pickups help.
//
//   gem_hunt                    headless: the autopilot runs a round, the result is printed
//   gem_hunt --window           in a window: arrow keys steer (the autopilot when none is held)
//   gem_hunt format [--check]   rewrite the game's content files as the saver writes them

#include "core/observer.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/canonical.h"
#include "platform/serialization/content_error.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"
#include "round.h"
#include "runner.h"

#if GEM_HUNT_WINDOW
#include "frontend/renderer.h"
#include "frontend/ui_painter.h"
#include "frontend/window.h"
#include "platform/graphics/default_meshes.h"
#include "platform/graphics/mesh_library.h"
#endif

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;
// The round starts on its own after a moment (there is no start screen).
constexpr float kSecondsBeforeStart = 1.0f;

struct Options {
  fs::path content = GEM_HUNT_CONTENT_DIR;
  std::optional<uint64_t> seed;
  std::optional<fs::path> dataDir;
  int frames = 0;  // 0: until the result
  bool window = false;
  std::optional<fs::path> screenshot;
};

// One round of the first scene of the build list, on the clock the caller ticks.
class Game {
 public:
  Game(const Options& o, const platform::WallClock* wall) {
    platform::RuntimeOptions ro;
    ro.seed = o.seed;
    ro.dataFolder = o.dataDir;  // none: the best count lives in memory only
    ro.wallClock = wall;
    runtime_ = std::make_unique<platform::Runtime>(ro);
    platform::ContentLibrary::Of(*runtime_).SetRoot(o.content);
    const auto scenes = platform::RegisterBuildList(*runtime_);
    if (scenes.empty()) throw std::runtime_error("the build list of " + o.content.string() + " lists no scene");
    scene_ = scenes.front().name;
  }

  platform::Runtime& Runtime() { return *runtime_; }

  /// False (with a line saying why) when the scene holds no round.
  bool Load(std::ostream& out) {
    runtime_->LoadSceneNow(scene_);
    if (!GemHunt::Round::Exists() || !Templates::Observer::Exists()) {
      out << fmt::format("Scene '{}' holds no round to play (see the log for why).\n", scene_);
      return false;
    }
    auto& hub = Templates::Observer::Instance();
    hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [this] { result_ = "won"; });
    hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [this] { result_ = "lost"; });
    return true;
  }

  void Tick(float seconds) {
    runtime_->Tick(seconds);
    if (!started_ && runtime_->Time().unscaledTime >= kSecondsBeforeStart) {
      started_ = true;
      Templates::Observer::Instance().OnStartGame.Invoke();
    }
  }

  bool Finished() const { return !result_.empty(); }

  void Report(std::ostream& out) {
    const GemHunt::Round& round = GemHunt::Round::Instance();
    int32_t boosts = 0;
    for (const auto* move : runtime_->FindAllActive<GemHunt::RunnerMove>()) boosts += move->BoostsTaken();
    const std::string what = result_.empty() ? "stopped" : result_;
    out << fmt::format("Gem Hunt — {}, seed {}: {} after {:.1f} s with {} of {} gems, {} speed {}; best {}.\n", scene_,
                       runtime_->GetRandom().SeedValue(), what, round.Elapsed(), round.Collected(), round.Target(),
                       boosts, boosts == 1 ? "boost" : "boosts", round.Best());
  }

 private:
  std::unique_ptr<platform::Runtime> runtime_;
  std::string scene_;
  std::string result_;
  bool started_ = false;
};

int PlayHeadless(const Options& o, std::ostream& out) {
  platform::ManualWallClock wall;
  Game game(o, &wall);
  if (!game.Load(out)) return 1;
  for (int frame = 0; !game.Finished() && (o.frames == 0 || frame < o.frames); ++frame) {
    wall.AdvanceSeconds(kFrame);
    game.Tick(kFrame);
  }
  game.Report(out);
  return 0;
}

#if GEM_HUNT_WINDOW
int PlayWindow(const Options& o, std::ostream& out) {
  std::string why;
  frontend::WindowOptions wo;
  wo.title = "Gem Hunt";
  wo.width = 960;  // the meadow is wider than a phone held upright
  wo.height = 640;
  auto window = frontend::Window::Open(wo, why);
  if (!window) {
    out << "No window can be opened (" << why << "): playing headless instead.\n";
    return PlayHeadless(o, out);
  }
  Game game(o, nullptr);
  platform::Runtime& runtime = game.Runtime();
  platform::RegisterDefaultMeshes(runtime.Service<platform::MeshLibrary>());
  frontend::Renderer renderer;
  frontend::UiPainter painter;
  runtime.SetDrawCallback([&] {
    renderer.Draw(runtime);
    painter.Paint(runtime, window->DrawableSize());
  });
  if (!game.Load(out)) return 1;
  for (int frame = 1; window->PollEvents(runtime.Input()); ++frame) {
    game.Tick(window->FrameSeconds());
    if (frame == o.frames) {
      if (o.screenshot) window->SaveScreenshot(*o.screenshot);
      window->Present();
      break;
    }
    window->Present();
  }
  game.Report(out);
  return 0;
}
#endif

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every content file of the game, as the saver writes it; nothing is written when one
// cannot be loaded.
int Format(const fs::path& content, bool check, std::ostream& out) {
  platform::Runtime runtime;
  platform::ContentLibrary& library = platform::ContentLibrary::Of(runtime);
  library.SetRoot(content);
  std::vector<std::pair<std::string, std::string>> changed;
  for (const auto& entry : fs::recursive_directory_iterator(content)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const std::string path = entry.path().lexically_relative(content).generic_string();
    std::string canonical = platform::CanonicalText(content, path);
    const platform::FirstDifference d = platform::FindFirstDifference(ReadText(entry.path()), canonical);
    if (d.line == 0) continue;
    out << fmt::format("{} {} (first difference at line {})\n", check ? "not canonical:" : "formatted", path, d.line);
    changed.emplace_back(path, std::move(canonical));
  }
  if (!check)
    for (const auto& [path, text] : changed) platform::WriteContentFile(library, path, text);
  return check && !changed.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Gem Hunt: cross the meadow and collect ten gems before the clock runs out (a Shearball framework "
               "example)."};
  app.add_option("--content", o.content, "Content folder")->capture_default_str();
  app.add_option("--seed", o.seed, "Seed of the random source");
  app.add_option("--data-dir", o.dataDir, "Folder of the stored settings (default: none, the best count is forgotten)");
  app.add_option("--frames", o.frames, "Stop after this many frames (0: play until the result)")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--window", o.window, "Play in a window (arrow keys steer)");
  app.add_option("--screenshot", o.screenshot, "Window: save the frame after --frames N as this PNG file");
  bool check = false;
  auto* format = app.add_subcommand("format", "Rewrite the content files as the saver writes them");
  format->add_flag("--check", check, "Only name the files that are not canonical (exit code 1 if any)");
  CLI11_PARSE(app, argc, argv);

  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  try {
    if (format->parsed()) return Format(o.content, check, std::cout);
#if GEM_HUNT_WINDOW
    if (o.window) return PlayWindow(o, std::cout);
#else
    if (o.window) std::cout << "This build has no window front end: playing headless instead.\n";
#endif
    return PlayHeadless(o, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "gem_hunt: " << e.what() << "\n";
    return 1;
  }
}
