/*
 * Copies the on-screen joystick's direction into the entity's InputData on each entity update,
 * where it is kept only while a match runs. A joystick must be assigned before the first update.
 */
#include "core/entity_system/entity.h"
#include "gameplay/player/input.h"
#include "platform/ui/joystick.h"

namespace GameCore::Player {

SHEARBALL_COMPONENT(GameCore::Player::InputJoystick)

void InputJoystick::SetJoystick(platform::ui::Joystick* joystick) { _joystick = joystick; }

platform::ui::Joystick* InputJoystick::Joystick() const { return _joystick.Get(); }

void InputJoystick::SetInputData() {
  const platform::Vector2 d = _joystick->Direction();
  // Stick up becomes forward: (0.6, 0.8) is stored as (0.6, 0, 0.8).
  GetEntity()->GetComponent<InputData>().SetInput({d.x, 0.0f, d.y});
}

void InputJoystick::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_joystick", _joystick);
}

}  // namespace GameCore::Player
