#pragma once
/// The concrete bars of the example scenes. None adds behaviour of its own, except that
/// `ExampleStageBar` names the Animator state its completed points play ("StageComplete").

#include "progress_bars/go_line_progress_bar.h"
#include "progress_bars/scene_line_progress_bar.h"
#include "progress_bars/scene_stage_progress_bar.h"

namespace ProgressBars::Examples {

/// The green bar of the line bar example (counts up from 0).
class FirstExampleProgressBar : public SceneLineProgressBar<FirstExampleProgressBar> {};
/// The red bar of the line bar example (starts full, counts down).
class SecondExampleProgressBar : public SceneLineProgressBar<SecondExampleProgressBar> {};
/// The health of a tree in the tree usage sketch (usage_sketches.h).
class HealthExampleTreeProgressBar : public SceneLineProgressBar<HealthExampleTreeProgressBar> {};

/// The health bar of the world-object example.
class ExampleGOProgressBar : public GOLineProgressBar {};
/// The health bar of `ExampleGOWithHealth` (usage_sketches.h).
class ExampleGOLineProgressBar : public GOLineProgressBar {};

/// The stage bar of the stage example; completed points play "StageComplete".
class ExampleStageBar : public SceneStageProgressBar<ExampleStageBar> {
 public:
  void OnCreated() override;
};
/// The felled-trees bar of the tree usage sketch.
class StageExampleTreeProgressBar : public SceneStageProgressBar<StageExampleTreeProgressBar> {};

}  // namespace ProgressBars::Examples
