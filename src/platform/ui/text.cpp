/*
 * Passes a label's fields to a visitor, the Graphic base's first, with ranges for the font size
 * and both alignments.
 */
#include "platform/ui/text.h"

SHEARBALL_COMPONENT(platform::ui::Text)

namespace platform::ui {

void Text::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("text", text);
  v.Field("fontSize", fontSize, Range{1.0f, 1000.0f});
  v.Field("horizontalAlign", horizontalAlign, Range{HorizontalAlign::Left, HorizontalAlign::Right});
  v.Field("verticalAlign", verticalAlign, Range{VerticalAlign::Top, VerticalAlign::Bottom});
  v.Field("bold", bold);
}

}  // namespace platform::ui
