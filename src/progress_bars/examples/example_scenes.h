#pragma once
/// The example scenes of the progress bar kit, as the authoring tool writes them
/// (`shearball-author examples`): a menu and one scene per example, each with its keyboard
/// controls on screen, a log panel, and `NextExample` buttons to the menu and to the next
/// example. The scenes stand in one block of the build list, the menu first; the buttons
/// carry build indices, so the scenes are written after the build list names them.

#include "platform/scene/scene.h"

#include <array>
#include <functional>
#include <memory>
#include <string_view>

namespace ProgressBars::Examples {

/// The example scenes in the order of their block in the build list.
inline constexpr std::array<std::string_view, 4> kExampleScenes = {
    "ProgressBarExamples",     // the menu
    "Example_LineBars",        // ExampleController: two scene line bars
    "Example_WorldObjectBar",  // ExampleGOController: a world-object bar as a health bar
    "Example_StageBar",        // StageController: a stage bar
};

/// The stage point template of the stage example, relative to the content root.
inline constexpr std::string_view kStagePointTemplate = "templates/stage_point.json";

/// The build index of a scene by name; throws `std::invalid_argument` naming a scene that
/// the build list does not hold.
using BuildIndexOf = std::function<int32_t(std::string_view sceneName)>;

/// One stage point: an Image, an Animator with the state "StageComplete" and the pop that
/// plays it.
std::unique_ptr<platform::SceneObject> MakeStagePointTemplate();

/// Fills `scene` (during its build) as the example scene `name`, one of `kExampleScenes`.
/// `stagePoint` is the stage point template as the content library loaded it (the stage
/// example refers to it). Throws `std::invalid_argument` for another name.
void BuildExampleScene(platform::Scene& scene, std::string_view name, const BuildIndexOf& indexOf,
                       const platform::SceneObject& stagePoint);

}  // namespace ProgressBars::Examples
