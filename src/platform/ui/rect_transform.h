#pragma once
/// Rectangles of the UI layout: anchors in the parent rectangle, a pivot, an offset and
/// a size; and where the result lies on the screen.
///
/// Units: canvas units inside a canvas (see canvas.h; the canvas scale turns them into
/// pixels), screen pixels with the origin at the bottom-left corner and y up, like the
/// pointer positions of `InputState`.
///
/// The parent rectangle is the one of the nearest ancestor with a RectTransform, or the
/// canvas. A RectTransform owns the x and y of its object's local position: laying out
/// writes them (the pivot's place in the parent rectangle's frame, whose origin is the
/// parent's pivot). The object's Transform can still be moved, turned about z or scaled
/// by anyone (a tween, a coin flight); a move made that way is read back as the new
/// anchored position. Since a canvas sits at the screen centre with its scale factor as
/// local scale, the world position of a UI object is its pivot in screen pixels.
/// Plain objects (without a RectTransform) between two rectangles add their own transform.

#include "platform/math/math.h"
#include "platform/ui/element.h"

#include <array>

namespace platform::ui {

class Canvas;
struct LayoutFrame;
void LayoutChildren(SceneObject& parent, const LayoutFrame& frame, bool activeOnly);

/// An axis-aligned rectangle.
struct Rect {
  Vector2 min{0.0f};
  Vector2 max{0.0f};

  float Width() const { return max.x - min.x; }
  float Height() const { return max.y - min.y; }
  Vector2 Size() const { return max - min; }
  Vector2 Center() const { return (min + max) * 0.5f; }
  /// Edges included.
  bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// Where an element lies on the screen: a rectangle in pixels as if unturned, turned by
/// `rotation` about `pivot`. Hit tests and painting use the same placement.
struct Placement {
  Rect rect;                ///< pixels, before the turn
  Vector2 pivot{0.0f};      ///< pixels; the rectangle turns about it
  float rotation = 0.0f;    ///< radians, counter-clockwise
  Vector2 scale{1.0f};      ///< pixels per canvas unit of this element (x, y)

  /// A point of the unturned rectangle, turned onto the screen.
  Vector2 ToScreen(Vector2 unturned) const;
  /// A screen point in the unturned rectangle's frame (inverse of `ToScreen`).
  Vector2 FromScreen(Vector2 screen) const;
  /// Corners on the screen: bottom-left, bottom-right, top-right, top-left (unturned names).
  std::array<Vector2, 4> Corners() const;
  /// Axis-aligned bounds of the corners.
  Rect Bounds() const;
  bool Contains(Vector2 screen) const { return rect.Contains(FromScreen(screen)); }
};

/// The parent rectangle a child is laid out in: its size and where its origin is.
struct LayoutFrame {
  Vector2 size{0.0f};    ///< canvas units
  Vector2 pivot{0.5f};   ///< the frame's origin as a fraction of `size`
};

class RectTransform final : public UiComponent {
 public:
  RectTransform() : UiComponent(UiKind::RectTransform) {}

  /// Corners of the anchor box as fractions (0..1) of the parent rectangle.
  Vector2 AnchorMin() const { return anchorMin_; }
  Vector2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  /// The point the rectangle is placed and turned by, as a fraction of its own size.
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  /// Size minus the anchor box's size, canvas units (the size itself when the anchors meet).
  Vector2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  /// Offset of the pivot from the anchor reference point (the anchor box's point at the
  /// pivot's fractions), canvas units. Reading takes in a move of the Transform made since.
  Vector2 AnchoredPosition();
  void SetAnchoredPosition(Vector2 v);

  /// Size in canvas units (parent size × anchor box + size delta).
  Vector2 Size();
  /// The rectangle in its own frame, canvas units, origin at the pivot.
  Rect LocalRect();
  /// Screen placement (pixels), turn included.
  Placement ScreenPlacement();
  /// Axis-aligned bounds on the screen, pixels.
  Rect ScreenRect() { return ScreenPlacement().Bounds(); }
  /// Axis-aligned bounds in canvas units, origin at the canvas's bottom-left corner.
  Rect CanvasRect();
  bool ContainsScreenPoint(Vector2 screen) { return ScreenPlacement().Contains(screen); }

  /// The canvas this rectangle is drawn on (the top-most Canvas above it), or null.
  Canvas* GetCanvas() const;

  /// Lays out this rectangle and its ancestors now (queries call it themselves).
  void UpdateLayout();

  void VisitFields(FieldVisitor& v) override;
  void OnCreated() override { UpdateLayout(); }

 private:
  friend class UiSystem;
  friend void LayoutChildren(SceneObject& parent, const LayoutFrame& frame, bool activeOnly);

  /// The frame this rectangle gives its children.
  LayoutFrame OwnFrame() const { return {size_, drivenByCanvas_ ? Vector2(0.5f) : pivot_}; }
  LayoutFrame ParentFrame();
  /// Places the object in `parent`. `fieldsWin`: write the fields even if the Transform moved.
  void Apply(const LayoutFrame& parent, bool fieldsWin);
  /// The rectangle of a root canvas's own object: the whole canvas, placed by the canvas.
  void DriveByCanvas(Vector2 canvasSize);
  /// After a size, pivot or anchor change: this rectangle and everything below it.
  void Relayout();
  Placement PlacementNow() const;

  Vector2 anchorMin_{0.5f};
  Vector2 anchorMax_{0.5f};
  Vector2 pivot_{0.5f};
  Vector2 anchoredPosition_{0.0f};
  Vector2 sizeDelta_{100.0f};
  // Layout results; copies keep them so that a copy and its Transform stay consistent.
  Vector2 size_{100.0f};
  Vector2 written_{0.0f};   // local x, y last written to the Transform
  bool synced_ = false;     // the Transform holds a position this rectangle wrote
  bool drivenByCanvas_ = false;
};

/// Gives `object` a RectTransform (or takes its own) with these anchors, pivot, anchored
/// position and size delta, and returns it: the common step of building a screen in code.
RectTransform& PlaceRect(SceneObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position,
                         Vector2 sizeDelta);

/// Lays out every rectangle below `parent` in `frame`, top-down; with `activeOnly` the
/// inactive subtrees are left as they are (each frame's layout for the pointer: what is
/// hidden cannot be hit, and a query of a hidden rectangle lays it out itself).
void LayoutChildren(SceneObject& parent, const LayoutFrame& frame, bool activeOnly = false);

/// The turn about z of a world rotation, radians counter-clockwise.
float TurnAboutZ(const Quaternion& rotation);

/// The placement of a rectangle `local` (own frame, canvas units) of an object whose
/// Transform is `transform`.
Placement PlacementOf(const Transform& transform, const Rect& local);

}  // namespace platform::ui
