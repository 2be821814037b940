/*
 * Runs three separate callback lists, each from its own frame hook. Adding or removing an entry
 * marks the list as changed if it is being walked, and the walk then throws as soon as the current
 * callback returns, which skips the remaining entries for that pass. Since each list has its own
 * flags, a callback may change the other two lists freely.
 */
#include "core/entity_system/update_manager.h"

#include <algorithm>
#include <stdexcept>

namespace Templates::EntitySystem {

SHEARBALL_COMPONENT(Templates::EntitySystem::UpdateManager)

namespace {
constexpr size_t kInitialCapacity = 1000;  // registering during play does not grow the lists
}

UpdateManager::UpdateManager() {
  customUpdates.items.reserve(kInitialCapacity);
  customFixedUpdates.items.reserve(kInitialCapacity);
  customLateUpdates.items.reserve(kInitialCapacity);
}

void UpdateManager::OnCreated() {
  if (lockFrameRate) GetRuntime()->SetTargetFrameRate(targetFrameRate);
}

void UpdateManager::Start(List& list, const Callback& callback) {
  if (callback.Empty()) throw std::invalid_argument("UpdateManager: a callback must not be empty");
  list.items.push_back(callback);
  if (list.walking) list.changed = true;
}

void UpdateManager::Stop(List& list, const Callback& callback) {
  // Only the first match goes: A, B, A becomes B, A, so the remaining A now runs after B.
  auto it = std::find(list.items.begin(), list.items.end(), callback);
  if (it == list.items.end()) return;
  list.items.erase(it);
  if (list.walking) list.changed = true;
}

void UpdateManager::Run(List& list) {
  list.walking = true;
  list.changed = false;
  for (size_t i = 0; i < list.items.size(); ++i) {
    try {
      list.items[i]();
    } catch (...) {
      list.walking = false;
      throw;  // ends this pass; the next one starts from the beginning
    }
    // Checked after the last callback too, so a change is reported even when no entry was left to
    // run.
    if (list.changed) {
      list.walking = false;
      list.changed = false;
      throw std::logic_error("Collection was modified; enumeration operation may not execute. (UpdateManager)");
    }
  }
  list.walking = false;
}

void UpdateManager::VisitFields(platform::FieldVisitor& v) {
  v.Field("lockFrameRate", lockFrameRate);
  v.Field("targetFrameRate", targetFrameRate, platform::Range{-1, 1000});
}

}  // namespace Templates::EntitySystem
