#pragma once
/// The finish screen: after a win or a loss it shows its banner and pops its stars one after
/// another (three for a win, one for a loss, 0.6 s of scaled time apart, the first at once);
/// its buttons move on to the next level or restart this one.
///
/// Hidden from the level's first frame (banners and the screen's own object). On the hub's
/// `OnWinLevel` / `OnLoseLevel` it shows itself with the matching banner and starts the stars
/// afresh (every star off first). `Next()` raises `OnLoadNextScene`, `Restart()` raises
/// `OnRestartScene`; either then hides the screen, which also stops stars still popping.
/// The buttons listed in `nextButtons` and `restartButtons` call them when clicked.

#include "platform/graphics/animator.h"
#include "platform/routine/routine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"

#include <vector>

namespace Templates::LevelManagement {

/// One star of the finish screen.
class FinishStar : public platform::Component {
 public:
  // Editor-set; either may be left empty.
  platform::Ref<platform::Animator> animator;       ///< has the bool parameter "FinishStarPopup"
  platform::Ref<platform::SceneObject> starToActivate;  ///< the lit star

  /// Sets "FinishStarPopup" to `value` and shows or hides the lit star to match.
  void SetVisible(bool value);
  void VisitFields(platform::FieldVisitor& v) override;
};

class FinishPanel : public platform::Component {
 public:
  static constexpr int WIN_ACTIVE_STARS_COUNT = 3;
  static constexpr int LOSE_ACTIVE_STARS_COUNT = 1;
  static constexpr float DELAY_BTWN_STARS_SHOW = 0.6f;

  // Editor-set.
  platform::Ref<platform::SceneObject> winBanner;
  platform::Ref<platform::SceneObject> loseBanner;
  /// In popping order. Fewer than a result's count: all of them pop; more: the rest stay off.
  std::vector<platform::Ref<FinishStar>> stars;
  /// Buttons that call `Next()` / `Restart()` when clicked (wired when the screen is created).
  std::vector<platform::Ref<platform::ui::Button>> nextButtons;
  std::vector<platform::Ref<platform::ui::Button>> restartButtons;

  /// Raises `OnLoadNextScene`, then hides the screen.
  void Next();
  /// Raises `OnRestartScene`, then hides the screen.
  void Restart();

  void OnCreated() override;
  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void OnGameOver(bool isWon);
  platform::Routine AnimateStars(bool isWon);

  platform::RoutineHandle starsRoutine_;
};

}  // namespace Templates::LevelManagement
