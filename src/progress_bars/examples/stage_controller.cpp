/*
 * Runs the stage example as a loop between keyboard and bar. OnStart sends the first range,
 * OnUpdate turns key presses into updates, and the bar's finish notice starts the Win routine,
 * which sends a new range and so begins the next round. The controller holds no reference to a
 * bar; everything passes through the static lists of the bar type.
 */
#include "progress_bars/examples/stage_controller.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <algorithm>

namespace ProgressBars::Examples {

SHEARBALL_COMPONENT(ProgressBars::Examples::StageController)
SHEARBALL_COMPONENT(ProgressBars::Examples::TextControl)

using Stages = SceneStageProgressBar<ExampleStageBar>;
using FinishHandler = platform::Delegate<OnFinishProgress<ExampleStageBar>>;

// ---------------------------------------------------------------------------
// [SECTION] Stage controller
// ---------------------------------------------------------------------------

void StageController::OnEnabled() {
  Stages::OnProgressFinished().Add(FinishHandler::Bind<&StageController::OnBarFinished>(this));
}

void StageController::OnDisabled() {
  // Built from the same method and object as in OnEnabled, so the handler needs no member to
  // remember it.
  Stages::OnProgressFinished().Remove(FinishHandler::Bind<&StageController::OnBarFinished>(this));
}

void StageController::OnStart() { InitializeBar(); }

void StageController::InitializeBar() {
  // The arguments are the lowest stage, the highest and the present one, so both counters must be
  // set before this runs.
  initData = InitialData<ExampleStageBar>(0.0f, static_cast<float>(stageToWin), static_cast<float>(currentStage));
  Stages::InitializeProgress().Invoke(initData);
}

void StageController::UpdateBar() {
  updateData = UpdateData<ExampleStageBar>(static_cast<float>(currentStage));
  Stages::UpdateProgress().Invoke(updateData);
}

void StageController::OnUpdate() {
  const platform::InputState& input = GetRuntime()->Input();
  // The keys are tested separately: with both pressed in one frame at stage 3, the bar is sent 4
  // and then 3.
  if (input.KeyPressedThisFrame(platform::Key::D)) {
    ++currentStage;
    UpdateBar();
  }
  if (input.KeyPressedThisFrame(platform::Key::A)) {
    --currentStage;
    UpdateBar();
  }
  currentStage = std::clamp(currentStage, 0, stageToWin);
}

// The handler cannot wait itself, so the pause and the restart are left to a routine.
void StageController::OnBarFinished(OnFinishProgress<ExampleStageBar>) { StartRoutine(Win()); }

platform::Routine StageController::Win() {
  platform::log::Info("<color=green> Win! </color>");
  co_await platform::WaitForSeconds{0.5f};
  platform::log::Info("Random reinitialization stagebar");
  // Reset after the wait, since OnUpdate still handles keys during it and may have moved the
  // stage.
  currentStage = 0;
  // The upper bound is exclusive, so 9 is the highest result.
  stageToWin = GetRuntime()->GetRandom().Range(2, 10);
  InitializeBar();
}

// ---------------------------------------------------------------------------
// [SECTION] Editor hint and play-mode text
// ---------------------------------------------------------------------------

void TextControl::VisitFields(platform::FieldVisitor& v) {
  v.Field("editorText", editorText);
  v.Field("playModeText", playModeText);
}

void TextControl::OnStart() {
  // A missing hint is passed over silently, while a missing play-mode text is logged, because the
  // player would then see no controls.
  if (platform::SceneObject* hint = editorText.Get()) hint->SetActive(false);
  if (platform::SceneObject* text = playModeText.Get()) {
    text->SetActive(true);
  } else {
    platform::log::Error("{} on '{}': the field 'playModeText' names no object; no controls are shown", Type().name,
                         GetSceneObject().GetName().Str());
  }
}

}  // namespace ProgressBars::Examples
