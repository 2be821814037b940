#pragma once
/// The addressing by type that the scene line bar and the scene stage bar share
/// (scene_line_progress_bar.h, scene_stage_progress_bar.h): a bar of family `Base` (a line
/// or a stage bar) reached through the static lists of its class T.
///
/// Each pair of `Base` and T has three public static lists of its own (reached through
/// functions of the same names), so a line bar and a stage bar of the same T never hear
/// each other. While a bar is enabled (its `OnEnabled` ran and its `OnDisabled` did not),
/// its `Initialize` stands on `InitializeProgress` and its `UpdateCurrentProgress` on
/// `UpdateProgress`; raising a list calls the enabled bars of that T in the order they were
/// enabled. A bar that finishes raises `OnProgressFinished` with its `FinishProgress`.
/// Raising a list no bar stands on does nothing (the data is lost). A concrete bar that
/// overrides `OnEnabled` or `OnDisabled` calls these versions too.
///
/// The lists are per thread, like the runtimes whose bars stand on them; handlers bound to
/// an object that is gone are skipped. The family names the finish line (`FinishLine`).

#include "platform/events/event.h"
#include "platform/scene/component.h"
#include "progress_bars/progress_bar.h"

#include <string>
#include <typeinfo>

namespace ProgressBars {

template <class Base, class T>
class SceneBar : public Base, public SceneProgressBar<T> {
 public:
  /// The static lists of this T (one set per thread and family).
  static platform::Event<InitialData<T>>& InitializeProgress() { return Lists().initializeProgress; }
  static platform::Event<UpdateData<T>>& UpdateProgress() { return Lists().updateProgress; }
  static platform::Event<OnFinishProgress<T>>& OnProgressFinished() { return Lists().onProgressFinished; }

  OnFinishProgress<T> FinishProgress() const override { return finishProgress_; }

  /// Range and value, then the family's initialization (`Base::InitializeValues`). The
  /// finish check does not run.
  void Initialize(const InitialData<T>& initializationData) override {
    finishProgress_ = OnFinishProgress<T>{};
    this->InitializeValues(initializationData.MinValue, initializationData.MaxValue, initializationData.CurrentValue);
  }

  /// A new value, shown by the family's rule (`Base::ApplyNewValue`).
  void UpdateCurrentProgress(const UpdateData<T>& progressData) override {
    this->ApplyNewValue(progressData.CurrentValue);
  }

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
  SceneBar() = default;
  SceneBar(const SceneBar&) = default;

  std::string ReportOpening() const override {
    return "Initialized " + BarTypeName() + " with Values (click for full details)";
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
    return platform::Delegate<InitialData<T>>::template Bind<&SceneBar::Initialize>(this);
  }
  platform::Delegate<UpdateData<T>> UpdateHandler() {
    return platform::Delegate<UpdateData<T>>::template Bind<&SceneBar::UpdateCurrentProgress>(this);
  }

  OnFinishProgress<T> finishProgress_{};
};

}  // namespace ProgressBars
