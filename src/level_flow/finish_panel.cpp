/*
 * Shows the result of a level and pops its stars in sequence. Buttons are wired on creation; on
 * start the screen hides itself and subscribes to the hub's win and lose events, which both lead
 * to OnGameOver. That shows the matching banner and runs the star routine, until a button raises
 * the hub's scene event and hides the screen again.
 */
#include "level_flow/finish_panel.h"

#include "core/constants.h"
#include "core/observer.h"

#include <algorithm>

namespace Templates::LevelManagement {

SHEARBALL_COMPONENT(Templates::LevelManagement::FinishStar)
SHEARBALL_COMPONENT(Templates::LevelManagement::FinishPanel)

void FinishStar::SetVisible(bool value) {
  // The two parts are independent: a star with only one of them set still works.
  if (platform::Animator* a = animator.Get()) a->SetBool(Constants::AnimatorHashes::FinishStarPopup, value);
  if (platform::SceneObject* lit = starToActivate.Get()) lit->SetActive(value);
}

void FinishStar::VisitFields(platform::FieldVisitor& v) {
  v.Field("animator", animator);
  v.Field("starToActivate", starToActivate);
}

void FinishPanel::OnCreated() {
  for (const auto& b : nextButtons)
    if (platform::ui::Button* button = b.Get()) button->onClick.Add(platform::Delegate<>::Bind<&FinishPanel::Next>(this));
  for (const auto& b : restartButtons)
    if (platform::ui::Button* button = b.Get())
      button->onClick.Add(platform::Delegate<>::Bind<&FinishPanel::Restart>(this));
}

void FinishPanel::OnStart() {
  if (platform::SceneObject* banner = winBanner.Get()) banner->SetActive(false);
  if (platform::SceneObject* banner = loseBanner.Get()) banner->SetActive(false);
  GetSceneObject().SetActive(false);
  // The handlers stay on the hub while the screen is hidden: they are what shows it.
  Observer& hub = Observer::Instance();
  // The events carry no result, so each handler supplies its own flag.
  hub.OnWinLevel.Add(platform::Delegate<>::Bind(this, [this] { OnGameOver(true); }));
  hub.OnLoseLevel.Add(platform::Delegate<>::Bind(this, [this] { OnGameOver(false); }));
}

void FinishPanel::Next() {
  Observer::Instance().OnLoadNextScene.Invoke();
  GetSceneObject().SetActive(false);
}

void FinishPanel::Restart() {
  Observer::Instance().OnRestartScene.Invoke();
  GetSceneObject().SetActive(false);
}

void FinishPanel::OnGameOver(bool isWon) {
  // Shown before the routine starts, since hiding this object stops its stars.
  GetSceneObject().SetActive(true);
  // Both banners are set each time, so a second result replaces the first one's banner.
  if (platform::SceneObject* banner = winBanner.Get()) banner->SetActive(isWon);
  if (platform::SceneObject* banner = loseBanner.Get()) banner->SetActive(!isWon);
  // A second result in one scene starts the stars afresh instead of mixing two runs.
  StopRoutine(starsRoutine_);
  starsRoutine_ = StartRoutine(AnimateStars(isWon));
}

platform::Routine FinishPanel::AnimateStars(bool isWon) {
  // Clears the whole list, including stars beyond this result's count that an earlier win may have
  // lit.
  for (const auto& star : stars)
    if (FinishStar* s = star.Get()) s->SetVisible(false);
  const int count = isWon ? WIN_ACTIVE_STARS_COUNT : LOSE_ACTIVE_STARS_COUNT;
  const platform::WaitForSeconds pause{DELAY_BTWN_STARS_SHOW};
  // Capped by the list: a win with two stars pops two, a loss with five pops one.
  const size_t shown = std::min(stars.size(), static_cast<size_t>(count));
  for (size_t i = 0; i < shown; ++i) {
    // An empty entry shows nothing but still takes its pause, so the later stars keep their times:
    // 0, 0.6 and 1.2 s for a win.
    if (FinishStar* s = stars[i].Get()) s->SetVisible(true);
    co_await pause;
  }
}

void FinishPanel::VisitFields(platform::FieldVisitor& v) {
  v.Field("winBanner", winBanner);
  v.Field("loseBanner", loseBanner);
  platform::VisitList(v, "stars", stars);
  platform::VisitList(v, "nextButtons", nextButtons);
  platform::VisitList(v, "restartButtons", restartButtons);
}

}  // namespace Templates::LevelManagement
