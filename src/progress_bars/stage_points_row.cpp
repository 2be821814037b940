/*
 * Spreads a panel's live children evenly across its width. A cheap scan after each frame's updates
 * compares the children with what the last layout recorded, and only a difference leads to a new
 * layout.
 */
#include "progress_bars/stage_points_row.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"

namespace ProgressBars {

SHEARBALL_COMPONENT(ProgressBars::StagePointsRow)

namespace {
// Live children with a rectangle (destroyed points stay children until the frame ends).
template <class F>
void ForEachPoint(const platform::SceneObject& panel, F&& f) {
  for (size_t i = 0; i < panel.ChildCount(); ++i) {
    platform::SceneObject& child = panel.ChildAt(i);
    if (child.IsDestroyed()) continue;
    if (auto* rect = child.GetComponent<platform::ui::RectTransform>()) f(child, *rect);
  }
}
}  // namespace

void StagePointsRow::OnLateUpdate() {
  size_t count = 0;
  platform::ObjectId first, last;
  ForEachPoint(GetSceneObject(), [&](platform::SceneObject& child, platform::ui::RectTransform&) {
    if (count++ == 0) first = child.Id();
    last = child.Id();
  });
  // The count alone would miss a bar rebuilt with as many points as before, so the ids at both
  // ends are compared too.
  if (count == count_ && first == first_ && last == last_) return;
  Arrange();
}

void StagePointsRow::Arrange() {
  size_t count = 0;
  ForEachPoint(GetSceneObject(), [&](platform::SceneObject&, platform::ui::RectTransform&) { ++count; });
  size_t i = 0;
  count_ = count;
  ForEachPoint(GetSceneObject(), [&](platform::SceneObject& child, platform::ui::RectTransform& rect) {
    // The centre of share i: four children stand at 0.125, 0.375, 0.625 and 0.875.
    const float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    rect.SetAnchors({x, 0.5f}, {x, 0.5f});
    rect.SetAnchoredPosition({0.0f, 0.0f});
    if (i == 0) first_ = child.Id();
    last_ = child.Id();
    ++i;
  });
  // Clearing the ids matches what an empty scan yields, so an empty panel is not laid out again
  // every frame.
  if (count == 0) first_ = last_ = {};
}

}  // namespace ProgressBars
