/*
 * Presents the group's three switches to a field visitor, giving alpha a range of 0 to 1.
 */
#include "platform/ui/canvas_group.h"

SHEARBALL_COMPONENT(platform::ui::CanvasGroup)

namespace platform::ui {

void CanvasGroup::VisitFields(FieldVisitor& v) {
  v.Field("alpha", alpha, Range{0.0f, 1.0f});
  v.Field("interactable", interactable);
  v.Field("blocksRaycasts", blocksRaycasts);
}

}  // namespace platform::ui
