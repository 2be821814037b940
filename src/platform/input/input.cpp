/*
 * Turns events queued between frames into pointer, wheel and key state. BeginFrame clears the
 * previous frame's edges, then applies the queue in arrival order; held flags and the pointer
 * position carry over.
 */
#include "platform/input/input.h"

#include <cmath>

namespace platform {

void InputState::BeginFrame() {
  pressed_ = released_ = false;
  wheel_ = 0.0f;
  for (KeyState& k : keys_) k.pressed = k.released = false;
  // The swap leaves queued_ empty for new events and reuses both buffers.
  applying_.swap(queued_);
  for (const InputEvent& e : applying_) Apply(e);
  applying_.clear();
}

void InputState::Apply(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::PointerDown:
      position_ = e.position;
      // A repeated down while held is no new press.
      if (!held_) pressed_ = true;
      held_ = true;
      break;
    case InputEvent::Kind::PointerMove:
      position_ = e.position;
      break;
    case InputEvent::Kind::PointerUp:
      position_ = e.position;
      if (held_) released_ = true;
      held_ = false;
      break;
    case InputEvent::Kind::Wheel:
      if (std::isfinite(e.position.y)) wheel_ += e.position.y;
      break;
    case InputEvent::Kind::KeyDown: {
      KeyState& k = keys_[Index(e.key)];
      if (!k.held) k.pressed = true;
      k.held = true;
      break;
    }
    case InputEvent::Kind::KeyUp: {
      KeyState& k = keys_[Index(e.key)];
      if (k.held) k.released = true;
      k.held = false;
      break;
    }
  }
}

}  // namespace platform
