/*
 * Schedules a level win when a collider with the player's tag enters the trigger; other colliders
 * are ignored.
 */
#include "level_flow/finish.h"

#include "core/constants.h"
#include "core/delay_handler.h"
#include "core/observer.h"
#include "platform/physics/colliders.h"

namespace Templates::LevelManagement {

SHEARBALL_COMPONENT(Templates::LevelManagement::Finish)

void Finish::OnTriggerEnter(platform::Collider& other) {
  // Checked at entry only: clearing the flag later does not call back a win already scheduled.
  if (!callWin) return;
  if (!other.GetSceneObject().CompareTag(Constants::Tags::Player)) return;
  Observer* hub = &Observer::Instance();  // the hub of this moment, not of the call's
  DelayHandler::Instance().DelayedCallAsync(delay, platform::Delegate<>::Bind(hub, [hub] { hub->CallOnWinLevel(); }));
}

void Finish::VisitFields(platform::FieldVisitor& v) {
  v.Field("callWin", callWin);
  v.Field("delay", delay, platform::Range{0.0f, 3600.0f});
}

}  // namespace Templates::LevelManagement
