#pragma once
/// The scene stage bar: a stage bar (stage_bar_base.h) addressed by its class T.
///
///     class ExampleStageBar : public ProgressBars::SceneStageProgressBar<ExampleStageBar> { ... };
///     SceneStageProgressBar<ExampleStageBar>::UpdateProgress().Invoke(UpdateData<ExampleStageBar>(3));
///
/// Each T has three public static lists of its own, apart from those of the line bar of the
/// same T (scene_line_progress_bar.h); how bars stand on them is in scene_bar.h. An
/// initialization sets the range and value, then makes new points; the value is not drawn
/// and the finish check does not run. A new value is set, checked and drawn.

#include "progress_bars/scene_bar.h"
#include "progress_bars/stage_bar_base.h"

#include <string>

namespace ProgressBars {

template <class T>
class SceneStageProgressBar : public SceneBar<StageBarBase, T> {
 protected:
  SceneStageProgressBar() = default;
  SceneStageProgressBar(const SceneStageProgressBar&) = default;

  std::string FinishLine(bool countingDown) const override {
    return "Finish was triggered in " + this->BarTypeName() + " with CurrentProgress() " +
           (countingDown ? "<= 0" : ">= 1");
  }
};

}  // namespace ProgressBars
