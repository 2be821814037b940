#pragma once
/// The keyboard driver of the stage bar example, and the hint swap of every example.
///
/// `StageController` drives an `ExampleStageBar` through its static lists. It starts at
/// stage 0 of 10. Each press of D moves one stage on, each press of A one stage back, and
/// the bar is told at once; only then is the stage clamped to 0..the number of stages, so
/// the bar can see −1 or one stage past the end once. When the bar finishes it logs
/// "<color=green> Win! </color>", waits half a second of game time, logs
/// "Random reinitialization stagebar" and starts again at stage 0 with a random number of
/// stages from 2 to 9. Its finish handler stands on the bar's list while it is enabled.
///
/// `TextControl` shows the play-mode text instead of the editor hint once the scene runs.

#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "progress_bars/examples/example_bars.h"

namespace ProgressBars::Examples {

class StageController : public platform::Component {
 public:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnStart() override;
  void OnUpdate() override;

  int32_t CurrentStage() const { return currentStage; }
  int32_t StageToWin() const { return stageToWin; }

 private:
  void InitializeBar();
  void UpdateBar();
  void OnBarFinished(OnFinishProgress<ExampleStageBar>);
  platform::Routine Win();

  int32_t currentStage = 0;
  int32_t stageToWin = 10;
  // The last data sent.
  InitialData<ExampleStageBar> initData;
  UpdateData<ExampleStageBar> updateData;
};

class TextControl : public platform::Component {
 public:
  /// Editor-set: hidden once the scene runs.
  platform::Ref<platform::SceneObject> editorText;
  /// Editor-set: shown once the scene runs.
  platform::Ref<platform::SceneObject> playModeText;

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace ProgressBars::Examples
