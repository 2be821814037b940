/*
 * Turns SDL events into pointer, wheel and key input and tells the caller when to quit or to
 * handle a new size. Mouse and touch share one pointer: `mouseHeld_` and `finger_` record which of
 * them holds it, and a press by the other is ignored meanwhile. Positions are converted to
 * drawable pixels, with y counted up from the bottom, using the stored window and drawable sizes.
 * A resize event does not update those sizes here; it is only reported.
 */
#include "frontend/input_translator.h"

#include <SDL.h>

namespace frontend {

using platform::Key;
using platform::Vector2;

// Letters, digits and function keys are mapped by offset, so each of these runs must stay
// consecutive and in order in `Key`. SDLK_c lies 2 past SDLK_a and becomes the key 2 past
// `Key::A`.
std::optional<Key> KeyFromSdl(int32_t code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return std::nullopt;
  }
}

Vector2 InputTranslator::WindowToPixels(float x, float y) const {
  // A window unit covers drawable/window pixels; aim at the middle of the unit clicked.
  const float sx = static_cast<float>(drawable_.width) / static_cast<float>(window_.width > 0 ? window_.width : 1);
  // A window height of 0 is treated as 1 to avoid dividing by zero.
  const float sy = static_cast<float>(drawable_.height) / static_cast<float>(window_.height > 0 ? window_.height : 1);
  // With a 400 by 300 window and an 800 by 600 drawable, a click at (0, 0) gives (1, 599).
  return {(x + 0.5f) * sx, (static_cast<float>(window_.height) - y - 0.5f) * sy};
}

Vector2 InputTranslator::TouchToPixels(float x, float y) const {
  // SDL gives touches as fractions of the window from the top left, so a y of 0.25 on a drawable
  // 600 high becomes 450.
  return {x * static_cast<float>(drawable_.width), (1.0f - y) * static_cast<float>(drawable_.height)};
}

InputTranslator::Outcome InputTranslator::Translate(const SDL_Event& e, platform::InputState& input) {
  switch (e.type) {
    case SDL_QUIT: return Outcome::Quit;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) return Outcome::Quit;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        return Outcome::Resized;
      return Outcome::None;

    case SDL_MOUSEBUTTONDOWN:
      // SDL can also report a touch as a mouse event under this id. Those are dropped because the
      // finger events below handle touches.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_) return Outcome::None;
      mouseHeld_ = true;
      input.PushPointerDown(WindowToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      return Outcome::None;
    case SDL_MOUSEBUTTONUP:
      // A release counts only if its press was taken, so one whose press was ignored during a
      // touch is ignored too.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseHeld_) return Outcome::None;
      mouseHeld_ = false;
      input.PushPointerUp(WindowToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      return Outcome::None;
    case SDL_MOUSEMOTION:
      // Motion passes without a button held, so hovering moves the pointer as well.
      if (e.motion.which == SDL_TOUCH_MOUSEID || finger_) return Outcome::None;
      input.PushPointerMove(WindowToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return Outcome::None;

    case SDL_MOUSEWHEEL: {
      // Natural scrolling ("flipped") already turns the notches the player's way.
      const float notches = static_cast<float>(e.wheel.y) * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
      if (e.wheel.which != SDL_TOUCH_MOUSEID && notches != 0.0f) input.PushWheel(notches);
      return Outcome::None;
    }

    case SDL_FINGERDOWN:
      // Further fingers are ignored until the first one lifts.
      if (finger_ || mouseHeld_) return Outcome::None;
      finger_ = e.tfinger.fingerId;
      input.PushPointerDown(TouchToPixels(e.tfinger.x, e.tfinger.y));
      return Outcome::None;
    case SDL_FINGERMOTION:
      if (!finger_ || *finger_ != e.tfinger.fingerId) return Outcome::None;
      input.PushPointerMove(TouchToPixels(e.tfinger.x, e.tfinger.y));
      return Outcome::None;
    case SDL_FINGERUP:
      if (!finger_ || *finger_ != e.tfinger.fingerId) return Outcome::None;
      finger_.reset();
      input.PushPointerUp(TouchToPixels(e.tfinger.x, e.tfinger.y));
      return Outcome::None;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Holding a key gives one key down, not a stream of them.
      if (e.key.repeat) return Outcome::None;
      const bool down = e.type == SDL_KEYDOWN;
      // Tested before the mapping, so an Escape that quits is not pushed as a key.
      if (down && escapeQuits_ && e.key.keysym.sym == SDLK_ESCAPE) return Outcome::Quit;
      if (const auto key = KeyFromSdl(e.key.keysym.sym)) {
        if (down) {
          input.PushKeyDown(*key);
        } else {
          input.PushKeyUp(*key);
        }
      }
      return Outcome::None;
    }
    default: return Outcome::None;
  }
}

}  // namespace frontend
