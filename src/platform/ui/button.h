#pragma once
/// Buttons: a click is a press and a release over the same button.

#include "platform/scene/object.h"
#include "platform/ui/element.h"
#include "platform/ui/image.h"

namespace platform::ui {

/// How a button looks this frame (the draw list carries it for its target graphic).
enum class ControlState : uint8_t { None = 0, Normal, Pressed, Disabled };

class Button final : public Control {
 public:
  Button() : Control(UiKind::Button) {}

  /// Raised in the input phase when a click ends on this interactable button. Handlers
  /// added to a button are not copied to its copies.
  InstanceEvent<> onClick;
  /// The image that shows the pressed and disabled looks; unset: the Image on the
  /// button's own object. It must be the button's object or below it.
  Ref<Image> targetGraphic;
  /// Tints multiplied into the target graphic's colour per state.
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  /// Held down by a press that began on it, with the pointer over it now.
  bool IsPressed() const { return press_->held && press_->over; }
  ControlState State() const;
  /// `targetGraphic`, or the Image on the button's own object; null when there is none.
  Image* TargetGraphic() const;

  void VisitFields(FieldVisitor& v) override;
  void OnDisabled() override { *press_ = {}; }

 protected:
  void PointerDown(Vector2 screen) override;
  void PointerDrag(Vector2 screen, bool over) override;
  void PointerUp(Vector2 screen, bool over) override;
  void PointerCancel() override { *press_ = {}; }

 private:
  struct Press {
    bool held = false;
    bool over = false;
  };
  Transient<Press> press_;
};

}  // namespace platform::ui
