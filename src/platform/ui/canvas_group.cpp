#include "platform/ui/canvas_group.h"

SHEARBALL_COMPONENT(platform::ui::CanvasGroup)

namespace platform::ui {

void CanvasGroup::VisitFields(FieldVisitor& v) {
  v.Field("alpha", alpha);
  v.Field("interactable", interactable);
  v.Field("blocksRaycasts", blocksRaycasts);
}

}  // namespace platform::ui
