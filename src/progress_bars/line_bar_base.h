#pragma once
/// What every line bar shares: one filled UI image and the three ways a new value reaches
/// the screen, on the range, value and finish check of every bar (bar_base.h). The scene line bar
/// (scene_line_progress_bar.h) adds its addressing by type on top; the world-object line bar
/// (go_line_progress_bar.h) adds a finish list of its own.
///
/// Smoothing (`SmoothType`): a routine on the bar moves the value (`ActuallyAndVisually`) or
/// only the image's fill amount (`VisuallyOnly`) towards the new one, one step per physics
/// step. The largest step is (now − start) / `smoothDuration`, with now and start read on the
/// physics clock (the scaled time of the physics steps), so it grows linearly from 0 at the
/// start: with `smoothDuration` 1 a step taken 0.1 s after the start may move 0.1. The
/// fill step is in fill units (0..1), the value step in the bar's value units.
///
/// Where smoothing cannot run, the new value is shown at once instead: a `smoothDuration`
/// that is not positive (a configuration error, logged at each update), a target that is not
/// a finite number, or a bar whose object is inactive (routines do not run there).
/// Configuration errors (no image, an unknown smoothing type) are logged and the bar goes on.
///
/// One value routine at most: a new smoothed value replaces a running move (the newest target
/// wins). One fill routine at most: it reads its target afresh at every step, so a running one
/// already follows a newer value; it ends when the fill shows the visual progress as far as
/// an image can (clamped to 0..1), and none starts when the fill shows it already. An
/// initialization stops both. Starting a routine makes its coroutine frame (one allocation):
/// a smoothed bar fed a new value every frame allocates whenever its last move has arrived.

#include "platform/routine/routine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "progress_bars/bar_base.h"

#include <string>

namespace ProgressBars {

class LineBarBase : public BarBase {
 public:
  /// Editor-set: the filled image that draws the bar.
  platform::Ref<platform::ui::Image> progressBarImage;
  /// Copied to the image at initialization.
  platform::ui::FillMethod fillMethod = platform::ui::FillMethod::Horizontal;
  ProgressBars::SmoothType smoothType = SmoothType::None;
  /// Divisor of the smoothing step, seconds; must be greater than 0 when smoothing is on.
  float smoothDuration = 1.0f;

  ProgressBars::SmoothType SmoothType() const override { return smoothType; }
  float SmoothDuration() const override { return smoothDuration; }
  /// The image becomes a filled image with `fillMethod`, origin 1 for `Reverted`, else 0.
  void InitializeVisual() override;
  /// The image's fill amount becomes `CurrentVisualProgress()` (the image clamps it to 0..1).
  void UpdateVisual() override;
  /// What the bar draws: the progress, or its inversion (`VisualBehaviour`).
  float CurrentVisualProgress() const;

  void VisitFields(platform::FieldVisitor& v) override;

 protected:
  LineBarBase() = default;
  LineBarBase(const LineBarBase& other);

  /// The initialization steps after the bar's own: running moves stopped, values stored
  /// (`BarBase::StoreValues`), image prepared, report logged, drawn.
  void InitializeValues(float minValue, float maxValue, float currentValue);
  /// The new-value rule of `smoothType`.
  void ApplyNewValue(float currentValue);

 private:
  platform::Routine SmoothUpdateCurrentProgress(float currentValue);
  platform::Routine SmoothUpdateUI();
  /// The image, or null with one error line per bar.
  platform::ui::Image* Image();
  bool CanSmooth(float target);
  /// What the fill moves to: the visual progress as far as an image can show it (0..1).
  float FillTarget() const;
  bool FillShowsTarget() const;
  bool IsRunning(platform::RoutineHandle handle) const;
  double PhysicsClock() const;

  bool reportedNoImage_ = false;
  /// One wait object for every step of every smoothing routine of this bar.
  platform::WaitForPhysicsStep waitForFixedFrame_;
  platform::RoutineHandle valueRoutine_;
  platform::RoutineHandle fillRoutine_;
};

}  // namespace ProgressBars
