/*
 * Computes UI rectangles from anchors, pivot, size delta and anchored position within a parent
 * frame, stores the position in the Transform, and derives screen placements from it. A query
 * pulls layout from the ancestors down to itself, while LayoutChildren pushes a frame through a
 * subtree. Both end in Apply, which compares the Transform with the position it last wrote to tell
 * an outside move from a changed field.
 */
#include "platform/ui/rect_transform.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

SHEARBALL_COMPONENT(platform::ui::RectTransform)

namespace platform::ui {

// ---------------------------------------------------------------------------
// [SECTION] Placement
// ---------------------------------------------------------------------------

namespace {
Vector2 Turn(Vector2 v, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}
}  // namespace

Vector2 Placement::ToScreen(Vector2 unturned) const {
  if (rotation == 0.0f) return unturned;
  return pivot + Turn(unturned - pivot, rotation);
}

Vector2 Placement::FromScreen(Vector2 screen) const {
  if (rotation == 0.0f) return screen;
  return pivot + Turn(screen - pivot, -rotation);
}

std::array<Vector2, 4> Placement::Corners() const {
  return {ToScreen(rect.min), ToScreen({rect.max.x, rect.min.y}), ToScreen(rect.max), ToScreen({rect.min.x, rect.max.y})};
}

Rect Placement::Bounds() const {
  if (rotation == 0.0f) return rect;
  const auto c = Corners();
  // Seeded with a corner rather than zeros, so the box does not stretch to the origin.
  Rect r{c[0], c[0]};
  for (const Vector2& p : c) {
    r.min = glm::min(r.min, p);
    r.max = glm::max(r.max, p);
  }
  return r;
}

float TurnAboutZ(const Quaternion& rotation) {
  if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f) return 0.0f;  // the usual case
  // Only the turn in the screen plane is kept, read as the angle of the rotated x axis.
  const Vector3 x = rotation * vec::Right;
  return std::atan2(x.y, x.x);
}

Placement PlacementOf(const Transform& transform, const Rect& local) {
  const Vector3 p = transform.Position();
  const Vector3 s = transform.LossyScale();
  Placement out;
  out.pivot = {p.x, p.y};
  out.scale = {s.x, s.y};
  out.rotation = TurnAboutZ(transform.Rotation());
  // The rectangle is stored unturned; ToScreen adds the rotation about the pivot. With the pivot
  // at (400, 300), scale 2 and a local rectangle from (-100, -50) to (100, 50), it spans (200,
  // 200) to (600, 400).
  const Vector2 a = out.pivot + local.min * out.scale;
  const Vector2 b = out.pivot + local.max * out.scale;
  out.rect = {glm::min(a, b), glm::max(a, b)};  // a negative scale mirrors
  return out;
}

// ---------------------------------------------------------------------------
// [SECTION] RectTransform
// ---------------------------------------------------------------------------

// Setters that change the frame children are laid out in first lay out the subtree as it
// was, so a Transform move made since the last layout is read against the old layout.

void RectTransform::SetAnchorMin(Vector2 v) {
  Relayout();
  anchorMin_ = v;
  Relayout();
}

void RectTransform::SetAnchorMax(Vector2 v) {
  Relayout();
  anchorMax_ = v;
  Relayout();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  // Both anchors change between one pair of layouts, so no layout sees the new minimum with the
  // old maximum.
  Relayout();
  anchorMin_ = min;
  anchorMax_ = max;
  Relayout();
}

void RectTransform::SetPivot(Vector2 v) {
  Relayout();
  pivot_ = v;
  Relayout();
}

void RectTransform::SetSizeDelta(Vector2 v) {
  Relayout();
  sizeDelta_ = v;
  Relayout();
}

Vector2 RectTransform::AnchoredPosition() {
  // Layout runs first so that a Transform moved since the last pass is read back into the field.
  UpdateLayout();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  anchoredPosition_ = v;
  // Only this object moves: the children sit relative to its pivot.
  if (auto* c = static_cast<Canvas*>(FindUi(GetSceneObject(), UiKind::Canvas)); c && c->IsRoot()) return;
  // The fields win here: a Transform move not yet read back is overwritten, where a normal layout
  // would let it replace the value just set.
  Apply(ParentFrame(), true);
}

Vector2 RectTransform::Size() {
  UpdateLayout();
  return size_;
}

Rect RectTransform::LocalRect() {
  UpdateLayout();
  const Vector2 p = OwnFrame().pivot;
  // The pivot is the local origin: size 200 by 100 with pivot (0.5, 0.5) gives (-100, -50) to
  // (100, 50).
  return {-p * size_, (Vector2(1.0f) - p) * size_};
}

Placement RectTransform::ScreenPlacement() {
  UpdateLayout();
  return PlacementNow();
}

// Uses the size from the last layout without refreshing it, so lay out first, as ScreenPlacement
// does.
Placement RectTransform::PlacementNow() const {
  const Vector2 p = OwnFrame().pivot;
  return PlacementOf(GetTransform(), {-p * size_, (Vector2(1.0f) - p) * size_});
}

Rect RectTransform::CanvasRect() {
  const Rect screen = ScreenRect();
  const Canvas* c = GetCanvas();
  const float s = c ? c->ScaleFactor() : 1.0f;
  return {screen.min / s, screen.max / s};
}

// The climb goes to the top and the last match wins, so nested canvases yield the outermost one.
Canvas* RectTransform::GetCanvas() const {
  Canvas* found = nullptr;
  for (const Transform* t = &GetTransform(); t; t = t->Parent())
    if (auto* c = static_cast<Canvas*>(FindUi(t->Owner(), UiKind::Canvas))) found = c;
  return found;
}

void RectTransform::UpdateLayout() {
  if (auto* c = static_cast<Canvas*>(FindUi(GetSceneObject(), UiKind::Canvas)); c && c->IsRoot()) {
    c->UpdateLayout();
    // The rectangle on a root canvas takes the canvas size; its anchors and size delta play no
    // part.
    DriveByCanvas(c->Size());
    return;
  }
  Apply(ParentFrame(), false);
}

LayoutFrame RectTransform::ParentFrame() {
  for (Transform* p = GetTransform().Parent(); p; p = p->Parent()) {
    SceneObject& o = p->Owner();
    // Tested before the RectTransform, because a root canvas object can carry both and the canvas
    // size must win.
    if (auto* c = static_cast<Canvas*>(FindUi(o, UiKind::Canvas)); c && c->IsRoot()) {
      c->UpdateLayout();
      return {c->Size(), Vector2(0.5f)};
    }
    if (auto* rt = static_cast<RectTransform*>(FindUi(o, UiKind::RectTransform))) {
      // This calls ParentFrame in turn, so ancestors are laid out from the top down before their
      // frames are used. Objects without a rectangle are passed over.
      rt->UpdateLayout();
      return rt->OwnFrame();
    }
  }
  // Outside any canvas (an object template): an empty parent rectangle at the origin.
  return {Vector2(0.0f), Vector2(0.5f)};
}

void RectTransform::Apply(const LayoutFrame& parent, bool fieldsWin) {
  drivenByCanvas_ = false;
  // Anchors 0 and 1 in a parent 1000 wide with size delta -40 give 960; with equal anchors the
  // size delta is the size itself.
  size_ = parent.size * (anchorMax_ - anchorMin_) + sizeDelta_;
  // The anchor box's point at the pivot's fractions, in the parent's frame.
  const Vector2 anchorPoint = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  // In a parent 1000 wide with pivot 0.5, anchors at 0 give a reference of -500, the left edge. An
  // anchored position of 20 then puts the local x at -480.
  const Vector2 reference = (anchorPoint - parent.pivot) * parent.size;
  Transform& t = GetTransform();
  const Vector3 local = t.LocalPosition();
  // On the first layout there is no written position to compare with, so the fields decide.
  if (synced_ && !fieldsWin && (local.x != written_.x || local.y != written_.y)) {
    // Someone moved the Transform since the last layout: that is the new position.
    anchoredPosition_ = Vector2(local.x, local.y) - reference;
    // Recorded so the next pass does not take the same move for a new one. With reference -500, a
    // Transform moved to x -400 has become anchored position 100.
    written_ = {local.x, local.y};
    return;
  }
  const Vector2 want = reference + anchoredPosition_;
  // Written only on a difference, which leaves an unchanged Transform untouched; z is kept as it
  // was.
  if (local.x != want.x || local.y != want.y) t.SetLocalPosition({want.x, want.y, local.z});
  written_ = want;
  synced_ = true;
}

void RectTransform::DriveByCanvas(Vector2 canvasSize) {
  // The Transform is left alone. The next Apply clears the flag, so the rectangle returns to its
  // own fields once its canvas is no longer a root.
  drivenByCanvas_ = true;
  size_ = canvasSize;
}

void RectTransform::Relayout() {
  // This rectangle comes first, since the children are laid out in the frame its new size defines.
  UpdateLayout();
  LayoutChildren(GetSceneObject(), OwnFrame());
}

void LayoutChildren(SceneObject& parent, const LayoutFrame& frame, bool activeOnly) {
  for (size_t i = 0; i < parent.ChildCount(); ++i) {
    SceneObject& child = parent.ChildAt(i);
    // With activeOnly, an inactive child and its whole subtree are skipped and keep their previous
    // layout.
    if (child.IsDestroyed() || (activeOnly && !child.ActiveInHierarchy())) continue;
    RectTransform* rt = nullptr;
    const Canvas* canvas = nullptr;
    for (size_t k = 0; k < child.ComponentCount(); ++k) {
      Component& c = child.ComponentAt(k);
      if (c.IsDestroyed()) continue;
      if (UiComponent* u = AsUi(c)) {
        if (u->Kind() == UiKind::RectTransform && !rt) rt = static_cast<RectTransform*>(u);
        if (u->Kind() == UiKind::Canvas) canvas = static_cast<Canvas*>(u);
      }
    }
    if (canvas && canvas->IsRoot()) continue;  // lays itself out
    if (rt) {
      rt->Apply(frame, false);
      LayoutChildren(child, rt->OwnFrame(), activeOnly);
    } else {
      // A child without a rectangle hands its parent's frame on unchanged, matching the way
      // ParentFrame passes over such objects going up.
      LayoutChildren(child, frame, activeOnly);
    }
  }
}

// Loading sets the fields without a layout; they take effect at the next Apply, unless the
// Transform was moved in the meantime, in which case the anchored position follows the Transform.
void RectTransform::VisitFields(FieldVisitor& v) {
  v.Field("anchorMin", anchorMin_, Range{-10.0f, 10.0f});
  v.Field("anchorMax", anchorMax_, Range{-10.0f, 10.0f});
  v.Field("pivot", pivot_, Range{-10.0f, 10.0f});
  v.Field("anchoredPosition", anchoredPosition_, Range{-1.0e6f, 1.0e6f});
  v.Field("sizeDelta", sizeDelta_, Range{-1.0e6f, 1.0e6f});
}

RectTransform& PlaceRect(SceneObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position,
                         Vector2 sizeDelta) {
  auto* rt = object.GetComponent<RectTransform>();
  if (!rt) rt = &object.AddComponent<RectTransform>();
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot(pivot);
  rt->SetSizeDelta(sizeDelta);
  // The position goes last: the earlier setters lay out and may read a moved Transform back into
  // the anchored position, which would replace the value given here.
  rt->SetAnchoredPosition(position);
  return *rt;
}

}  // namespace platform::ui
