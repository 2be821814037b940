#pragma once
// The game in a window: SDL2, OpenGL and the UI painter over the same frame loop.

#include "app/game_setup.h"
#include "app/input_script.h"
#include "app/options.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace frontend {
class Renderer;
class UiPainter;
class Window;
}  // namespace frontend

namespace shearball {

/// Opens the window and plays until it is closed (or the script or frame count ends).
/// Returns -1, having printed why, when no window can be opened (the caller plays headless).
/// In the browser build the page's own frame loop takes over: this returns 0 at once and
/// the game runs on in the browser's animation frames.
int RunWindow(const Options& options, std::ostream& out);

/// One game in a window, advanced a frame at a time by whoever owns the loop: a plain
/// loop on the desktop, the browser's animation frames on a page.
class WindowGame {
 public:
  /// Opens the window and loads the first scene. Null when either fails: `code` is then
  /// -1 (no window, which `out` explains) or 1 (no scene, likewise).
  static std::unique_ptr<WindowGame> Start(const Options& options, std::ostream& out, int& code);
  ~WindowGame();
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  /// Reads input, runs and draws one frame, takes the screenshots that are due and shows
  /// it. False once the game should end: the window was closed, or the script or the
  /// frame count says so.
  bool Frame();
  /// Prints the scores of the match on screen, if one is.
  void PrintStatus() const { setup_.PrintStatus(out_); }

  platform::Runtime& GetRuntime() { return setup_.GetRuntime(); }
  const std::vector<platform::BuildListEntry>& BuildList() const { return setup_.BuildList(); }
  /// Prints how many errors the run logged, if any; true when there were (the exit code is 1).
  bool ReportErrors() const { return setup_.Errors().Report(out_); }
  int Frames() const { return frames_; }

 private:
  WindowGame(const Options& options, std::ostream& out, std::unique_ptr<frontend::Window> window);

  Options options_;
  std::ostream& out_;
  std::unique_ptr<frontend::Window> window_;
  std::optional<InputScript> script_;
  GameSetup setup_;
  std::unique_ptr<frontend::Renderer> renderer_;
  std::unique_ptr<frontend::UiPainter> painter_;
  bool running_ = true;
  std::vector<std::string> shots_;
  double seconds_ = 0.0;
  int frames_ = 0;
  uint64_t built_ = 0;  ///< scenes built so far: a new level is made ready for unattended play once
};

#ifdef __EMSCRIPTEN__
/// Browser build (browser_loop.cpp): hands `game` to the page's animation frames, where it
/// runs until the page closes, and returns 0 at once.
int RunInBrowser(std::unique_ptr<WindowGame> game);
#endif

}  // namespace shearball
