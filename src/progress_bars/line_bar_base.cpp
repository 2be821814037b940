/*
 * Puts a bar's value on one filled image, either at once or through coroutines that advance once
 * per physics step. Initialization stops running moves, stores the range and draws; later values
 * enter through `ApplyNewValue`, which chooses between storing and drawing directly, letting
 * `SmoothUpdateUI` move the fill, or letting `SmoothUpdateCurrentProgress` move the value itself.
 * Both routines depend on `CanSmooth` having passed before they start, since their loops end only
 * when the target is met exactly.
 */
#include "progress_bars/line_bar_base.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "progress_bars/progress_rules.h"

#include <cmath>

namespace ProgressBars {

LineBarBase::LineBarBase(const LineBarBase& other)
    : IProgressBar(other),
      BarBase(other),
      progressBarImage(other.progressBarImage),
      fillMethod(other.fillMethod),
      smoothType(other.smoothType),
      smoothDuration(other.smoothDuration) {}  // routines and reports belong to the original

void LineBarBase::VisitFields(platform::FieldVisitor& v) {
  v.Field("progressBarImage", progressBarImage);
  v.Field("visualBehaviour", visualBehaviour, platform::Range{VisualBehaviour::SameAsActual, VisualBehaviour::InvertedRelativeToActual});
  v.Field("fillDirection", fillDirection, platform::Range{FillDirection::Original, FillDirection::Reverted});
  v.Field("fillMethod", fillMethod, platform::Range{platform::ui::FillMethod::Horizontal, platform::ui::FillMethod::Radial360});
  v.Field("smoothType", smoothType, platform::Range{SmoothType::None, SmoothType::ActuallyAndVisually});
  v.Field("smoothDuration", smoothDuration, platform::Range{0.0f, 60.0f});
}

float LineBarBase::CurrentVisualProgress() const {
  return VisualProgress(visualBehaviour, MinValue(), MaxValue(), CurrentValue());
}

platform::ui::Image* LineBarBase::Image() {
  platform::ui::Image* image = progressBarImage.Get();
  if (!image && !reportedNoImage_) {
    reportedNoImage_ = true;
    platform::log::Error("{}: the field 'progressBarImage' names no image; the bar is not drawn", Describe());
  }
  return image;
}

void LineBarBase::InitializeVisual() {
  platform::ui::Image* image = Image();
  if (!image) return;
  image->type = platform::ui::ImageType::Filled;
  image->fillMethod = fillMethod;
  image->fillOrigin = fillDirection == FillDirection::Reverted ? 1 : 0;
}

void LineBarBase::UpdateVisual() {
  if (platform::ui::Image* image = Image()) image->SetFillAmount(CurrentVisualProgress());
}

void LineBarBase::InitializeValues(float minValue, float maxValue, float currentValue) {
  // A move still heading for a target of the old range would overwrite the new value.
  if (platform::Runtime* rt = GetRuntime()) {
    rt->Routines().Stop(valueRoutine_);
    rt->Routines().Stop(fillRoutine_);
  }
  // The values go in first because the report and the redraw below read them.
  StoreValues(minValue, maxValue, currentValue);
  InitializeVisual();
  LogInitializationReport();
  UpdateVisual();
}

bool LineBarBase::IsRunning(platform::RoutineHandle handle) const {
  const platform::Runtime* rt = GetRuntime();
  return rt && !handle.IsNull() && const_cast<platform::Runtime*>(rt)->Routines().IsRunning(handle);
}

// The runtime is not tested for null here: only the smoothing routines read this clock, and they
// start after `CanSmooth` has found one.
double LineBarBase::PhysicsClock() const { return GetRuntime()->Time().fixedTime; }

float LineBarBase::FillTarget() const {
  // The image holds only 0..1: a target beyond that is reached at the edge.
  const float visual = CurrentVisualProgress();
  // A range of 0 to 0 with value 0 gives NaN, which equals nothing, itself included, so the fill
  // routine could never arrive; 0 stands in for it. A value of 130 in 0 to 100 becomes 1.
  return std::isnan(visual) ? 0.0f : platform::Clamp01(visual);
}

// Without an image this answers false and logs nothing; the fill routine then starts, and its
// `Image()` call reports the error.
bool LineBarBase::FillShowsTarget() const {
  const platform::ui::Image* image = progressBarImage.Get();
  return image && image->FillAmount() == FillTarget();
}

bool LineBarBase::CanSmooth(float target) {
  // Written as a negated comparison so that a NaN duration is refused along with zero and negative
  // ones.
  if (!(smoothDuration > 0.0f)) {
    platform::log::Error("{}: smoothDuration is {} but must be greater than 0 for smoothType {}; the value is shown at once",
                         Describe(), smoothDuration, NameOf(smoothType));
    return false;
  }
  if (!std::isfinite(target)) return false;
  return GetRuntime() && GetSceneObject().ActiveInHierarchy() && !IsDestroyed();
}

void LineBarBase::ApplyNewValue(float currentValue) {
  switch (smoothType) {
    case SmoothType::None:
      SetCurrentValue(currentValue);
      // The check needs the value just stored. The redraw comes last and reads the bar's values
      // afresh.
      CheckProgress();
      UpdateVisual();
      return;
    case SmoothType::VisuallyOnly:
      SetCurrentValue(currentValue);
      // The finish is judged on the new value right away, so it can be reported while the drawn
      // fill is still on its way.
      CheckProgress();
      if (!CanSmooth(currentValue)) {
        UpdateVisual();
      } else if (!IsRunning(fillRoutine_) && !FillShowsTarget()) {
        // A bar fed every frame often has nothing to move: no routine for it.
        fillRoutine_ = StartRoutine(SmoothUpdateUI());
      }
      return;
    case SmoothType::ActuallyAndVisually:
      if (!CanSmooth(currentValue)) {
        SetCurrentValue(currentValue);
        CheckProgress();
        UpdateVisual();
        return;
      }
      // Two moves towards different targets would undo each other's steps for ever.
      GetRuntime()->Routines().Stop(valueRoutine_);
      valueRoutine_ = StartRoutine(SmoothUpdateCurrentProgress(currentValue));
      return;
  }
  // Every case above returns, so only a number outside the enumeration arrives here, and the held
  // value stays unchanged.
  platform::log::Error("{}: smoothType {} is not one of None (0), VisuallyOnly (1), ActuallyAndVisually (2); the value {} is ignored",
                       Describe(), static_cast<int32_t>(smoothType), currentValue);
}

// The step limit is the whole time since the start over `smoothDuration`, applied anew on each
// pass, so the move speeds up and the duration is not its total length. With duration 1 and passes
// 0.02 s apart, the limits 0, 0.02, 0.04 and 0.06 add up to 0.12 value units. The finish check
// sees each intermediate value.
platform::Routine LineBarBase::SmoothUpdateCurrentProgress(float currentValue) {
  const double start = PhysicsClock();
  while (CurrentValue() != currentValue) {
    const float step = static_cast<float>((PhysicsClock() - start) / smoothDuration);
    SetCurrentValue(MoveTowards(CurrentValue(), currentValue, step));
    CheckProgress();
    UpdateVisual();
    co_await waitForFixedFrame_;
  }
}

platform::Routine LineBarBase::SmoothUpdateUI() {
  // Read once per routine: a newer value that arrives mid-move changes the target but keeps the
  // step limit already grown.
  const double start = PhysicsClock();
  for (;;) {
    // Looked up again after each wait, as the reference may have lost its image meanwhile; the
    // routine then ends.
    platform::ui::Image* image = Image();
    if (!image) co_return;
    const float target = FillTarget();
    if (image->FillAmount() == target) co_return;
    const float step = static_cast<float>((PhysicsClock() - start) / smoothDuration);
    image->SetFillAmount(MoveTowards(image->FillAmount(), target, step));
    co_await waitForFixedFrame_;
  }
}

}  // namespace ProgressBars
