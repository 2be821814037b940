#pragma once
/// Lays the stage points of a stage bar out in one row: put it on the bar's
/// `stagePointsParentPanel`. Every live child with a RectTransform is anchored at the
/// middle of its own equal share of the panel's width, in child order (the points keep
/// their size). It lays out again only when the set of live children changed, after the
/// frame's updates, so new points are in place before they are drawn.

#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace ProgressBars {

class StagePointsRow final : public platform::Component {
 public:
  void OnLateUpdate() override;

  /// Places the children now.
  void Arrange();

 private:
  // What the last layout saw: the number of live children and the first and last of them.
  size_t count_ = 0;
  platform::ObjectId first_;
  platform::ObjectId last_;
};

}  // namespace ProgressBars
