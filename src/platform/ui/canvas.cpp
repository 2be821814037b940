/*
 * Fits an authored layout to the screen by scaling and centring the canvas's own object. The scale
 * comes from the screen size, the reference size and the match value. It registers with the UI
 * system on creation and lays itself out at once; later screen changes need another UpdateLayout
 * call.
 */
#include "platform/ui/canvas.h"

#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/ui_system.h"

#include <cmath>

SHEARBALL_COMPONENT(platform::ui::Canvas)

namespace platform::ui {

float Canvas::ScaleFor(Vector2 screen, Vector2 reference, float match) {
  // Written as a negated test so that NaN sizes also end in scale 1.
  if (!(screen.x > 0.0f && screen.y > 0.0f && reference.x > 0.0f && reference.y > 0.0f)) return 1.0f;
  const float m = Clamp01(match);
  const float logWidth = std::log2(screen.x / reference.x);
  const float logHeight = std::log2(screen.y / reference.y);
  // Twice the reference width at the same height gives logs 1 and 0; a match of 0.5 yields 2^0.5,
  // about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * m);
}

Vector2 Canvas::ScreenSize() const {
  Runtime* rt = GetRuntime();
  return rt ? rt->Input().ScreenSize() : referenceResolution;
}

float Canvas::ScaleFactor() const { return ScaleFor(ScreenSize(), referenceResolution, matchWidthOrHeight); }

Vector2 Canvas::Size() const { return ScreenSize() / ScaleFactor(); }

bool Canvas::IsRoot() const {
  for (const Transform* t = GetTransform().Parent(); t; t = t->Parent())
    if (FindUi(t->Owner(), UiKind::Canvas)) return false;
  return true;
}

void Canvas::UpdateLayout() {
  if (!IsRoot()) return;  // laid out as part of the outer canvas
  const float s = ScaleFactor();
  Transform& t = GetTransform();
  Vector3 scale(s, s, 1.0f);
  if (const Transform* parent = t.Parent()) {
    const Vector3 ps = parent->LossyScale();
    // Dividing by the parent's scale cancels it out; a zero component would make the division
    // meaningless, so it is then left alone.
    if (ps.x != 0.0f && ps.y != 0.0f && ps.z != 0.0f) scale /= ps;
  }
  if (t.LocalScale() != scale) t.SetLocalScale(scale);
  const Vector2 centre = ScreenSize() * 0.5f;
  const Vector3 p = t.Position();
  // Only x and y are centred; z keeps its value.
  if (p.x != centre.x || p.y != centre.y) t.SetPosition({centre.x, centre.y, p.z});
}

void Canvas::OnCreated() {
  if (Runtime* rt = GetRuntime()) rt->Service<UiSystem>().Register(*this);
  UpdateLayout();
}

void Canvas::VisitFields(FieldVisitor& v) {
  v.Field("referenceResolution", referenceResolution, Range{1.0f, 100000.0f});
  v.Field("matchWidthOrHeight", matchWidthOrHeight, Range{0.0f, 1.0f});
  v.Field("sortOrder", sortOrder, Range{-32768, 32767});
}

}  // namespace platform::ui
