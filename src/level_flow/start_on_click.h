#pragma once
/// The tap-to-start prompt: its scene object is the prompt. Hidden from the level's first
/// frame until the start camera flight has ended; then the first tap meant for it raises
/// `Observer::OnStartGame` (which starts the match) and hides the prompt for good.
///
/// Which taps are meant for the prompt: a press anywhere on the screen, except one that lands
/// on other UI. The UI under the press (the top-most raycast target, as the UI's pointer
/// dispatch sees it) decides:
///  - nothing, the prompt itself or anything below the prompt's object: the tap starts;
///  - the on-screen joystick's region (it covers the lower part of the screen): the tap
///    starts, and the same touch goes on steering, so the player can set off at once;
///  - any other UI (a shop button, a panel, a label that blocks the pointer): the tap belongs
///    to that UI and the prompt stays. Decorative graphics of the match screen should let the
///    pointer through (`raycastTarget` false, or a CanvasGroup with `blocksRaycasts` off).
/// A tap during the flight does nothing: the prompt is hidden and its frame step does not run.

#include "platform/scene/scene_object.h"

namespace Templates::LevelManagement {

class StartOnClick : public platform::Component {
 public:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void SetActive(bool isActive);
  /// True when the press of this frame is meant for the prompt (see above).
  bool IsTapForPrompt() const;
};

}  // namespace Templates::LevelManagement
