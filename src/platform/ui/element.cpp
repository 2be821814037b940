/*
 * Recognises UI components by comparing registered types, and folds the CanvasGroups on an object
 * and its ancestors into one alpha and one interaction switch. The lookups pass over destroyed
 * components, and the group walk passes over disabled ones too. Control::IsInteractable rests on
 * that same upward walk.
 */
#include "platform/ui/element.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace platform::ui {

UiComponent* AsUi(Component& c) {
  // A concrete UI component type must be listed here: for a type left out this returns null, so
  // FindUi and the group walk pass over it.
  static const ComponentType* const kTypes[] = {
      &ComponentTypeOf<RectTransform>(), &ComponentTypeOf<Canvas>(), &ComponentTypeOf<CanvasGroup>(),
      &ComponentTypeOf<Image>(),         &ComponentTypeOf<Text>(),   &ComponentTypeOf<Button>(),
      &ComponentTypeOf<Slider>(),        &ComponentTypeOf<Joystick>(), &ComponentTypeOf<ScrollRect>()};
  const ComponentType* type = &c.Type();
  for (const ComponentType* t : kTypes)
    if (t == type) return static_cast<UiComponent*>(&c);
  return nullptr;
}

UiComponent* FindUi(const SceneObject& object, UiKind kind) {
  for (size_t i = 0; i < object.ComponentCount(); ++i) {
    Component& c = object.ComponentAt(i);
    if (c.IsDestroyed()) continue;
    if (UiComponent* u = AsUi(c); u && u->Kind() == kind) return u;
  }
  return nullptr;
}

namespace {
// Calls `f` with every enabled CanvasGroup on `object` and its ancestors; stops when f returns false.
template <class F>
void ForEachGroupUp(const SceneObject& object, F&& f) {
  for (const SceneObject* o = &object; o;) {
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
      Component& c = o->ComponentAt(i);
      if (c.IsDestroyed() || !c.IsEnabled()) continue;
      if (UiComponent* u = AsUi(c); u && u->Kind() == UiKind::CanvasGroup)
        if (!f(*static_cast<CanvasGroup*>(u))) return;
    }
    // The climb follows Transform parents up to the top of the tree and does not stop at a canvas.
    const Transform* parent = o->GetTransform().Parent();
    o = parent ? &parent->Owner() : nullptr;
  }
}
}  // namespace

float GroupAlpha(const SceneObject& object) {
  float alpha = 1.0f;
  ForEachGroupUp(object, [&](const CanvasGroup& g) {
    // Clamped per group, so a stored alpha of 3 counts as 1 and cannot undo another group's fade.
    // Two groups at 0.5 give 0.25; no group gives 1.
    alpha *= Clamp01(g.alpha);
    return true;
  });
  return alpha;
}

bool GroupsInteractable(const SceneObject& object) {
  bool interactable = true;
  ForEachGroupUp(object, [&](const CanvasGroup& g) {
    // Plain assignment is enough: the walk ends at the first group that refuses, so an earlier
    // false is not overwritten.
    interactable = g.interactable;
    return interactable;
  });
  return interactable;
}

void Graphic::VisitFields(FieldVisitor& v) {
  v.Field("color", color);
  v.Field("raycastTarget", raycastTarget);
}

bool Control::IsInteractable() const {
  // The walk up the tree comes last, so it is skipped when either cheaper test already fails.
  return interactable && IsActiveAndEnabled() && GroupsInteractable(GetSceneObject());
}

}  // namespace platform::ui
