/*
 * Clears both deltas each frame and, while the pointer is held, sets them from its movement since
 * the stored position.
 */
#include "core/input_manager.h"

namespace Templates {

SHEARBALL_COMPONENT(Templates::InputManager)

void InputManager::OnStart() {
  _inputDelta = platform::Vector2(0.0f);
  _inputDeltaNormalized = platform::Vector2(0.0f);
}

void InputManager::OnUpdate() {
  _inputDelta = platform::Vector2(0.0f);
  _inputDeltaNormalized = platform::Vector2(0.0f);
  const platform::InputState& in = GetRuntime()->Input();
  // A press restarts the measurement, so its first frame gives zero, not the jump from where the
  // last drag ended.
  if (in.PointerPressedThisFrame()) lastMousePosition = in.PointerPosition();
  if (!in.PointerHeld()) return;
  platform::Vector2 delta = in.PointerPosition() - lastMousePosition;
  if (invertVertical) delta.y = -delta.y;
  _inputDelta = delta;
  _inputDeltaNormalized = platform::Normalized(delta);
  lastMousePosition = in.PointerPosition();
}

}  // namespace Templates
