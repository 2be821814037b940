/*
 * Lists the example bars for the component macro and hashes the name of the state that completed
 * stage points play. The hash is taken on creation, so later code can use a number instead of the
 * text.
 */
#include "progress_bars/examples/example_bars.h"

#include "platform/graphics/animator.h"

namespace ProgressBars::Examples {

SHEARBALL_COMPONENT(ProgressBars::Examples::FirstExampleProgressBar)
SHEARBALL_COMPONENT(ProgressBars::Examples::SecondExampleProgressBar)
SHEARBALL_COMPONENT(ProgressBars::Examples::HealthExampleTreeProgressBar)
SHEARBALL_COMPONENT(ProgressBars::Examples::ExampleGOProgressBar)
SHEARBALL_COMPONENT(ProgressBars::Examples::ExampleGOLineProgressBar)
SHEARBALL_COMPONENT(ProgressBars::Examples::ExampleStageBar)
SHEARBALL_COMPONENT(ProgressBars::Examples::StageExampleTreeProgressBar)

void ExampleStageBar::OnCreated() { AnimationHash = platform::Animator::StringToHash("StageComplete"); }

}  // namespace ProgressBars::Examples
