/*
 * Shows the prompt when the camera flight ends and polls for a press each frame from then on. The
 * object's own active flag is the only state: OnStart clears it, the flight's EndAction sets it,
 * and an accepted tap clears it again after raising OnStartGame.
 */
#include "level_flow/start_on_click.h"

#include "core/observer.h"
#include "level_flow/start_camera_animation.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/ui_system.h"

namespace Templates::LevelManagement {

SHEARBALL_COMPONENT(Templates::LevelManagement::StartOnClick)

namespace {
// Climbs the parent chain from `object`, so `root` itself counts as a match.
bool IsSelfOrBelow(const platform::SceneObject& object, const platform::SceneObject& root) {
  for (const platform::Transform* t = &object.GetTransform(); t; t = t->Parent())
    if (&t->Owner() == &root) return true;
  return false;
}
}  // namespace

void StartOnClick::SetActive(bool isActive) { GetSceneObject().SetActive(isActive); }

void StartOnClick::OnStart() {
  // Hidden first, so that the IsEnded() check below has the last word.
  SetActive(false);
  StartCameraAnimation& flight = StartCameraAnimation::Instance();
  flight.EndAction.Set(platform::Delegate<>::Bind(this, [this] { SetActive(true); }));
  if (flight.IsEnded()) SetActive(true);  // a prompt made after the flight shows at once
}

void StartOnClick::OnUpdate() {
  if (!GetRuntime()->Input().PointerPressedThisFrame()) return;
  if (!GetSceneObject().ActiveInHierarchy() || !IsTapForPrompt()) return;
  Observer::Instance().OnStartGame.Invoke();
  SetActive(false);
}

bool StartOnClick::IsTapForPrompt() const {
  platform::Runtime& runtime = *GetRuntime();
  auto* ui = runtime.FindService<platform::ui::UiSystem>();
  if (!ui) return true;  // a scene without UI
  const platform::ui::UiSystem::Hit hit = ui->HitTest(runtime.Input().PointerPosition());
  if (!hit.object) return true;
  if (IsSelfOrBelow(*hit.object, GetSceneObject())) return true;
  // A hit without a control, such as a plain graphic, counts as other UI and keeps the prompt.
  return hit.control && hit.control->Kind() == platform::ui::UiKind::Joystick;
}

}  // namespace Templates::LevelManagement
