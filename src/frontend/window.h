#pragma once
/// The game's window: an SDL2 window with an OpenGL 3.3 core context (GLEW loader),
/// input from its events, presenting frames and reading them back.
///
/// One window at a time, on the main thread. The loop the game runs:
///
///     std::string why;
///     auto window = frontend::Window::Open({}, why);
///     if (!window) { /* say `why` in one line, play headless */ }
///     frontend::Renderer renderer;                 // needs the window's context
///     runtime.SetDrawCallback([&] { renderer.Draw(runtime); });
///     while (window->PollEvents(runtime.Input())) {
///       runtime.Tick(window->FrameSeconds());
///       window->Present();
///     }

#include "frontend/image.h"
#include "frontend/input_translator.h"
#include "platform/input/input.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;

namespace frontend {

struct WindowOptions {
  std::string title = "Shearball";
  /// Size in screen coordinates; a phone held upright by default.
  int width = 540;
  int height = 960;
  bool resizable = true;
  /// Wait for the display's refresh in `Present` (no effect where there is none).
  bool vsync = true;
  /// Multisampling of the back buffer; falls back to none when the driver refuses.
  int msaaSamples = 4;
  /// Not shown on screen (tests, screenshots).
  bool hidden = false;
  /// Escape closes the window like the close button.
  bool escapeQuits = true;
};

class Window {
 public:
  /// Opens the window and makes its GL context current. On failure returns null and sets
  /// `error` to one line saying why ("no display: …" when there is no X or Wayland display
  /// or offscreen driver; "OpenGL 3.3: …" when the context cannot be made).
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Moves the SDL events that arrived since the last call into `input` and sets its
  /// screen size to the drawable size. Returns false once the player closed the window
  /// (or pressed Escape); the caller should end its loop.
  bool PollEvents(platform::InputState& input);
  /// Shows the frame drawn since the last call.
  void Present();
  /// Real seconds since the previous call (the first call: since the window opened),
  /// capped at 0.25 s so a stall does not turn into a jump.
  float FrameSeconds();

  /// Back buffer size in pixels (larger than `WindowSize` on high-DPI screens).
  IntSize DrawableSize() const;
  /// Window size in screen coordinates.
  IntSize WindowSize() const;
  /// The back buffer as drawn so far this frame (call before `Present`).
  Image ReadPixels() const;
  /// `ReadPixels` saved as a PNG; throws std::runtime_error naming the file on failure.
  void SaveScreenshot(const std::filesystem::path& path) const;

  /// The GL driver's own description, e.g. "4.5 (Core Profile) Mesa 22.3.6 / llvmpipe".
  const std::string& GlDescription() const { return glDescription_; }
  int MsaaSamples() const { return msaaSamples_; }
  /// For the UI painter's SDL and GL back ends.
  SDL_Window* Handle() const { return window_; }
  void* GlContext() const { return context_; }

 private:
  Window() = default;
  void RefreshSizes();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  InputTranslator translator_;
  std::string glDescription_;
  int msaaSamples_ = 0;
  uint64_t lastCounter_ = 0;
  bool videoInitialised_ = false;
};

}  // namespace frontend
