#pragma once
/// Two entity components that show the update order in the log.

#include "core/entity_system/entity_component.h"

namespace Templates::EntitySystem {

/// Counts its own updates.
class UpdateCounter : public EntityComponent {
 public:
  void OnEntityUpdate() override { ++_countUpdates; }
  /// Warns "Priority UpdateCounter = {own}, Priority LogCall = {priority}, Count updates = {count}".
  void SetLog(int32_t priority);
  int32_t CountUpdates() const { return _countUpdates; }

 private:
  int32_t _countUpdates = 0;
};

/// Asks the entity's counter to log; whether the count already includes this frame
/// shows which of the two ran first.
class LogCall : public EntityComponent {
 public:
  void OnEntityUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  platform::Ref<UpdateCounter> _updateCounter;
  int32_t _testChildParameterForEditor = 5;
};

}  // namespace Templates::EntitySystem
