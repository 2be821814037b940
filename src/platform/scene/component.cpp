/*
 * Implements the shared part of every component and the process-wide registry of component types.
 * Calls that need a running scene reach the runtime through the owning object and, except for
 * starting a routine, do nothing beyond the component's own state when there is none. The registry
 * hands each type a small index, which components store instead of a pointer. One mutex guards
 * registration and the look-ups by name or as a list, while reads by index take no lock.
 */
#include "platform/scene/component.h"

#include "platform/routine/routine.h"
#include "platform/routine/scheduler.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

namespace platform {

// The header every component pays for; hair units have eight components each.
static_assert(sizeof(Component) <= 32, "the fields of Component grew past 32 bytes");

// The per-frame and trigger flags are not copied: they return to "all wanted", so a moment the
// source had dropped is wanted again in the copy until SetType narrows it to what the type
// overrides.
Component::Component(const Component& other)
    : Object(other), typeIndex_(other.typeIndex_), enabled_(other.enabled_), ownFlag_(other.ownFlag_) {}

Component::~Component() = default;

Runtime* Component::GetRuntime() const { return owner_ ? owner_->GetRuntime() : nullptr; }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Set before the runtime is told, so that OnEnabledChanged already sees the new state.
  enabled_ = enabled;
  if (Runtime* rt = GetRuntime()) rt->OnEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  Runtime* rt = GetRuntime();
  if (!rt) throw std::logic_error("a routine cannot start on '" + owner_->GetName().Str() + "': it belongs to no scene");
  // Only the object's activity and destruction count here; a disabled component on an active
  // object can still start a routine.
  if (!owner_->ActiveInHierarchy() || IsDestroyed()) {
    throw std::logic_error("a routine cannot start on '" + owner_->GetName().Str() +
                           "': the object is inactive or destroyed");
  }
  return rt->Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  if (Runtime* rt = GetRuntime()) rt->Routines().Stop(handle);
}

void Component::StopAllRoutines() {
  if (Runtime* rt = GetRuntime()) rt->Routines().StopAllOf(*this);
}

void Component::VisitFields(FieldVisitor&) {}

// The defaults of the per-frame moments take the component out of their lists: a
// component that does not override them costs nothing from its second frame on.
void Component::OnUpdate() { SetFrameHookEnabled(FrameHook::Update, false); }
void Component::OnLateUpdate() { SetFrameHookEnabled(FrameHook::LateUpdate, false); }
void Component::OnPhysicsStep() { SetFrameHookEnabled(FrameHook::PhysicsStep, false); }
// Trigger calls have no FrameHook list, so a flag on the component is cleared instead.
void Component::OnTriggerEnter(Collider&) { triggerHook_ = false; }

void Component::SetFrameHookEnabled(FrameHook hook, bool enabled) {
  // PhysicsStep is 2, so its bit is 1 << 2 = 4; disabling it turns hooksWanted_ from 0b111 into
  // 0b011.
  const uint8_t bit = static_cast<uint8_t>(1u << static_cast<unsigned>(hook));
  hooksWanted_ = enabled ? (hooksWanted_ | bit) : (hooksWanted_ & ~bit);
  if (Runtime* rt = GetRuntime()) rt->SetFrameHookEnabled(*this, hook, enabled);
}

std::string DottedTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The demangler allocates with malloc, so the text is copied into name first; after a failure
  // this frees null, which is harmless.
  std::free(demangled);
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    // Only a pair of colons becomes a dot, also inside template arguments: "Box<A::B>" gives
    // "Box<A.B>".
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out.push_back('.');
      ++i;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

namespace detail {
// Indexed without a lock: entries are written once, before their index is handed out.
const ComponentType* gTypesByIndex[kMaxComponentTypes] = {};
}  // namespace detail
using detail::gTypesByIndex;

namespace {

struct TypeRegistry {
  std::mutex mutex;
  uint16_t next = 1;  // 0 stays empty: a component that was never attached
  std::map<std::type_index, std::unique_ptr<ComponentType>> byType;
  std::map<std::string, const ComponentType*, std::less<>> byName;
};
TypeRegistry& Registry() {
  // Built on first use, so static initialisers in other source files can register types whatever
  // order they run in.
  static TypeRegistry registry;
  return registry;
}
}  // namespace

namespace detail {
const ComponentType& RegisterComponentType(const std::type_info& type, Component* (*create)(),
                                           Component* (*clone)(const Component&), bool runsInAuthoring,
                                           uint8_t hooks, uint32_t size, uint8_t traits) {
  TypeRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byType.find(type);
  // Registering a type again returns its first entry, and the new arguments are ignored.
  if (it != r.byType.end()) return *it->second;
  // The last index given out is 4095, the largest that fits the 12 bits of Component::typeIndex_.
  if (r.next >= kMaxComponentTypes) throw std::length_error("too many component types registered");
  // Allocated on its own, so ref stays valid when ownership moves into the map below.
  auto entry = std::make_unique<ComponentType>(
      ComponentType{DottedTypeName(type), std::type_index(type), create, clone, runsInAuthoring, hooks, r.next, size,
                    traits});
  const ComponentType& ref = *entry;
  gTypesByIndex[r.next++] = &ref;
  r.byName[ref.name] = &ref;
  r.byType.emplace(type, std::move(entry));
  return ref;
}
}  // namespace detail


std::vector<const ComponentType*> RegisteredComponentTypes() {
  TypeRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  // Starts at 1 to skip the empty entry; with next at 4 this copies indices 1 to 3.
  return std::vector<const ComponentType*>(gTypesByIndex + 1, gTypesByIndex + r.next);
}

const ComponentType* FindComponentType(std::string_view name) {
  TypeRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

}  // namespace platform
