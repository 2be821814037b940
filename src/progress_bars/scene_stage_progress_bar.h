#pragma once
/// The scene stage bar: a stage bar (stage_bar_base.h) addressed by its class T.
///
///     class ExampleStageBar : public ProgressBars::SceneStageProgressBar<ExampleStageBar> { ... };
///     SceneStageProgressBar<ExampleStageBar>::UpdateProgress().Invoke(UpdateData<ExampleStageBar>(3));
///
/// Each T has three public static lists of its own, apart from those of the line bar of the
/// same T (scene_line_progress_bar.h). While a bar is enabled its `Initialize` stands on
/// `InitializeProgress` and its `UpdateCurrentProgress` on `UpdateProgress`; raising a list
/// calls the enabled bars of that T in the order they were enabled. A bar that finishes
/// raises `OnProgressFinished` with its `FinishProgress`. Raising a list no bar stands on
/// does nothing (the data is lost). A concrete bar that overrides `OnEnabled` or
/// `OnDisabled` calls these versions too.
///
/// The lists are per thread, like the runtimes whose bars stand on them; handlers bound to
/// an object that is gone are skipped.

#include "platform/events/event.h"
#include "progress_bars/stage_bar_base.h"

#include <string>
#include <typeinfo>

namespace ProgressBars {

template <class T>
class SceneStageProgressBar : public StageBarBase, public SceneProgressBar<T> {
 public:
  /// The static lists of this T (one set per thread).
  static platform::Event<InitialData<T>>& InitializeProgress() { return Lists().initializeProgress; }
  static platform::Event<UpdateData<T>>& UpdateProgress() { return Lists().updateProgress; }
  static platform::Event<OnFinishProgress<T>>& OnProgressFinished() { return Lists().onProgressFinished; }

  OnFinishProgress<T> FinishProgress() const override { return finishProgress_; }

  /// Range and value, then new points; the value is not drawn and the finish check does not run.
  void Initialize(const InitialData<T>& initializationData) override {
    finishProgress_ = OnFinishProgress<T>{};
    InitializeValues(initializationData.MinValue, initializationData.MaxValue, initializationData.CurrentValue);
  }

  /// A new value: set, checked, drawn.
  void UpdateCurrentProgress(const UpdateData<T>& progressData) override { ApplyNewValue(progressData.CurrentValue); }

  void OnEnabled() override {
    InitializeProgress().Add(InitializeHandler());
    UpdateProgress().Add(UpdateHandler());
  }
  void OnDisabled() override {
    InitializeProgress().Remove(InitializeHandler());
    UpdateProgress().Remove(UpdateHandler());
  }

  /// Full name of T with dots, as the bar's log lines write it.
  static const std::string& BarTypeName() {
    static const std::string name = platform::DottedTypeName(typeid(T));
    return name;
  }

 protected:
  SceneStageProgressBar() = default;
  SceneStageProgressBar(const SceneStageProgressBar&) = default;

  std::string ReportOpening() const override {
    return "Initialized " + BarTypeName() + " with Values (click for full details)";
  }
  std::string FinishLine(bool countingDown) const override {
    return "Finish was triggered in " + BarTypeName() + " with CurrentProgress() " + (countingDown ? "<= 0" : ">= 1");
  }
  void RaiseFinish() override { OnProgressFinished().Invoke(finishProgress_); }

 private:
  struct StaticLists {
    platform::Event<InitialData<T>> initializeProgress;
    platform::Event<UpdateData<T>> updateProgress;
    platform::Event<OnFinishProgress<T>> onProgressFinished;
  };
  // A function-local object: g++ 12 cannot give two thread_local static data members of
  // class templates with dynamic initialisation to one translation unit.
  static StaticLists& Lists() {
    thread_local StaticLists lists;
    return lists;
  }

  platform::Delegate<InitialData<T>> InitializeHandler() {
    return platform::Delegate<InitialData<T>>::template Bind<&SceneStageProgressBar::Initialize>(this);
  }
  platform::Delegate<UpdateData<T>> UpdateHandler() {
    return platform::Delegate<UpdateData<T>>::template Bind<&SceneStageProgressBar::UpdateCurrentProgress>(this);
  }

  OnFinishProgress<T> finishProgress_{};
};

}  // namespace ProgressBars
