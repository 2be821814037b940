#pragma once
/// Switches for a whole subtree of a screen: opacity, interaction and pointer blocking.

#include "platform/ui/element.h"

namespace platform::ui {

/// Applies to its own object and everything below it; groups above multiply.
class CanvasGroup final : public UiComponent {
 public:
  CanvasGroup() : UiComponent(UiKind::CanvasGroup) {}

  /// Opacity multiplied into every graphic below (clamped to 0..1 when used).
  float alpha = 1.0f;
  /// False: no control below reacts to the pointer (they still block it and look disabled).
  bool interactable = true;
  /// False: the pointer passes through everything below to what lies underneath.
  bool blocksRaycasts = true;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace platform::ui
