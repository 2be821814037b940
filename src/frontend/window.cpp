/*
 * Opens an SDL window with a GL context, feeds its events to the game's input, times frames and
 * reads the back buffer into images. Opening runs in stages: video driver, window with context, GL
 * functions, version check. The object records what it has acquired as it goes, so an early return
 * lets the destructor undo just those stages. After that each frame polls events, draws and
 * presents, while the translator is kept informed of the window and drawable sizes.
 */
#include "frontend/window.h"

#include <GL/glew.h>
#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace frontend {

namespace {
#ifdef __EMSCRIPTEN__
constexpr const char* kNoContext = "WebGL2: the browser cannot make a WebGL2 context";
#else
constexpr const char* kNoContext = "OpenGL 3.3: cannot make a window with a core context";
#endif

// SDL reports an empty string when it has recorded no error, so the fallback keeps the message's
// parentheses from being empty.
std::string SdlError() {
  const char* e = SDL_GetError();
  return e && *e ? std::string(e) : std::string("no reason given");
}

// glGetString returns null on failure, and formatting a null C string would fail in turn, hence
// the placeholder.
const char* GlString(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "?";
}
}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  // Built before anything can fail, so every failing return below cleans up through the
  // destructor. The constructor is private, which rules out std::make_unique.
  std::unique_ptr<Window> w(new Window());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = fmt::format("no display: SDL cannot start its video driver ({})", SdlError());
    return nullptr;
  }
  // Set only after a successful start, so the destructor's SDL_QuitSubSystem is matched with
  // exactly one SDL_InitSubSystem.
  w->videoInitialised_ = true;

  // One attempt at window plus context. SDL reads the GL attributes when it creates the window, so
  // they come first, and a different sample count needs a new window, not just a new context.
  const auto create = [&](int samples) {
#ifdef __EMSCRIPTEN__
    // WebGL2, which SDL reaches as OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(1, options.width), std::max(1, options.height), flags);
    if (!w->window_) return false;
    w->context_ = SDL_GL_CreateContext(w->window_);
    // The window goes too, and its handle is cleared, so a second attempt does not leak the first
    // window and the destructor does not destroy it twice.
    if (!w->context_) {
      SDL_DestroyWindow(w->window_);
      w->window_ = nullptr;
      return false;
    }
    return true;
  };
  // With 4 samples asked, create(4) runs first and create(0) only if that fails. With 0 asked, a
  // failure is final, since a second attempt would be identical.
  if (!create(options.msaaSamples) && (options.msaaSamples <= 0 || !create(0))) {
    error = fmt::format("{} ({})", kNoContext, SdlError());
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);

#ifdef __EMSCRIPTEN__
  // The browser's WebGL2 is all there is: no loader, no version to compare.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) {
    error = fmt::format("WebGL2: the browser offers only {}", GlString(GL_VERSION));
    return nullptr;
  }
#else
  // Must be set before glewInit: a core context does not offer the old extension string, and GLEW
  // would otherwise skip entry points that are not announced there.
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  // Under EGL (SDL's offscreen driver) GLEW's GLX probe fails with "no GLX display" even
  // though every GL entry point loads; only other failures are real.
  if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) {
    error = fmt::format("OpenGL 3.3: GLEW cannot load the GL functions ({})",
                        reinterpret_cast<const char*>(glewGetErrorString(glew)));
    return nullptr;
  }
  // Emptied here so that a later glGetError does not blame its own call for an old error.
  while (glGetError() != GL_NO_ERROR) {
  }  // GLEW's probing leaves errors behind
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Version 3.3 gives 33 and passes, 3.2 gives 32 and is refused. GLEW leaves functions it could
  // not load as null pointers, so two that are needed are tested as well.
  if (major * 10 + minor < 33 || !glGenVertexArrays || !glTexBuffer) {
    error = fmt::format("OpenGL 3.3: the driver offers only {}.{} ({})", major, minor, GlString(GL_VERSION));
    return nullptr;
  }
#endif
  w->glDescription_ = fmt::format("{} / {}", GlString(GL_VERSION), GlString(GL_RENDERER));
#ifndef __EMSCRIPTEN__
  // A page draws in the browser's animation frames, which follow the display anyway.
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
#endif
  // Asks what was granted rather than copying the option, because the count may differ, for
  // example after the fallback to none.
  int samples = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  w->msaaSamples_ = samples;
  w->translator_.SetEscapeQuits(options.escapeQuits);
  // Gives the translator its sizes before the first event; later updates come only with resize
  // events.
  w->RefreshSizes();
  // Taken last, so the time spent opening is not counted in the first frame.
  w->lastCounter_ = SDL_GetPerformanceCounter();
  return w;
}

// Tears down in reverse order: the context needs its window and the window needs the video driver.
// The guards let a partly opened window pass through here.
Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::RefreshSizes() { translator_.SetSizes(WindowSize(), DrawableSize()); }

IntSize Window::DrawableSize() const {
  IntSize s;
  SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
  return s;
}

IntSize Window::WindowSize() const {
  IntSize s;
  SDL_GetWindowSize(window_, &s.width, &s.height);
  return s;
}

bool Window::PollEvents(platform::InputState& input) {
  bool running = true;
  SDL_Event e;
  // The queue is drained even after a quit event, so releases and other events behind it still
  // reach the input.
  while (SDL_PollEvent(&e)) {
    switch (translator_.Translate(e, input)) {
      case InputTranslator::Outcome::Quit: running = false; break;
      case InputTranslator::Outcome::Resized: RefreshSizes(); break;
      case InputTranslator::Outcome::None: break;
    }
  }
  // Read after the loop, so a resize in this batch already counts for the frame about to run.
  const IntSize d = DrawableSize();
  input.SetScreenSize({static_cast<float>(d.width), static_cast<float>(d.height)});
  return running;
}

void Window::Present() { SDL_GL_SwapWindow(window_); }

float Window::FrameSeconds() {
  const uint64_t now = SDL_GetPerformanceCounter();
  // Ticks are divided by ticks per second in double precision: 16,000,000 ticks at 1,000,000,000
  // per second give 0.016 s. A stall of 2 s comes out as 0.25 after the clamp.
  const double seconds = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  return static_cast<float>(std::clamp(seconds, 0.0, 0.25));
}

Image Window::ReadPixels() const {
  const IntSize size = DrawableSize();
  Image image;
  image.width = size.width;
  image.height = size.height;
  image.pixels.resize(static_cast<size_t>(size.width) * size.height * 4);
  std::vector<uint8_t> bottomUp(image.pixels.size());
  // GL_BACK is valid only for the default framebuffer, so the binding precedes glReadBuffer. This
  // read binding and the pack alignment stay set after the call.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  // GL rows start at the bottom; image files start at the top.
  const size_t row = static_cast<size_t>(size.width) * 4;
  // For a height of 960, image row 0 is copied from GL row 959 and image row 959 from GL row 0.
  for (int y = 0; y < size.height; ++y)
    std::copy_n(bottomUp.data() + (size.height - 1 - y) * row, row, image.pixels.data() + y * row);
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;  // the back buffer's alpha is no colour
  return image;
}

void Window::SaveScreenshot(const std::filesystem::path& path) const { WritePng(ReadPixels(), path); }

}  // namespace frontend
