/*
 * Turns a bar's range and value into a row of sprite points. Initialization stores and logs the
 * values and rebuilds the whole row; each later value is stored, checked and drawn by repainting
 * only the points beside it. Both halves share stagePoints, kept in stage order, so drawing
 * indexes it by stage and ignores the fill direction. Before an initialization the list is empty
 * and drawing changes nothing.
 */
#include "progress_bars/stage_bar_base.h"

#include "platform/graphics/animator.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ProgressBars {

// stagePoints is not copied, so a copy starts without points. Sharing them would let the copy's
// first InitializeVisual destroy the points of the original.
StageBarBase::StageBarBase(const StageBarBase& other)
    : IProgressBar(other),
      BarBase(other),
      nextStageSprite(other.nextStageSprite),
      currentStageSprite(other.currentStageSprite),
      completeStageSprite(other.completeStageSprite),
      stagePointImageTemplate(other.stagePointImageTemplate),
      stagePointsParentPanel(other.stagePointsParentPanel),
      Animate(other.Animate),
      AnimationHash(other.AnimationHash) {}

void StageBarBase::VisitFields(platform::FieldVisitor& v) {
  v.Field("nextStageSprite", nextStageSprite);
  v.Field("currentStageSprite", currentStageSprite);
  v.Field("completeStageSprite", completeStageSprite);
  v.Field("stagePointImageTemplate", stagePointImageTemplate);
  v.Field("stagePointsParentPanel", stagePointsParentPanel);
  v.Field("Animate", Animate);
  v.Field("visualBehaviour", visualBehaviour);
  v.Field("fillDirection", fillDirection);
}

ProgressBars::SmoothType StageBarBase::SmoothType() const {
  throw std::logic_error("Stage progress bars not implements smoothing.");
}

float StageBarBase::SmoothDuration() const {
  throw std::logic_error("Stage progress bars not implements  smoothing.");
}

float StageBarBase::CurrentVisualValue() const {
  // With MaxValue 5, value 1 draws as 5 and value 5 as 1, so rising values walk the row backwards.
  if (visualBehaviour == VisualBehaviour::InvertedRelativeToActual) return MaxValue() - (CurrentValue() - 1.0f);
  return CurrentValue();
}

void StageBarBase::InitializeValues(float minValue, float maxValue, float currentValue) {
  // PointCount reads MaxValue, so the range has to be stored before the points are made.
  StoreValues(minValue, maxValue, currentValue);
  LogInitializationReport();
  InitializeVisual();
}

void StageBarBase::ApplyNewValue(float currentValue) {
  SetCurrentValue(currentValue);
  CheckProgress();
  UpdateVisual();
}

int32_t StageBarBase::PointCount() {
  const float max = MaxValue();
  // The bound is one above the limit because the fraction is dropped later: 1000.5 passes and
  // gives 1000. Past it, 5000 is cut to 1000, while 0.5, infinity or NaN gives 0.
  if (!std::isfinite(max) || max < 1.0f || max >= static_cast<float>(kMaxStagePoints) + 1.0f) {
    const int32_t count = std::isfinite(max) && max >= 1.0f ? kMaxStagePoints : 0;
    platform::log::Error("{}: MaxValue {} is not a number of stages from 1 to {}; {} points are made", Describe(), max,
                         kMaxStagePoints, count);
    return count;
  }
  const auto count = static_cast<int32_t>(max);  // truncated, as the drawing reads it
  if (static_cast<float>(count) != max)
    platform::log::Warning("{}: MaxValue {} is not a whole number of stages; {} points are made", Describe(), max, count);
  return count;
}

void StageBarBase::InitializeVisual() {
  platform::Runtime* runtime = GetRuntime();
  // A point already destroyed resolves to null and is skipped. The old row goes before the checks
  // below, so a failed initialization leaves an empty list, not stale points.
  for (const auto& point : stagePoints)
    if (platform::ui::Image* image = point.Get(); image && runtime) runtime->Destroy(image->GetSceneObject());
  stagePoints.clear();

  const int32_t count = PointCount();
  const platform::SceneObject* source = stagePointImageTemplate.Get();
  platform::SceneObject* parent = stagePointsParentPanel.Get();
  if (count == 0 || !runtime) return;
  if (!source || !parent) {
    platform::log::Error("{}: the field '{}' names no object; no stage points are made", Describe(),
                         source ? "stagePointsParentPanel" : "stagePointImageTemplate");
    return;
  }
  stagePoints.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    platform::SceneObject& point = runtime->Instantiate(*source, &parent->GetTransform());
    platform::ui::Image* image = point.GetComponent<platform::ui::Image>();
    if (!image) {
      platform::log::Error("{}: the stage point template '{}' has no Image; no stage points are made", Describe(),
                           source->GetName().Str());
      // The failing copy is not in the list yet, so it is destroyed apart from those made before
      // it; the bar gets all its points or none.
      runtime->Destroy(point);
      for (const auto& made : stagePoints) runtime->Destroy(made->GetSceneObject());
      stagePoints.clear();
      return;
    }
    image->preserveAspect = true;
    image->sprite = nextStageSprite;
    stagePoints.emplace_back(image);
  }
  // Reversing the list makes index 0 the last child created. This must precede the next line,
  // which marks the first stage by index.
  if (fillDirection == FillDirection::Reverted) std::reverse(stagePoints.begin(), stagePoints.end());
  SetStagePointSprite(0, currentStageSprite);
}

void StageBarBase::UpdateVisual() {
  const float visual = CurrentVisualValue();
  // Values far outside every point (or not a number) touch none.
  if (!(std::abs(visual) < 1e6f)) return;
  const auto v = static_cast<int32_t>(visual);  // truncated towards zero
  const auto n = static_cast<int32_t>(stagePoints.size());
  // With 5 points, v = 2 sets point 3 to next, 1 to complete and 2 to current; v = 5 only
  // completes point 4. The lower bound 1 keeps v = -1 from turning point 0 back to next.
  if (IndexIsNotOutOfRange(v + 1, 1, n)) SetStagePointSprite(v + 1, nextStageSprite);
  if (IndexIsNotOutOfRange(v - 1, 0, n)) {
    SetStagePointSprite(v - 1, completeStageSprite);
    if (Animate) AnimateStagePoint(v - 1);
  }
  if (IndexIsNotOutOfRange(v, 0, n)) SetStagePointSprite(v, currentStageSprite);
}

void StageBarBase::SetStagePointSprite(int32_t pointIndex, const std::string& sprite) {
  if (!IndexIsNotOutOfRange(pointIndex, 0, static_cast<int32_t>(stagePoints.size()))) return;
  if (platform::ui::Image* image = stagePoints[static_cast<size_t>(pointIndex)].Get()) image->sprite = sprite;
}

void StageBarBase::AnimateStagePoint(int32_t completeStageIndex) {
  // The index is not tested here; the caller has already checked it against the list.
  platform::ui::Image* image = stagePoints[static_cast<size_t>(completeStageIndex)].Get();
  if (!image) return;
  platform::Animator* animator = image->GetSceneObject().GetComponent<platform::Animator>();
  if (AnimationHash == 0 || !animator) {
    platform::log::Warning(
        "{}: set 'AnimationHash' in the stage bar script and add an Animator with the needed animation to the stage "
        "point template",
        Describe());
    return;
  }
  animator->Play(AnimationHash);
}

}  // namespace ProgressBars
