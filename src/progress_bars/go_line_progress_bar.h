#pragma once
/// The world-object line bar: a line bar (line_bar_base.h) that belongs to one object, such
/// as a health bar over a character or the gift bar of a screen. Its owner keeps a
/// `Ref<GOLineProgressBar>` (or a derived bar), calls it directly and hears of the finish
/// through the bar's own list:
///
///     healthBar->OnProgressFinished().Add(Delegate<>::Bind<&Tree::Fall>(this));
///     healthBar->Initialize(0, 100, 100);     // full: the bar counts down
///     healthBar->UpdateCurrentProgress(40);
///
/// Nothing is static: two bars never share values or listeners. The bar does nothing of its
/// own when it is enabled or disabled. A copy (an instantiated template) starts with an
/// empty finish list: the listeners belong to the owner of the original.
/// Main thread only; smoothing steps run in the physics part of the frame.

#include "progress_bars/line_bar_base.h"

namespace ProgressBars {

class GOLineProgressBar : public LineBarBase, public GOProgressBar {
 public:
  GOLineProgressBar() = default;
  GOLineProgressBar(const GOLineProgressBar& other) : IProgressBar(other), LineBarBase(other), GOProgressBar(other) {}

  /// The finish listeners, empty at first. Handlers bound to an object that is gone are skipped.
  FinishCallbacks& OnProgressFinished() override { return onProgressFinished_; }
  const FinishCallbacks& OnProgressFinished() const override { return onProgressFinished_; }
  /// Replaces every listener.
  void OnProgressFinished(FinishCallbacks callbacks) override { onProgressFinished_ = std::move(callbacks); }

  /// Range and value; see `LineBarBase::InitializeValues`. The finish check does not run.
  void Initialize(float minValue, float maxValue, float currentValue) override;
  /// A new value, shown as `smoothType` says.
  void UpdateCurrentProgress(float currentValue) override;

 protected:
  std::string ReportOpening() const override;
  std::string FinishLine(bool countingDown) const override;
  void RaiseFinish() override;

 private:
  FinishCallbacks onProgressFinished_;
};

}  // namespace ProgressBars
