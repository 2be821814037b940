#include "platform/ui/text.h"

SHEARBALL_COMPONENT(platform::ui::Text)

namespace platform::ui {

void Text::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("text", text);
  v.Field("fontSize", fontSize);
  v.Field("horizontalAlign", horizontalAlign);
  v.Field("verticalAlign", verticalAlign);
  v.Field("bold", bold);
}

}  // namespace platform::ui
