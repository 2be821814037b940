/*
 * Gives the example scenes their button navigation and two kinds of turning object. NextExample
 * does its checks once at start and hooks the click only if they pass, while the turners set a
 * rotation every frame. SimpleRot derives its angle from the game clock and keeps no state;
 * Rotate_self accumulates its angle in `num`. SomeClass and SomeData only list their fields.
 */
#include "progress_bars/examples/small_components.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/button.h"

#include <cmath>
#include <utility>

namespace ProgressBars::Examples {

// Each component class has its line here; SomeData is a plain struct held by SomeClass and has
// none.
SHEARBALL_COMPONENT(ProgressBars::Examples::NextExample)
SHEARBALL_COMPONENT(ProgressBars::Examples::SimpleRot)
SHEARBALL_COMPONENT(ProgressBars::Examples::Rotate_self)
SHEARBALL_COMPONENT(ProgressBars::Examples::SomeClass)

// ---------------------------------------------------------------------------
// [SECTION] NextExample
// ---------------------------------------------------------------------------

void NextExample::VisitFields(platform::FieldVisitor& v) { v.Field("sceneIndex", sceneIndex); }

void NextExample::OnStart() {
  const std::string where = Type().name + " on '" + GetSceneObject().GetName().Str() + "'";
  auto* button = GetComponent<platform::ui::Button>();
  if (!button) {
    platform::log::Error("{}: there is no Button on its object to listen to", where);
    return;
  }
  // Checked before the handler is added, so a bad index leaves the button without one and Load is
  // never reached from it.
  if (!GetRuntime()->Catalog().At(sceneIndex)) {
    platform::log::Error("{}: sceneIndex {} is not a build index (the build list has {} scenes); the button does "
                         "nothing",
                         where, sceneIndex, GetRuntime()->Catalog().Count());
    return;
  }
  button->onClick.Add(platform::Delegate<>::Bind<&NextExample::Load>(this));
}

void NextExample::Load() { GetRuntime()->LoadScene(sceneIndex); }

// ---------------------------------------------------------------------------
// [SECTION] Turners
// ---------------------------------------------------------------------------

void SimpleRot::OnUpdate() {
  // The angle is computed afresh from the clock, so frame rate causes no drift. At t = π/2, about
  // 1.57 s, it reaches its peak of 25 degrees.
  const auto t = static_cast<float>(GetRuntime()->Time().time);
  GetTransform().SetRotation(glm::angleAxis(glm::radians(25.0f * std::sin(t)), platform::vec::Up));
}

void Rotate_self::VisitFields(platform::FieldVisitor& v) {
  v.Field("speed", speed);
  v.Field("x", x);
  v.Field("z", z);
  v.Field("num", num);
}

// A NaN in `num` or `speed` would otherwise stay in the running sum for good, since NaN > 360 is
// false and the reset in OnUpdate would not catch it.
void Rotate_self::OnCreated() {
  // The pairs hold pointers to the fields, so the reset below changes the component itself.
  for (auto [name, value] : {std::pair<const char*, float*>{"speed", &speed}, {"x", &x}, {"z", &z}, {"num", &num}}) {
    if (std::isfinite(*value)) continue;
    platform::log::Error("{} on '{}': the field '{}' is {}, not a number of degrees; 0 is used", Type().name,
                         GetSceneObject().GetName().Str(), name, *value);
    *value = 0.0f;
  }
}

void Rotate_self::OnUpdate() {
  // Scaling by the frame time keeps the speed independent of frame rate: at 45 degrees a second, a
  // frame of 0.02 s adds 0.9 degrees.
  num += GetRuntime()->Time().deltaTime * speed;
  // The overshoot is dropped, not carried over: 360.5 becomes 0, not 0.5.
  if (num > 360.0f) num = 0.0f;
  GetTransform().SetRotation(platform::Euler({x, num, z}));
}

// ---------------------------------------------------------------------------
// [SECTION] SomeClass
// ---------------------------------------------------------------------------

void SomeData::VisitFields(platform::FieldVisitor& v) {
  v.Field("someInt", someInt);
  v.Field("someObject", someObject);
  v.Field("someType", someType);
}

void SomeClass::VisitFields(platform::FieldVisitor& v) {
  platform::VisitList(v, "someDataList", someDataList);
  platform::VisitList(v, "someObjects", someObjects);
}

}  // namespace ProgressBars::Examples
