#pragma once
/// Text labels: a string painted in its rectangle with a size, colour and alignment.

#include "platform/ui/element.h"

#include <string>

namespace platform::ui {

enum class HorizontalAlign : int32_t { Left = 0, Center = 1, Right = 2 };
enum class VerticalAlign : int32_t { Top = 0, Middle = 1, Bottom = 2 };

/// Names files may use for the values.
inline std::span<const EnumName> EnumNamesOf(HorizontalAlign) {
  using E = HorizontalAlign;
  static constexpr EnumName kNames[] = {{"Left", E::Left}, {"Center", E::Center}, {"Right", E::Right}};
  return kNames;
}
inline std::span<const EnumName> EnumNamesOf(VerticalAlign) {
  using E = VerticalAlign;
  static constexpr EnumName kNames[] = {{"Top", E::Top}, {"Middle", E::Middle}, {"Bottom", E::Bottom}};
  return kNames;
}

/// Labels let the pointer through by default (`raycastTarget` false), so a label on a
/// button or over a panel never steals a tap; set it to block.
class Text final : public Graphic {
 public:
  Text() : Graphic(UiKind::Text) { raycastTarget = false; }

  std::string text;
  /// Height of a line, canvas units.
  float fontSize = 36.0f;
  HorizontalAlign horizontalAlign = HorizontalAlign::Center;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  bool bold = false;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace platform::ui
