#pragma once
/// What every stage bar shares: a row of stage points instead of a filled line, on the
/// range, value and finish check of every bar (bar_base.h). The scene stage bar
/// (scene_stage_progress_bar.h) adds its addressing by type on top.
///
/// Each initialization replaces the points: `MaxValue` (truncated) copies of
/// `stagePointImageTemplate` become children of `stagePointsParentPanel`, each showing
/// `nextStageSprite`, and the first stage shows `currentStageSprite`. With `Reverted` the
/// stages run over the points in reverse creation order (the points stay where they were
/// made). An initialization does not draw from the value.
///
/// Drawing (`UpdateVisual`) changes at most three points around the visual value v
/// (the value, or `MaxValue` − (value − 1) when inverted, truncated towards zero):
/// v + 1 shows next, v − 1 complete (and plays the completion animation when `Animate`
/// is set), v current. A bar moved one stage at a time thus shows every earlier point
/// complete; a jump of several stages leaves the points in between as they were, and a
/// value outside the points changes none.
///
/// Stage bars do not smooth: `SmoothType()` and `SmoothDuration()` throw
/// `std::logic_error`. Configuration errors (no template, no parent, a template without an
/// image, a `MaxValue` that is no whole number from 1 to `kMaxStagePoints`) are logged and
/// the bar goes on. Main thread only.

#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "progress_bars/bar_base.h"

#include <string>
#include <vector>

namespace ProgressBars {

class StageBarBase : public BarBase {
 public:
  /// More points than this are never made (a bad `MaxValue` would otherwise fill memory).
  static constexpr int32_t kMaxStagePoints = 1000;

  // Editor-set: sprite names of the three states of a point.
  std::string nextStageSprite = "ring";
  std::string currentStageSprite = "circle";
  std::string completeStageSprite = "star";
  /// One stage point: an object with an Image, optionally an Animator.
  platform::Ref<platform::SceneObject> stagePointImageTemplate;
  /// The points are made as its children.
  platform::Ref<platform::SceneObject> stagePointsParentPanel;
  /// A point that becomes complete plays the state `AnimationHash` on its Animator.
  bool Animate = false;

  /// Throws `std::logic_error`: stage bars do not smooth.
  ProgressBars::SmoothType SmoothType() const override;
  /// Throws `std::logic_error`: stage bars do not smooth.
  float SmoothDuration() const override;
  /// Replaces the points (see the header comment).
  void InitializeVisual() override;
  /// Redraws the points around the visual value.
  void UpdateVisual() override;
  /// The value the points show: the value, or `MaxValue` − (value − 1) when inverted.
  float CurrentVisualValue() const;

  /// The points of the present initialization in stage order (absent once destroyed).
  const std::vector<platform::Ref<platform::ui::Image>>& StagePoints() const { return stagePoints; }

  void VisitFields(platform::FieldVisitor& v) override;

 protected:
  StageBarBase() = default;
  /// A copy keeps the settings; the points belong to the original.
  StageBarBase(const StageBarBase& other);

  /// Hash of the Animator state a completed point plays; 0: none. Set by derived bars.
  int32_t AnimationHash = 0;

  /// The initialization steps after the bar's own: values stored (`BarBase::StoreValues`),
  /// report logged, points made.
  void InitializeValues(float minValue, float maxValue, float currentValue);
  /// The new-value rule: set, check, draw.
  void ApplyNewValue(float currentValue);

 private:
  static bool IndexIsNotOutOfRange(int32_t index, int32_t min, int32_t max) { return min <= index && index < max; }
  void SetStagePointSprite(int32_t pointIndex, const std::string& sprite);
  void AnimateStagePoint(int32_t completeStageIndex);
  /// Points to make for `MaxValue`, logging when it is outside what the bar supports.
  int32_t PointCount();

  /// The points of the present initialization, in stage order.
  std::vector<platform::Ref<platform::ui::Image>> stagePoints;
};

}  // namespace ProgressBars
