#pragma once
/// Images: a sprite (by name) tinted by a colour, drawn whole or filled up to an amount.
///
/// The sprite is a name the front end maps to a texture or to one of its built-in vector
/// shapes ("circle", "ring", "rounded", "star", "crown"); an empty name paints a plain rectangle.
/// A filled image paints the part of its rectangle given by the fill method, origin and
/// amount (see `ComputeFill`).

#include "platform/ui/element.h"
#include "platform/ui/rect_transform.h"

#include <array>
#include <string>

namespace platform::ui {

enum class ImageType : int32_t { Simple = 0, Filled = 1 };
enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

/// Names files may use for the values.
inline std::span<const EnumName> EnumNamesOf(ImageType) {
  static constexpr EnumName kNames[] = {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}};
  return kNames;
}
inline std::span<const EnumName> EnumNamesOf(FillMethod) {
  using E = FillMethod;
  static constexpr EnumName kNames[] = {{"Horizontal", E::Horizontal}, {"Vertical", E::Vertical},
                                        {"Radial90", E::Radial90},     {"Radial180", E::Radial180},
                                        {"Radial360", E::Radial360}};
  return kNames;
}

/// Fill origins per method (the value of `Image::fillOrigin`).
enum class OriginHorizontal : int32_t { Left = 0, Right = 1 };
enum class OriginVertical : int32_t { Bottom = 0, Top = 1 };
/// The corner the quarter turns about.
enum class Origin90 : int32_t { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
/// The edge the half turn stands on.
enum class Origin180 : int32_t { Bottom = 0, Left = 1, Top = 2, Right = 3 };
/// Where the full turn starts.
enum class Origin360 : int32_t { Bottom = 0, Right = 1, Top = 2, Left = 3 };

class Image final : public Graphic {
 public:
  Image() : Graphic(UiKind::Image) {}

  /// Sprite name; empty: a plain rectangle.
  std::string sprite;
  /// Keep the sprite's aspect ratio inside the rectangle (the front end knows the sprite).
  bool preserveAspect = false;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  /// One of the origin enumerations of `fillMethod`; values out of range count as 0.
  int32_t fillOrigin = 0;
  /// Radial fills only: which way the filled part grows from the origin.
  bool fillClockwise = true;

  /// Fraction painted, 0..1. Setting clamps (NaN counts as 0).
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);

  void VisitFields(FieldVisitor& v) override;

 private:
  float fillAmount_ = 1.0f;
};

/// The painted part of a rectangle as a fan of triangles (points[0], points[i], points[i+1]):
/// for linear fills the filled sub-rectangle, for radial fills the turn's centre followed
/// by the rim of the swept part. Empty (count 0) when nothing is painted.
struct FillShape {
  std::array<Vector2, 8> points{};
  int count = 0;
};

/// The filled part of `rect` (any units):
///   Horizontal / Vertical: a strip of `amount` × width (height) from the origin edge;
///   Radial90: a quarter turn about the origin corner; Radial180: a half turn about the
///   middle of the origin edge; Radial360: a full turn about the centre, starting towards
///   the origin side. `amount` of the turn is swept, clockwise when `clockwise`. A quarter
///   or half turn starts at the end of its span where that way of turning enters it (about
///   the bottom-left corner: from the left edge clockwise, from the bottom edge otherwise).
FillShape ComputeFill(const Rect& rect, FillMethod method, int32_t origin, float amount, bool clockwise);

/// The whole rectangle in the same fan form (four corners).
FillShape WholeRect(const Rect& rect);

}  // namespace platform::ui
