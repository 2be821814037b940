#pragma once
/// Scroll views: a viewport that shows part of a larger content and moves it under the
/// pointer (a drag, or the mouse wheel).
///
/// The `ScrollRect` sits on the viewport object, whose rectangle is the visible window;
/// `content` is a rectangle below it. The content's anchored position is the scroll
/// position: lay the content out at the viewport's top-left corner (anchors and pivot at
/// the top-left, or top-stretched for a vertical list) with anchored position 0. Scrolled
/// by s, a vertical content sits s canvas units higher, a horizontal one s units further
/// left. s stays within 0..`MaxScrollOffset()`, where the range is how far the content
/// and its active children reach beyond the viewport: hiding children shortens it.
///
/// With `clipContent`, everything below the viewport object is painted only inside the
/// viewport's rectangle and the pointer reaches it only there.
///
/// Pointer: a press on the viewport (or on a part of the content that takes no pointer)
/// drags the content with the finger. A press on a control inside the content (a button)
/// goes to that control; once the pointer has moved more than `dragThreshold` pixels from
/// where it went down, the control loses it (its click is cancelled) and the scroll view
/// drags from the press point, so a list of buttons scrolls wherever the finger lands.
/// The wheel scrolls the view under the pointer by `wheelStep` canvas units a notch.

#include "platform/scene/object.h"
#include "platform/ui/element.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui {

class ScrollRect final : public Control {
 public:
  ScrollRect() : Control(UiKind::ScrollRect) {}

  /// The rectangle that moves; a descendant of the viewport object.
  Ref<RectTransform> content;
  bool horizontal = false;
  bool vertical = true;
  /// Paint and hit the viewport's subtree only inside the viewport's rectangle.
  bool clipContent = true;
  /// Canvas units per wheel notch (0..10000).
  float wheelStep = 120.0f;
  /// Pixels a press on a control inside must travel before the view takes it over (0..1000).
  float dragThreshold = 12.0f;

  /// The scroll position, canvas units: x to the right, y downwards, (0, 0) at rest.
  Vector2 ScrollOffset();
  /// How far the view can scroll on each axis (0 on an axis it does not scroll).
  Vector2 MaxScrollOffset();
  /// Moves the content to `offset`, clamped into 0..`MaxScrollOffset()`.
  void SetScrollOffset(Vector2 offset);
  /// Scrolls the least distance that brings `target` (a rectangle below the content)
  /// wholly into view, or as much of it as fits, its top-left first.
  void ScrollToShow(RectTransform& target);
  /// The part of the screen the viewport shows, pixels.
  Rect ViewportScreenRect();
  /// Scrolls by `notches` of the wheel (positive: towards the top).
  void Wheel(float notches);

  /// A drag is moving the content.
  bool IsDragging() const { return drag_->active; }

  void VisitFields(FieldVisitor& v) override;
  void OnDisabled() override { *drag_ = {}; }

 protected:
  void PointerDown(Vector2 screen) override;
  void PointerDrag(Vector2 screen, bool over) override;
  void PointerUp(Vector2 screen, bool over) override;
  void PointerCancel() override { *drag_ = {}; }

 private:
  friend class UiSystem;
  struct Drag {
    bool active = false;
    Vector2 from{0.0f};       // screen pixels where the drag began
    Vector2 startOffset{0.0f};
  };
  RectTransform* Viewport() const;
  /// Size of the content and its active children, measured from the content's top-left.
  Vector2 ContentExtent(RectTransform& c);
  void DragTo(Vector2 screen);

  Transient<Drag> drag_;
};

}  // namespace platform::ui
