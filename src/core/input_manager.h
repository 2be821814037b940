#pragma once
/// Turns a held pointer (touch or mouse) into a per-frame drag delta in screen pixels.

#include "core/singleton.h"
#include "platform/math/math.h"

namespace Templates {

class InputManager : public Singleton<InputManager> {
 public:
  bool invertVertical = false;

  /// Pointer movement since the last frame while held; zero otherwise. Valid this frame.
  platform::Vector2 InputDelta() const { return _inputDelta; }
  /// `InputDelta` normalised (zero when shorter than 0.00001).
  platform::Vector2 InputDeltaNormalized() const { return _inputDeltaNormalized; }

  void OnStart() override;
  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override { v.Field("invertVertical", invertVertical); }

 private:
  platform::Vector2 _inputDelta{0.0f};
  platform::Vector2 _inputDeltaNormalized{0.0f};
  platform::Vector2 lastMousePosition{0.0f};
};

}  // namespace Templates
