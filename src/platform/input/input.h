#pragma once
/// Pointer (mouse or touch) and keyboard state for the current frame.
///
/// Input events arrive between frames (from the window, a script or a test) and take
/// effect in the runtime's input phase at the start of the next frame. Screen positions
/// are in pixels with the origin at the bottom-left corner (y grows upwards).

#include "platform/math/math.h"

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

/// Keyboard keys the game and example scenes use.
enum class Key : uint8_t {
  Space, Enter, Escape, Backspace, Tab,
  Left, Right, Up, Down,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

struct InputEvent {
  enum class Kind : uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Wheel };
  Kind kind;
  Vector2 position{0.0f};  ///< pointer events; for the wheel, y holds the notches (positive: away from the player)
  Key key = Key::Space;    ///< key events
};

/// What the game reads. `Begin` + `Apply` are the runtime's; everyone else reads.
class InputState {
 public:
  /// The primary pointer went down / up in this frame; is held now.
  bool PointerPressedThisFrame() const { return pressed_; }
  bool PointerReleasedThisFrame() const { return released_; }
  bool PointerHeld() const { return held_; }
  /// Last known pointer position in pixels.
  Vector2 PointerPosition() const { return position_; }
  /// Mouse wheel notches turned in this frame (positive: away from the player, which
  /// scrolls towards the top); 0 on touch screens.
  float WheelThisFrame() const { return wheel_; }

  bool KeyPressedThisFrame(Key k) const { return keys_[Index(k)].pressed; }
  bool KeyReleasedThisFrame(Key k) const { return keys_[Index(k)].released; }
  bool KeyHeld(Key k) const { return keys_[Index(k)].held; }

  /// Screen size in pixels (the window's, or the headless run's virtual screen).
  Vector2 ScreenSize() const { return screenSize_; }
  void SetScreenSize(Vector2 size) { screenSize_ = size; }

  /// Queue an event for the next frame (front end, scripts, tests).
  void Push(const InputEvent& e) { queued_.push_back(e); }
  void PushPointerDown(Vector2 p) { Push({InputEvent::Kind::PointerDown, p}); }
  void PushPointerMove(Vector2 p) { Push({InputEvent::Kind::PointerMove, p}); }
  void PushPointerUp(Vector2 p) { Push({InputEvent::Kind::PointerUp, p}); }
  void PushKeyDown(Key k) { Push({InputEvent::Kind::KeyDown, {}, k}); }
  void PushKeyUp(Key k) { Push({InputEvent::Kind::KeyUp, {}, k}); }
  void PushWheel(float notches) { Push({InputEvent::Kind::Wheel, {0.0f, notches}}); }

  /// The input phase of a frame: clears the per-frame flags and applies queued events.
  void BeginFrame();

 private:
  struct KeyState {
    bool pressed = false, released = false, held = false;
  };
  static size_t Index(Key k) { return static_cast<size_t>(k); }
  void Apply(const InputEvent& e);

  bool pressed_ = false, released_ = false, held_ = false;
  Vector2 position_{0.0f};
  float wheel_ = 0.0f;
  Vector2 screenSize_{1080.0f, 1920.0f};
  std::array<KeyState, static_cast<size_t>(Key::Count)> keys_{};
  std::vector<InputEvent> queued_;
  std::vector<InputEvent> applying_;
};

}  // namespace platform
