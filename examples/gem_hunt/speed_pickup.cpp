#include "speed_pickup.h"

#include "checks.h"
#include "core/observer.h"
#include "platform/physics/colliders.h"
#include "runner.h"

namespace GemHunt {

SHEARBALL_COMPONENT(GemHunt::SpeedPickup)

void SpeedPickup::OnCreated() {
  _boost = InRange(*this, "_boost", _boost, 0.1f, 10.0f, 1.6f);
  _seconds = InRange(*this, "_seconds", _seconds, 0.0f, 600.0f, 3.0f);
  _respawnSeconds = InRange(*this, "_respawnSeconds", _respawnSeconds, 0.0f, 3600.0f, 8.0f);
  // Bound to this component: the handlers are skipped once it is destroyed.
  Templates::Observer& hub = Templates::Observer::Instance();
  hub.OnWinLevel.Add(platform::Delegate<>::Bind<&SpeedPickup::HideForGood>(this));
  hub.OnLoseLevel.Add(platform::Delegate<>::Bind<&SpeedPickup::HideForGood>(this));
}

void SpeedPickup::OnTriggerEnter(platform::Collider& other) {
  if (!_available || !Templates::Observer::Instance().IsGameLaunched()) return;
  // The collider that touched us sits on the runner's body, below the runner's entity.
  RunnerMove* runner = other.GetComponentInParent<RunnerMove>();
  if (!runner) return;  // something else that moves
  runner->Boost(_boost, _seconds);
  SetAvailable(false);
  StartRoutine(ComeBackLater());
}

platform::Routine SpeedPickup::ComeBackLater() {
  co_await platform::WaitForSeconds{_respawnSeconds};
  SetAvailable(true);
}

void SpeedPickup::SetAvailable(bool available) {
  _available = available;
  if (platform::SceneObject* visual = _visual.Get()) visual->SetActive(available);
}

void SpeedPickup::HideForGood() {
  StopAllRoutines();
  SetAvailable(false);
}

void SpeedPickup::VisitFields(platform::FieldVisitor& v) {
  v.Field("_boost", _boost);
  v.Field("_seconds", _seconds);
  v.Field("_respawnSeconds", _respawnSeconds);
  v.Field("_visual", _visual);
}

}  // namespace GemHunt
