/*
 * Forwards the two public calls of a world-object bar to the steps shared by line bars, and
 * supplies what is its own: log texts naming its scene object and the raising of its finish list.
 */
#include "progress_bars/go_line_progress_bar.h"

namespace ProgressBars {

SHEARBALL_COMPONENT(ProgressBars::GOLineProgressBar)

void GOLineProgressBar::Initialize(float minValue, float maxValue, float currentValue) {
  InitializeValues(minValue, maxValue, currentValue);
}

void GOLineProgressBar::UpdateCurrentProgress(float currentValue) { ApplyNewValue(currentValue); }

std::string GOLineProgressBar::ReportOpening() const {
  return "Initialized the progress bar on scene object '" + GetSceneObject().GetName().Str() +
         "' with Values (click for full details)";
}

std::string GOLineProgressBar::FinishLine(bool countingDown) const {
  // The end value is picked by direction, not measured: a count-up reaching progress 1.2 still
  // logs 1.
  return "Finish was triggered on scene object '" + GetSceneObject().GetName().Str() + "' with CurrentProgress() == " +
         (countingDown ? "0" : "1");
}

void GOLineProgressBar::RaiseFinish() { onProgressFinished_.Invoke(); }

}  // namespace ProgressBars
