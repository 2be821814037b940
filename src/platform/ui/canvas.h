#pragma once
/// The root of a screen: turns canvas units into screen pixels and orders screens.
///
/// Layout is authored at the reference resolution (canvas units). At run time the scale
/// factor s (pixels per canvas unit) follows the runtime's screen size
/// (`runtime.Input().ScreenSize()`): s = 2^lerp(log2(screen.x / ref.x), log2(screen.y / ref.y), match),
/// so match 0 keeps the width of the layout on screen, 1 its height, and values between
/// blend the two on a log scale. The canvas rectangle is the screen divided by s.
///
/// A canvas places its own object: world position at the screen centre, local scale (s, s, 1).
/// A Canvas below another Canvas adds nothing (it is part of the outer one's tree).
/// Canvases are drawn lowest `sortOrder` first, equal ones in creation order; the
/// pointer reaches the top-most first.

#include "platform/math/math.h"
#include "platform/ui/element.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui {

class Canvas final : public UiComponent {
 public:
  Canvas() : UiComponent(UiKind::Canvas) {}

  /// Size of the authored layout, canvas units (a portrait phone by default).
  Vector2 referenceResolution{1080.0f, 1920.0f};
  /// 0 matches the width, 1 the height (clamped to 0..1 when used).
  float matchWidthOrHeight = 0.5f;
  /// Higher sort orders are drawn over lower ones and get the pointer first.
  int32_t sortOrder = 0;

  /// Scale factor for a screen size; 1 when a size is not positive.
  static float ScaleFor(Vector2 screen, Vector2 reference, float match);

  /// Screen size in pixels: the runtime's, or the reference resolution outside a runtime.
  Vector2 ScreenSize() const;
  /// Pixels per canvas unit.
  float ScaleFactor() const;
  /// The canvas rectangle's size, canvas units.
  Vector2 Size() const;
  Vector2 ScreenToCanvas(Vector2 screen) const { return screen / ScaleFactor(); }
  Vector2 CanvasToScreen(Vector2 canvas) const { return canvas * ScaleFactor(); }
  /// False when another Canvas sits on an ancestor.
  bool IsRoot() const;

  /// Places the canvas's object for the current screen size (root canvases only).
  void UpdateLayout();

  void VisitFields(FieldVisitor& v) override;
  void OnCreated() override;

 private:
  friend class UiSystem;
  uint64_t order_ = 0;  // creation order among the canvases of the runtime
};

}  // namespace platform::ui
