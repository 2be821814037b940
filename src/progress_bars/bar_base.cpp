#include "progress_bars/bar_base.h"

#include "platform/log/log.h"
#include "progress_bars/progress_rules.h"

namespace ProgressBars {

float BarBase::CurrentProgress() const { return Progress(minValue_, maxValue_, currentValue_); }

void BarBase::CheckProgress() {
  if (finished_) return;
  const FinishReached reached = TestFinish(minValue_, maxValue_, currentValue_, decrease_);
  if (reached == FinishReached::None) return;
  platform::log::Info(FinishLine(reached == FinishReached::CountedDown));
  // Finished before the listeners run: a listener that updates the bar again cannot report
  // a second finish, and one that initializes it again leaves it unfinished.
  finished_ = true;
  RaiseFinish();
}

void BarBase::StoreValues(float minValue, float maxValue, float currentValue) {
  finished_ = false;
  minValue_ = minValue;
  maxValue_ = maxValue;
  currentValue_ = currentValue;
  if (CurrentProgress() >= 1.0f) decrease_ = true;  // never cleared
}

void BarBase::LogInitializationReport() const {
  platform::log::Info(InitializationReport(ReportOpening(), minValue_, maxValue_, currentValue_, decrease_,
                                           visualBehaviour, fillDirection));
}

std::string BarBase::Describe() const {
  return Type().name + " on '" + GetSceneObject().GetName().Str() + "'";
}

}  // namespace ProgressBars
