#pragma once
/// The on-screen joystick a player steers with.
///
/// Its own rectangle is the touch region (for example the lower part of the screen). A
/// press that lands on the region places the joystick there (it floats); dragging moves
/// the knob away from that centre. The direction is the knob offset divided by the
/// radius: length at most 1, zero while untouched or while the offset is inside the dead
/// zone. On release it hides and reads zero again. The joystick paints itself while held:
/// a ring of `radius` around the centre and a knob at the clamped offset (draw list parts).
/// Offsets and directions are in the region's frame (canvas units; x right, y up).

#include "platform/ui/element.h"

#include <string>

namespace platform::ui {

class Joystick final : public Control {
 public:
  Joystick() : Control(UiKind::Joystick) {}

  /// Knob travel that gives full deflection, canvas units.
  float radius = 150.0f;
  /// Fraction of the radius inside which the direction reads zero.
  float deadZone = 0.1f;
  /// Painted size of the knob, canvas units.
  float knobRadius = 60.0f;
  std::string ringSprite = "ring";
  std::string knobSprite = "circle";
  Color ringColor{1.0f, 1.0f, 1.0f, 0.5f};
  Color knobColor{1.0f, 1.0f, 1.0f, 0.85f};

  /// The steering direction: length ≤ 1; zero when untouched or inside the dead zone.
  Vector2 Direction() const;
  /// A press that began on the region is held.
  bool IsHeld() const { return state_->held; }
  /// Where the press landed, in the region's frame (canvas units from its pivot).
  Vector2 Center() const { return state_->center; }
  /// Knob offset from the centre, canvas units, clamped to `radius`.
  Vector2 KnobOffset() const;
  /// The ring's and the knob's centres on the screen, pixels (meaningful while held).
  Vector2 CenterOnScreen() const;
  Vector2 KnobCenterOnScreen() const;

  void VisitFields(FieldVisitor& v) override;
  void OnDisabled() override { *state_ = {}; }

 protected:
  void PointerDown(Vector2 screen) override;
  void PointerDrag(Vector2 screen, bool over) override;
  void PointerUp(Vector2 screen, bool over) override;
  void PointerCancel() override { *state_ = {}; }

 private:
  struct State {
    bool held = false;
    Vector2 center{0.0f};
    Vector2 offset{0.0f};  // unclamped
  };
  Vector2 ToRegion(Vector2 screen) const;
  Vector2 FromRegion(Vector2 local) const;
  Transient<State> state_;
};

}  // namespace platform::ui
