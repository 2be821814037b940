/*
 * Logs the update count of a counter at the moment its sibling runs. With the counter ahead, the
 * first frame logs 1; with the logger ahead, it logs 0.
 */
#include "core/entity_system/diagnostics.h"

#include "core/entity_system/entity.h"
#include "platform/log/log.h"

namespace Templates::EntitySystem {

SHEARBALL_COMPONENT(Templates::EntitySystem::UpdateCounter)
SHEARBALL_COMPONENT(Templates::EntitySystem::LogCall)

void UpdateCounter::SetLog(int32_t priority) {
  platform::log::Warning("Priority UpdateCounter = {}, Priority LogCall = {}, Count updates = {}", Priority(), priority,
                         _countUpdates);
}

void LogCall::OnEntityUpdate() {
  // An entity without a counter makes this throw, which ends the entity's pass for that frame.
  UpdateCounter& counter = GetEntity()->GetComponent<UpdateCounter>();
  _updateCounter = &counter;
  counter.SetLog(Priority());
}

void LogCall::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_testChildParameterForEditor", _testChildParameterForEditor);
}

}  // namespace Templates::EntitySystem
