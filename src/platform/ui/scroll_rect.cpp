/*
 * Scrolls by rewriting the content's anchored position, which is where the scroll position is
 * kept. Wheel steps, drags and requests to show a rectangle each work out a wanted offset and hand
 * it to SetScrollOffset, which clamps it to a range measured afresh from the content and its
 * active children. A drag keeps its press point and starting offset in `drag_` from PointerDown
 * until PointerUp or a cancel.
 */
#include "platform/ui/scroll_rect.h"

#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>

SHEARBALL_COMPONENT(platform::ui::ScrollRect)

namespace platform::ui {

namespace {
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

RectTransform* ScrollRect::Viewport() const {
  return static_cast<RectTransform*>(FindUi(GetSceneObject(), UiKind::RectTransform));
}

// Child positions and rectangles are brought into the content's own frame, y up. With a content
// 100 high and its pivot at the top, own.min.y is -100; a child at y -300 reaching 50 below its
// pivot lowers `bottom` to -350, so the height is 350.
Vector2 ScrollRect::ContentExtent(RectTransform& c) {
  const Rect own = c.LocalRect();
  float right = own.max.x, bottom = own.min.y;
  SceneObject& o = c.GetSceneObject();
  for (size_t i = 0; i < o.ChildCount(); ++i) {
    SceneObject& child = o.ChildAt(i);
    if (child.IsDestroyed() || !child.ActiveSelf()) continue;
    auto* rt = static_cast<RectTransform*>(FindUi(child, UiKind::RectTransform));
    if (!rt) continue;
    const Rect r = rt->LocalRect();  // lays the child out, so its position is current
    const Vector3 at = child.GetTransform().LocalPosition();
    right = std::max(right, at.x + r.max.x);
    bottom = std::min(bottom, at.y + r.min.y);
  }
  return {right - own.min.x, own.max.y - bottom};
}

Vector2 ScrollRect::ScrollOffset() {
  RectTransform* c = content.Get();
  if (!c) return Vector2(0.0f);
  const Vector2 p = c->AnchoredPosition();
  return {horizontal ? -p.x : 0.0f, vertical ? p.y : 0.0f};
}

Vector2 ScrollRect::MaxScrollOffset() {
  RectTransform* c = content.Get();
  RectTransform* view = Viewport();
  if (!c || !view) return Vector2(0.0f);
  const Vector2 extent = ContentExtent(*c);
  const Vector2 window = view->Size();
  return {horizontal ? std::max(0.0f, extent.x - window.x) : 0.0f, vertical ? std::max(0.0f, extent.y - window.y) : 0.0f};
}

void ScrollRect::SetScrollOffset(Vector2 offset) {
  RectTransform* c = content.Get();
  if (!c) return;
  const Vector2 most = MaxScrollOffset();
  // NaN and infinite input count as 0 on that axis, so they never reach the clamp or the stored
  // position.
  const Vector2 s = glm::clamp(Vector2(Finite(offset.x), Finite(offset.y)), Vector2(0.0f), most);
  Vector2 p = c->AnchoredPosition();
  // An axis that does not scroll keeps the content's own position.
  if (horizontal) p.x = -s.x;
  if (vertical) p.y = s.y;
  if (p != c->AnchoredPosition()) c->SetAnchoredPosition(p);
}

Rect ScrollRect::ViewportScreenRect() {
  RectTransform* view = Viewport();
  return view ? view->ScreenRect() : Rect{};
}

void ScrollRect::ScrollToShow(RectTransform& target) {
  RectTransform* view = Viewport();
  if (!view) return;
  const Rect window = view->ScreenRect();
  const Rect shown = target.ScreenRect();
  const float scale = view->ScreenPlacement().scale.y;
  if (!(std::abs(scale) > 0.0f)) return;
  Vector2 offset = ScrollOffset();
  // Screen pixels to move the target by; the top-left edge wins when it cannot fit.
  if (vertical) {
    // With a window of 0..100 and a target at -50..100, the first test gives dy = 50; the top
    // would then be at 150, so the second test brings dy back to 0 and the top stays visible.
    float dy = 0.0f;
    if (shown.min.y < window.min.y) dy = window.min.y - shown.min.y;
    if (shown.max.y + dy > window.max.y) dy = window.max.y - shown.max.y;
    offset.y += dy / scale;
  }
  if (horizontal) {
    float dx = 0.0f;
    if (shown.max.x > window.max.x) dx = window.max.x - shown.max.x;
    if (shown.min.x + dx < window.min.x) dx = window.min.x - shown.min.x;
    offset.x -= dx / scale;
  }
  SetScrollOffset(offset);
}

void ScrollRect::Wheel(float notches) {
  if (!IsInteractable() || !std::isfinite(notches)) return;
  Vector2 offset = ScrollOffset();
  if (vertical) {
    // One notch up with a step of 120 takes an offset of 300 to 180. A view that scrolls both ways
    // uses the wheel for the vertical axis only.
    offset.y -= notches * wheelStep;
  } else if (horizontal) {
    offset.x -= notches * wheelStep;
  }
  SetScrollOffset(offset);
}

void ScrollRect::PointerDown(Vector2 screen) {
  drag_->active = true;
  drag_->from = screen;
  drag_->startOffset = ScrollOffset();
}

void ScrollRect::PointerDrag(Vector2 screen, bool) {
  if (drag_->active) DragTo(screen);
}

void ScrollRect::PointerUp(Vector2 screen, bool) {
  // The last stretch of movement counts before the drag is cleared.
  if (drag_->active) DragTo(screen);
  *drag_ = {};
}

void ScrollRect::DragTo(Vector2 screen) {
  RectTransform* view = Viewport();
  if (!view) return;
  const Vector2 scale = view->ScreenPlacement().scale;
  if (!(std::abs(scale.x) > 0.0f) || !(std::abs(scale.y) > 0.0f)) return;
  // Travel is measured from the press point, not from the previous frame, so clamping at an end
  // adds up no error. At scale 2, 40 pixels up is 20 canvas units further down.
  const Vector2 moved = (screen - drag_->from) / scale;
  // The content follows the finger: up scrolls further down the list, left further right.
  SetScrollOffset({drag_->startOffset.x - moved.x, drag_->startOffset.y + moved.y});
}

void ScrollRect::VisitFields(FieldVisitor& v) {
  v.Field("interactable", interactable);
  v.Field("content", content);
  v.Field("horizontal", horizontal);
  v.Field("vertical", vertical);
  v.Field("clipContent", clipContent);
  v.Field("wheelStep", wheelStep, Range{0.0f, 10000.0f});
  v.Field("dragThreshold", dragThreshold, Range{0.0f, 1000.0f});
}

}  // namespace platform::ui
