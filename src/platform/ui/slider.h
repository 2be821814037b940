#pragma once
/// Sliders: a value kept in a range, set in code or by dragging the pointer along the
/// slider's rectangle (left is the minimum, right the maximum).

#include "platform/scene/object.h"
#include "platform/ui/element.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui {

class Slider final : public Control {
 public:
  Slider() : Control(UiKind::Slider) {}

  /// Raised with the new value each time the value changes (not by
  /// `SetValueWithoutNotify`). Handlers are not copied to copies of the slider.
  InstanceEvent<float> onValueChanged;
  /// Optional: stretched from the left of its parent to the value's place (its anchors
  /// min.x = 0, max.x = normalized value).
  Ref<RectTransform> fillRect;
  /// Optional: kept at the value's place (anchors min.x = max.x = normalized value).
  Ref<RectTransform> handleRect;

  float MinValue() const { return minValue_; }
  float MaxValue() const { return maxValue_; }
  /// Changing the range clamps the value into it (and tells the listeners if it moved).
  void SetMinValue(float v);
  void SetMaxValue(float v);
  bool WholeNumbers() const { return wholeNumbers_; }
  /// Whole numbers: values are rounded (halves to even).
  void SetWholeNumbers(bool whole);

  /// The value, always inside [min, max] (either order of the bounds).
  float Value() const { return value_; }
  /// Clamps (and rounds with whole numbers); raises `onValueChanged` when the value changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// (value − min) / (max − min); 0 when the range is empty.
  float NormalizedValue() const;
  void SetNormalizedValue(float t);

  /// A press that began on the slider is moving it.
  bool IsDragging() const { return *dragging_; }

  void VisitFields(FieldVisitor& v) override;
  void OnCreated() override { UpdateVisuals(); }
  void OnDisabled() override { *dragging_ = false; }

 protected:
  void PointerDown(Vector2 screen) override;
  void PointerDrag(Vector2 screen, bool over) override;
  void PointerUp(Vector2 screen, bool over) override;
  void PointerCancel() override { *dragging_ = false; }

 private:
  float Constrain(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(Vector2 screen);
  void UpdateVisuals();

  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  float value_ = 0.0f;
  Transient<bool> dragging_;
};

}  // namespace platform::ui
