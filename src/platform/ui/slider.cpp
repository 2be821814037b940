/*
 * Keeps a value inside its range and mirrors it in the anchors of the fill and handle rectangles.
 * Setters and the pointer go through Set, which constrains the value, updates the visuals and then
 * tells the listeners, so a handler already sees the new state. Pointer positions become a
 * fraction of the slider's width first.
 */
#include "platform/ui/slider.h"

#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>

SHEARBALL_COMPONENT(platform::ui::Slider)

namespace platform::ui {

float Slider::Constrain(float v) const {
  // The bounds may be given in either order; NaN becomes the lower one.
  const float lo = std::min(minValue_, maxValue_);
  const float hi = std::max(minValue_, maxValue_);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) {
    // Round (halves to even), staying inside the range when its bounds are not whole.
    float r = std::nearbyint(v);
    // In 0..2.6, a value of 2.6 rounds to 3 and falls back to 2. In 0.2..0.8 no whole number fits,
    // so the clamped value stays unrounded.
    if (r > hi) r = std::floor(hi);
    if (r < lo) r = std::ceil(lo);
    if (r >= lo && r <= hi) v = r;
  }
  return v;
}

void Slider::Set(float v, bool notify) {
  const float c = Constrain(v);
  if (c == value_) return;
  value_ = c;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
  minValue_ = v;
  Set(value_, true);
  // Set returns early when the value stays the same, yet its place still moves: 0.5 in 0..1 is
  // halfway, in -1..1 three quarters.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
  wholeNumbers_ = whole;
  Set(value_, true);
}

float Slider::NormalizedValue() const {
  if (maxValue_ == minValue_) return 0.0f;
  // Reversed bounds work too: 8 between 10 and 0 gives -2 / -10 = 0.2.
  return Clamp01((value_ - minValue_) / (maxValue_ - minValue_));
}

void Slider::SetNormalizedValue(float t) { Set(Lerp(minValue_, maxValue_, t), true); }

void Slider::SetFromPointer(Vector2 screen) {
  auto* rt = static_cast<RectTransform*>(FindUi(GetSceneObject(), UiKind::RectTransform));
  if (!rt) return;
  const Placement p = rt->ScreenPlacement();
  const float w = p.rect.Width();
  if (!(w > 0.0f)) return;
  // Taken in the unturned frame, so a turned slider follows its own axis. With the left edge at
  // 100 and a width of 200, x = 150 gives 0.25; points beyond the ends are clamped by Set.
  SetNormalizedValue((p.FromScreen(screen).x - p.rect.min.x) / w);
}

void Slider::PointerDown(Vector2 screen) {
  *dragging_ = true;
  SetFromPointer(screen);
}

void Slider::PointerDrag(Vector2 screen, bool) {
  if (*dragging_) SetFromPointer(screen);
}

void Slider::PointerUp(Vector2 screen, bool) {
  if (*dragging_) SetFromPointer(screen);
  *dragging_ = false;
}

void Slider::UpdateVisuals() {
  const float t = NormalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    const Vector2 min(0.0f, fill->AnchorMin().y), max(t, fill->AnchorMax().y);
    if (fill->AnchorMin() != min || fill->AnchorMax() != max) fill->SetAnchors(min, max);
  }
  if (RectTransform* handle = handleRect.Get()) {
    const Vector2 min(t, handle->AnchorMin().y), max(t, handle->AnchorMax().y);
    if (handle->AnchorMin() != min || handle->AnchorMax() != max) handle->SetAnchors(min, max);
  }
}

void Slider::VisitFields(FieldVisitor& v) {
  v.Field("interactable", interactable);
  v.Field("minValue", minValue_, Range{-1.0e6f, 1.0e6f});
  v.Field("maxValue", maxValue_, Range{-1.0e6f, 1.0e6f});
  v.Field("wholeNumbers", wholeNumbers_);
  v.Field("value", value_, Range{-1.0e6f, 1.0e6f});
  v.Field("fillRect", fillRect);
  v.Field("handleRect", handleRect);
  value_ = Constrain(value_);  // a loaded value obeys the same rule as a set one
}

}  // namespace platform::ui
