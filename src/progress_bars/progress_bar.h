#pragma once
/// The progress bar contract: the data handed to bars, the operations every bar offers,
/// and the enumerations of their presentation.
///
/// Two families share the contract. Scene bars (`SceneProgressBar<T>`, e.g. the line bar of
/// scene_line_progress_bar.h) are addressed by their class T through static callback lists:
/// code that owns a value raises the list and every enabled bar of that T takes the data.
/// World-object bars (`GOProgressBar`) belong to one object whose owner calls them directly.
/// Every bar applies the rules of progress_rules.h. Main thread only.

#include "platform/events/event.h"

#include <cstdint>
#include <string>

namespace ProgressBars {

/// Where a line bar fills from (stored as a 32-bit integer).
enum class FillDirection : int32_t {
  Original = 0,  ///< from the image's fill origin 0
  Reverted = 1,  ///< from the image's fill origin 1
};

/// What a bar shows of its progress.
enum class VisualBehaviour : int32_t {
  SameAsActual = 0,              ///< the progress itself
  InvertedRelativeToActual = 1,  ///< (max − value − min) / (max − min)
};

/// How a new value reaches the screen.
enum class SmoothType : int32_t {
  None = 0,                 ///< shown at once
  VisuallyOnly = 1,         ///< the value changes at once, the drawn fill follows over time
  ActuallyAndVisually = 2,  ///< the value itself moves towards the new one over time
};

/// Names as the initialization report writes them ("Original", "SameAsActual", ...); a
/// number outside the enumeration (bad content) is written as the number.
std::string NameOf(FillDirection value);
std::string NameOf(VisualBehaviour value);
std::string NameOf(SmoothType value);

/// Range and value handed to `Initialize` of the scene bars of class T. T only keeps the
/// data of different bar classes apart.
template <class T>
struct InitialData {
  float MinValue = 0.0f;
  float MaxValue = 0.0f;
  float CurrentValue = 0.0f;

  InitialData() = default;
  InitialData(float minValue, float maxValue, float currentValue)
      : MinValue(minValue), MaxValue(maxValue), CurrentValue(currentValue) {}
};

/// A new value for `UpdateCurrentProgress` of the scene bars of class T.
template <class T>
struct UpdateData {
  float CurrentValue = 0.0f;

  UpdateData() = default;
  explicit UpdateData(float currentValue) : CurrentValue(currentValue) {}
};

/// What finish listeners of the scene bars of class T receive; it carries no data.
template <class T>
struct OnFinishProgress {};

/// The operations of every bar.
class IProgressBar {
 public:
  virtual ~IProgressBar() = default;

  /// The finish has been reported since the last initialization.
  virtual bool Finished() const = 0;
  virtual float MinValue() const = 0;
  virtual float MaxValue() const = 0;
  /// The value as the bar holds it now (a smoothing bar moves it over time).
  virtual float CurrentValue() const = 0;
  virtual ProgressBars::VisualBehaviour VisualBehaviour() const = 0;
  virtual ProgressBars::FillDirection FillDirection() const = 0;
  virtual ProgressBars::SmoothType SmoothType() const = 0;
  /// Divisor of the smoothing step, seconds.
  virtual float SmoothDuration() const = 0;
  /// The bar counts down: it finishes at progress 0 instead of 1. Set by an initialization
  /// at full progress and never cleared.
  virtual bool Decrease() const = 0;
  /// (value − min) / (max − min), not clamped.
  virtual float CurrentProgress() const = 0;
  /// Prepares the drawn elements.
  virtual void InitializeVisual() = 0;
  /// Redraws from the current value.
  virtual void UpdateVisual() = 0;
  /// The finish check: reports the finish once when the progress reaches its end.
  virtual void CheckProgress() = 0;

 protected:
  IProgressBar() = default;
  IProgressBar(const IProgressBar&) = default;
  IProgressBar& operator=(const IProgressBar&) = default;
};

/// A bar that belongs to one object; its owner calls it and listens to its own finish list.
class GOProgressBar : public virtual IProgressBar {
 public:
  /// The bar's own finish listeners: parameterless callbacks, run in the order added.
  using FinishCallbacks = platform::Event<>;

  /// Read: the list itself, so an owner adds its handler with `OnProgressFinished().Add(...)`.
  virtual FinishCallbacks& OnProgressFinished() = 0;
  virtual const FinishCallbacks& OnProgressFinished() const = 0;
  /// Write: replaces the whole list.
  virtual void OnProgressFinished(FinishCallbacks callbacks) = 0;
  virtual void Initialize(float minValue, float maxValue, float currentValue) = 0;
  virtual void UpdateCurrentProgress(float currentValue) = 0;
};

/// A bar addressed by its class T. The static lists `InitializeProgress`, `UpdateProgress`
/// and `OnProgressFinished` belong to each implementing bar class (a line bar and a stage
/// bar of the same T have separate lists).
template <class T>
class SceneProgressBar : public virtual IProgressBar {
 public:
  /// The value handed to finish listeners; reset by every initialization.
  virtual OnFinishProgress<T> FinishProgress() const = 0;
  virtual void Initialize(const InitialData<T>& initData) = 0;
  virtual void UpdateCurrentProgress(const UpdateData<T>& progressData) = 0;
};

}  // namespace ProgressBars
