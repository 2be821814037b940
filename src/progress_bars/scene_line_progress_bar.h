#pragma once
/// The scene line bar: a line bar (line_bar_base.h) addressed by its class T.
///
///     class LevelProgressBar : public ProgressBars::SceneLineProgressBar<LevelProgressBar> { ... };
///     SceneLineProgressBar<LevelProgressBar>::UpdateProgress().Invoke(UpdateData<LevelProgressBar>(0.4f));
///
/// Each T has three public static lists of its own, apart from those of the stage bar of the
/// same T (scene_stage_progress_bar.h); how bars stand on them is in scene_bar.h. An
/// initialization sets the range and value (see `LineBarBase::InitializeValues`); the finish
/// check does not run. A new value is shown as `smoothType` says.

#include "progress_bars/line_bar_base.h"
#include "progress_bars/scene_bar.h"

#include <string>

namespace ProgressBars {

template <class T>
class SceneLineProgressBar : public SceneBar<LineBarBase, T> {
 protected:
  SceneLineProgressBar() = default;
  SceneLineProgressBar(const SceneLineProgressBar&) = default;

  std::string FinishLine(bool countingDown) const override {
    return "Finish was triggered in " + this->BarTypeName() + " with CurrentProgress() == " +
           (countingDown ? "0" : "1");
  }
};

}  // namespace ProgressBars
