/*
 * Turns pointer positions into a steering direction. The press fixes a centre in the region's
 * frame, each drag stores the unclamped offset from it, and release resets both. Direction and
 * KnobOffset apply the limits when read, and the screen functions map the result back through the
 * region's placement.
 */
#include "platform/ui/joystick.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"

#include <cmath>

SHEARBALL_COMPONENT(platform::ui::Joystick)

namespace platform::ui {

Vector2 Joystick::Direction() const {
  if (!state_->held) return Vector2(0.0f);
  const Vector2 offset = state_->offset;
  const float length = glm::length(offset);
  // Written as a negated test so that a NaN length also reads as zero.
  if (!(length > 0.0f)) return Vector2(0.0f);
  // Without a positive radius there is no scale to divide by, so any offset counts as full
  // deflection.
  if (!(radius > 0.0f)) return offset / length;
  const float deflection = length / radius;
  if (deflection < deadZone) return Vector2(0.0f);
  // With radius 150, an offset of 75 reads 0.5 and one of 300 reads 1. At dead zone 0.1 an offset
  // of 10 reads 0, and the value starts at 0.1 rather than being rescaled from zero.
  return deflection > 1.0f ? offset / length : offset / radius;
}

Vector2 Joystick::KnobOffset() const {
  const Vector2 offset = state_->offset;
  const float length = glm::length(offset);
  if (length > radius && length > 0.0f) return offset * (std::max(radius, 0.0f) / length);
  return offset;
}

Vector2 Joystick::ToRegion(Vector2 screen) const {
  auto* rt = static_cast<RectTransform*>(FindUi(GetSceneObject(), UiKind::RectTransform));
  if (!rt) return screen;
  const Placement p = rt->ScreenPlacement();
  const Vector2 d = p.FromScreen(screen) - p.pivot;
  // The turn is undone first, then the scale, the reverse of FromRegion. An axis scaled to zero
  // reads 0 instead of dividing by it.
  return {p.scale.x != 0.0f ? d.x / p.scale.x : 0.0f, p.scale.y != 0.0f ? d.y / p.scale.y : 0.0f};
}

Vector2 Joystick::FromRegion(Vector2 local) const {
  auto* rt = static_cast<RectTransform*>(FindUi(GetSceneObject(), UiKind::RectTransform));
  if (!rt) return local;
  const Placement p = rt->ScreenPlacement();
  return p.ToScreen(p.pivot + local * p.scale);
}

Vector2 Joystick::CenterOnScreen() const { return FromRegion(state_->center); }
Vector2 Joystick::KnobCenterOnScreen() const { return FromRegion(state_->center + KnobOffset()); }

void Joystick::PointerDown(Vector2 screen) { *state_ = {true, ToRegion(screen), Vector2(0.0f)}; }

void Joystick::PointerDrag(Vector2 screen, bool) {
  // A drag that arrives after the state was cleared, for example by OnDisabled, is ignored.
  if (state_->held) state_->offset = ToRegion(screen) - state_->center;
}

void Joystick::PointerUp(Vector2, bool) { *state_ = {}; }

void Joystick::VisitFields(FieldVisitor& v) {
  v.Field("interactable", interactable);
  v.Field("radius", radius, Range{1.0f, 100000.0f});
  v.Field("deadZone", deadZone, Range{0.0f, 1.0f});
  v.Field("knobRadius", knobRadius, Range{0.0f, 100000.0f});
  v.Field("ringSprite", ringSprite);
  v.Field("knobSprite", knobSprite);
  v.Field("ringColor", ringColor);
  v.Field("knobColor", knobColor);
}

}  // namespace platform::ui
