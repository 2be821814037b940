/*
 * Tracks a press from pointer down to pointer up and raises the click when the release is over the
 * button. The press record also decides which look is reported.
 */
#include "platform/ui/button.h"

#include "platform/scene/scene_object.h"

SHEARBALL_COMPONENT(platform::ui::Button)

namespace platform::ui {

ControlState Button::State() const {
  if (!IsInteractable()) return ControlState::Disabled;
  return IsPressed() ? ControlState::Pressed : ControlState::Normal;
}

Image* Button::TargetGraphic() const {
  // The search runs only when no reference was set; a set one is used as it is.
  if (targetGraphic.Id().IsNull()) return static_cast<Image*>(FindUi(GetSceneObject(), UiKind::Image));
  return targetGraphic.Get();
}

void Button::PointerDown(Vector2) { *press_ = {true, true}; }

void Button::PointerDrag(Vector2, bool over) { press_->over = over; }

void Button::PointerUp(Vector2, bool over) {
  // Read before the reset, which itself comes before the event, so handlers already see the button
  // released.
  const bool click = press_->held && over;
  *press_ = {};
  if (click) onClick.Invoke();
}

void Button::VisitFields(FieldVisitor& v) {
  v.Field("interactable", interactable);
  v.Field("targetGraphic", targetGraphic);
  v.Field("normalColor", normalColor);
  v.Field("pressedColor", pressedColor);
  v.Field("disabledColor", disabledColor);
}

}  // namespace platform::ui
