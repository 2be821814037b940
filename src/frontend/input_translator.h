#pragma once
/// SDL events turned into the platform's input events.
///
/// Pointer positions are pixels of the drawable (the GL back buffer) from its bottom-left
/// corner, y up, as `platform::InputState` wants them. SDL gives mouse positions in window
/// coordinates from the top-left, which differ from drawable pixels on high-DPI screens;
/// touch positions come normalised to 0..1 of the window. The first finger down is the
/// pointer until it lifts; further fingers are ignored, and so are the mouse events SDL
/// synthesises from touches (they would double every tap).

#include "platform/input/input.h"

#include <cstdint>
#include <optional>

union SDL_Event;

namespace frontend {

/// Width and height in whole units.
struct IntSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const IntSize&, const IntSize&) = default;
};

/// The platform key of an SDL key code (SDL_Keycode); none for keys the game does not use.
std::optional<platform::Key> KeyFromSdl(int32_t sdlKeycode);

class InputTranslator {
 public:
  enum class Outcome : uint8_t {
    None,
    Quit,     ///< the window was closed, or Escape with `escapeQuits`
    Resized,  ///< the window's size changed: query the new sizes
  };

  /// Window size in SDL's window coordinates and drawable size in pixels.
  void SetSizes(IntSize window, IntSize drawable) {
    window_ = window;
    drawable_ = drawable;
  }
  void SetEscapeQuits(bool quits) { escapeQuits_ = quits; }

  /// Pushes what `event` means for the game onto `input`.
  Outcome Translate(const SDL_Event& event, platform::InputState& input);

  /// Window coordinates (top-left origin) to drawable pixels (bottom-left origin).
  platform::Vector2 WindowToPixels(float x, float y) const;
  /// Normalised touch coordinates (0..1, top-left origin) to drawable pixels.
  platform::Vector2 TouchToPixels(float x, float y) const;

 private:
  IntSize window_{1, 1};
  IntSize drawable_{1, 1};
  std::optional<int64_t> finger_;
  bool mouseHeld_ = false;
  bool escapeQuits_ = true;
};

}  // namespace frontend
