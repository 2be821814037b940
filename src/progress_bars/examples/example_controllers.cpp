/*
 * Turns held keys into values for the example bars and logs when a bar finishes. One controller
 * reaches its two bars through lists that belong to the bar types, the other through a reference
 * to a single bar. Both follow the same path: subscribe when enabled, send the range and start
 * value in `OnStart`, then send new values from `OnUpdate`.
 */
#include "progress_bars/examples/example_controllers.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <algorithm>

namespace ProgressBars::Examples {

SHEARBALL_COMPONENT(ProgressBars::Examples::ExampleController)
SHEARBALL_COMPONENT(ProgressBars::Examples::ExampleGOController)

using platform::Delegate;
using platform::Key;
using First = SceneLineProgressBar<FirstExampleProgressBar>;
using Second = SceneLineProgressBar<SecondExampleProgressBar>;

namespace {
constexpr float kUnitsPerSecond = 50.0f;
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Two scene line bars
// ---------------------------------------------------------------------------

void ExampleController::Finish(std::string_view message) { platform::log::Info(message); }

// The unnamed argument is not read; its type is what ties the handler to the green bar's list.
void ExampleController::FinishGreen(OnFinishProgress<FirstExampleProgressBar>) {
  Finish("<color=green> Finish on green progressBar! </color>");
}

void ExampleController::FinishRed(OnFinishProgress<SecondExampleProgressBar>) {
  Finish("<color=red> Finish on red progressBar! </color>");
}

void ExampleController::OnEnabled() {
  First::OnProgressFinished().Add(
      Delegate<OnFinishProgress<FirstExampleProgressBar>>::Bind<&ExampleController::FinishGreen>(this));
  Second::OnProgressFinished().Add(
      Delegate<OnFinishProgress<SecondExampleProgressBar>>::Bind<&ExampleController::FinishRed>(this));
}

void ExampleController::OnDisabled() {
  // Each delegate is built from the same method and object as in `OnEnabled`, so that it names the
  // entry added there.
  First::OnProgressFinished().Remove(
      Delegate<OnFinishProgress<FirstExampleProgressBar>>::Bind<&ExampleController::FinishGreen>(this));
  Second::OnProgressFinished().Remove(
      Delegate<OnFinishProgress<SecondExampleProgressBar>>::Bind<&ExampleController::FinishRed>(this));
}

void ExampleController::OnStart() {
  // The start values decide the directions: a bar stored at full progress, here 100 of 0..100,
  // counts down, and one stored at 0 counts up.
  firstInitialData = InitialData<FirstExampleProgressBar>(0.0f, 100.0f, progress1);
  secondInitialData = InitialData<SecondExampleProgressBar>(0.0f, 100.0f, progress2);
  First::InitializeProgress().Invoke(firstInitialData);
  Second::InitializeProgress().Invoke(secondInitialData);
}

void ExampleController::OnUpdate() {
  platform::Runtime& runtime = *GetRuntime();
  const platform::InputState& input = runtime.Input();
  const float step = kUnitsPerSecond * runtime.Time().deltaTime;
  // The jumps come before the steps, so with Q and D held and a frame time of 0.02 s both values
  // end at 0 + 1 = 1. With Q and E together, E wins.
  if (input.KeyHeld(Key::Q)) progress1 = progress2 = 0.0f;
  if (input.KeyHeld(Key::E)) progress1 = progress2 = 100.0f;
  if (input.KeyHeld(Key::D)) {
    progress1 += step;
    progress2 += step;
  }
  if (input.KeyHeld(Key::A)) {
    progress1 -= step;
    progress2 -= step;
  }
  firstUpdateData = UpdateData<FirstExampleProgressBar>(progress1);
  secondUpdateData = UpdateData<SecondExampleProgressBar>(progress2);
  First::UpdateProgress().Invoke(firstUpdateData);
  Second::UpdateProgress().Invoke(secondUpdateData);
  // Clamping keeps a held key from building up an excess that the opposite key would first have to
  // undo: 99.5 plus a step of 1 is sent as 100.5, then kept as 100.
  progress1 = std::clamp(progress1, 0.0f, 100.0f);
  progress2 = std::clamp(progress2, 0.0f, 100.0f);
}

// ---------------------------------------------------------------------------
// [SECTION] A world-object bar as a health bar
// ---------------------------------------------------------------------------

void ExampleGOController::VisitFields(platform::FieldVisitor& v) { v.Field("exampleBar", exampleBar); }

void ExampleGOController::OnEnabled() {
  if (ExampleGOProgressBar* bar = exampleBar.Get()) {
    bar->OnProgressFinished().Add(Delegate<>::Bind<&ExampleGOController::Death>(this));
  } else {
    platform::log::Error("{} on '{}': the field 'exampleBar' names no bar; the keys move nothing", Type().name,
                         GetSceneObject().GetName().Str());
  }
}

void ExampleGOController::OnDisabled() {
  // The bar can be gone before this controller is disabled, so the reference is resolved again
  // here.
  if (ExampleGOProgressBar* bar = exampleBar.Get())
    bar->OnProgressFinished().Remove(Delegate<>::Bind<&ExampleGOController::Death>(this));
}

void ExampleGOController::OnStart() {
  currHP = 100.0f;
  if (ExampleGOProgressBar* bar = exampleBar.Get()) bar->Initialize(0.0f, 100.0f, 100.0f);
}

void ExampleGOController::OnUpdate() {
  ExampleGOProgressBar* bar = exampleBar.Get();
  if (!bar) return;
  platform::Runtime& runtime = *GetRuntime();
  const platform::InputState& input = runtime.Input();
  const float step = kUnitsPerSecond * runtime.Time().deltaTime;
  // The bar is updated only while a key is held, not every frame. With Z and C both held it gets
  // two updates in one frame, first the lowered value and then the restored one.
  if (input.KeyHeld(Key::Z)) {
    currHP -= step;
    bar->UpdateCurrentProgress(currHP);
  }
  if (input.KeyHeld(Key::C)) {
    currHP += step;
    bar->UpdateCurrentProgress(currHP);
  }
  currHP = std::clamp(currHP, 0.0f, 100.0f);
}

void ExampleGOController::Death() { platform::log::Info("<color=yellow> Finish in GO progress bar! </color>"); }

}  // namespace ProgressBars::Examples
