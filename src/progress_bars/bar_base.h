#pragma once
/// What every bar component holds, whatever it draws: the range and the value, whether it
/// counts down, the finish check, the initialization report and the two presentation
/// settings. The line bars (line_bar_base.h) and the stage bars (stage_bar_base.h) add
/// their drawing and their own initialization order on top; a concrete bar names its
/// report, its finish line and the list its finish raises. Main thread only.

#include "platform/scene/scene_object.h"
#include "progress_bars/progress_bar.h"

#include <string>

namespace ProgressBars {

class BarBase : public platform::Component, public virtual IProgressBar {
 public:
  // Editor-set.
  ProgressBars::VisualBehaviour visualBehaviour = VisualBehaviour::SameAsActual;
  ProgressBars::FillDirection fillDirection = FillDirection::Original;

  bool Finished() const override { return finished_; }
  float MinValue() const override { return minValue_; }
  float MaxValue() const override { return maxValue_; }
  float CurrentValue() const override { return currentValue_; }
  ProgressBars::VisualBehaviour VisualBehaviour() const override { return visualBehaviour; }
  ProgressBars::FillDirection FillDirection() const override { return fillDirection; }
  bool Decrease() const override { return decrease_; }
  float CurrentProgress() const override;
  /// Once per initialization: logs the finish line and raises the bar's finish list when
  /// the progress reached its end (≤ 0 counting down, ≥ 1 otherwise).
  void CheckProgress() override;

 protected:
  BarBase() = default;
  /// A copy keeps the settings and the values.
  BarBase(const BarBase& other) = default;

  /// The first steps of every initialization: unfinished, values stored, `Decrease` set at
  /// full progress (and never cleared).
  void StoreValues(float minValue, float maxValue, float currentValue);
  /// Logs the initialization report: `ReportOpening()`, then the values and settings.
  void LogInitializationReport() const;
  void SetCurrentValue(float currentValue) { currentValue_ = currentValue; }

  /// First piece of the initialization report.
  virtual std::string ReportOpening() const = 0;
  /// The finish line of this bar.
  virtual std::string FinishLine(bool countingDown) const = 0;
  /// Raises the bar's finish list (after `Finished` became true).
  virtual void RaiseFinish() = 0;
  /// Type and object for configuration error lines: "<Type> on '<object>'".
  std::string Describe() const;

 private:
  float minValue_ = 0.0f;
  float maxValue_ = 0.0f;
  float currentValue_ = 0.0f;
  bool finished_ = false;
  bool decrease_ = false;
};

}  // namespace ProgressBars
