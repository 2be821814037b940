#pragma once
/// A stand-in for the human player in headless runs: it steers the on-screen joystick
/// with pointer events, the way a finger would, towards uncut hair nearby. The rest of
/// the game cannot tell it from a person: the joystick, the input source and the
/// movement all run as they do in the window.
///
/// It is deliberately not perfect (it looks at a few random units, not all of them, and
/// keeps a target for a while), so the human sometimes wins and sometimes loses.

#include "gameplay/hair/hair_unit.h"
#include "platform/scene/component.h"
#include "platform/ui/joystick.h"

#include <vector>

namespace GameCore {

class Autopilot : public platform::Component {
 public:
  /// How many random uncut units it compares when it picks a new target (its skill).
  int32_t sampleSize = 6;
  /// Seconds between target choices.
  float rethinkSeconds = 0.4f;

  platform::Ref<platform::ui::Joystick> joystick;
  /// The object whose rotation turns the joystick input into a world direction (the
  /// player's input pivot) and whose position is the player's.
  platform::Ref<platform::SceneObject> body;

  void OnStart() override;
  void OnUpdate() override;
  void OnDisabled() override { Release(); }
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void ChooseTarget();
  void Release();
  std::vector<platform::Ref<Hairs::HairData>> units_;
  platform::Ref<Hairs::HairData> target_;
  float sinceChoice_ = 1e9f;
  bool pressed_ = false;
  platform::Vector2 pressAt_{0.0f};
};

}  // namespace GameCore
