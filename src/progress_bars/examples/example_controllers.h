#pragma once
/// The keyboard drivers of the line bar examples.
///
/// `ExampleController` drives the two scene line bars through their static lists, without
/// a reference to either: a green `FirstExampleProgressBar` that counts up from 0 and a red
/// `SecondExampleProgressBar` that starts full at 100 and so counts down. Every frame: Q
/// held sets both values to 0, E held to 100, D held raises both by 50 a second, A held
/// lowers both by 50 a second; then both bars get the values and only afterwards are the
/// values clamped to 0..100 (so a bar may see one value just outside the range).
/// Each bar's finish is logged: "<color=green> Finish on green progressBar! </color>" and
/// "<color=red> Finish on red progressBar! </color>".
///
/// `ExampleGOController` drives a world-object bar it holds (`exampleBar`) as a health
/// bar: it starts full at 100 (counting down); Z held lowers the health by 50 a second, C
/// held raises it, the bar is updated, then the health is clamped to 0..100. When the bar
/// empties, `Death` logs "<color=yellow> Finish in GO progress bar! </color>".
///
/// Both add their finish handlers when enabled and remove them when disabled, so no
/// handler outlives them or stands on a list twice.

#include "platform/scene/component.h"
#include "progress_bars/examples/example_bars.h"

#include <string_view>

namespace ProgressBars::Examples {

class ExampleController : public platform::Component {
 public:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnStart() override;
  void OnUpdate() override;

  float Progress1() const { return progress1; }
  float Progress2() const { return progress2; }

 private:
  static void Finish(std::string_view message);
  void FinishGreen(OnFinishProgress<FirstExampleProgressBar>);
  void FinishRed(OnFinishProgress<SecondExampleProgressBar>);

  float progress1 = 0.0f;
  float progress2 = 100.0f;
  // The last data sent to each bar.
  InitialData<FirstExampleProgressBar> firstInitialData;
  InitialData<SecondExampleProgressBar> secondInitialData;
  UpdateData<FirstExampleProgressBar> firstUpdateData;
  UpdateData<SecondExampleProgressBar> secondUpdateData;
};

class ExampleGOController : public platform::Component {
 public:
  /// Editor-set: the health bar this controller owns.
  platform::Ref<ExampleGOProgressBar> exampleBar;

  void OnEnabled() override;
  void OnDisabled() override;
  void OnStart() override;
  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

  float CurrentHP() const { return currHP; }

 private:
  void Death();

  float currHP = 0.0f;
};

}  // namespace ProgressBars::Examples
