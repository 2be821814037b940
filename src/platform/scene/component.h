#pragma once
/// Scene components: behaviour attached to a scene object, called by the runtime at the
/// lifecycle moments.
///
/// Moments, in order of a component's life (see docs/runtime.md for the frame phases):
///   OnCreated     once, as soon as the component exists in a live scene (a scene being
///                 loaded calls it for all its components after the scene is built)
///   OnEnabled     each time the component and its object become active; the first one
///                 follows OnCreated at once
///   OnStart       once, before the component's first frame, after every component of
///                 a newly loaded scene has been created and enabled
///   OnPhysicsStep every fixed physics step;  OnTriggerEnter during the step, once per
///                 contact start
///   OnUpdate      every frame;  OnLateUpdate after every component's OnUpdate
///   OnDisabled    each time it stops being active and enabled
///   OnDestroyed   once, when it is released
///
/// Per-step and per-frame moments reach a component only after its OnStart. A component
/// that keeps the default (empty) version of a per-frame moment is dropped from that list
/// after its first call, so components without per-frame work cost nothing per frame.
/// An exception thrown by a moment is logged with the component and object it came from
/// and ends that one call only.

#include "platform/scene/object.h"
#include "platform/serialization/fields.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <typeindex>

namespace platform {

class Collider;
class Component;
class Runtime;
class Scene;
class SceneObject;
class Transform;
class Routine;

/// Identifies a running routine; stays safe to use after the routine ended.
struct RoutineHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool IsNull() const { return index == 0; }
};

/// The per-frame lists a component can sit in.
enum class FrameHook : uint8_t { Update = 0, LateUpdate = 1, PhysicsStep = 2 };
inline constexpr size_t kFrameHookCount = 3;

/// What the runtime knows of a component type: its name, how to make and copy one.
struct ComponentType {
  std::string name;  ///< full name with dots, e.g. "Templates.Observer"
  std::type_index type;
  Component* (*create)();
  Component* (*clone)(const Component&);
  bool runsInAuthoring;  ///< also runs while a scene is being authored
  /// Moments the type overrides (bit 0 update, 1 late update, 2 physics step, 3 trigger
  /// enter, 4 OnDisabled, 5 OnDestroyed): components never sit in lists whose moment they
  /// do not override, and the runtime does not call an OnDisabled or OnDestroyed that does
  /// nothing.
  uint8_t hooks = 0b111111;
  /// Position in the registry (components store this instead of a pointer).
  uint16_t index = 0;
  /// sizeof of the type (memory accounting in tools and benchmarks).
  uint32_t size = 0;
  /// What a base class tells of each type derived from it, decided at compile time by
  /// `T::template TypeTraitBits<T>()` where the base declares one (the entity components
  /// say whether they have per-frame work); 0 for other types.
  uint8_t traits = 0;
};

/// `ComponentType::hooks` bit of a type that overrides OnTriggerEnter.
inline constexpr uint8_t kOnTriggerEnterBit = 0b1000;
/// `ComponentType::hooks` bit of a type that overrides OnDisabled.
inline constexpr uint8_t kOnDisabledBit = 0b10000;
/// `ComponentType::hooks` bit of a type that overrides OnDestroyed.
inline constexpr uint8_t kOnDestroyedBit = 0b100000;

/// Most component types one process can register.
inline constexpr size_t kMaxComponentTypes = 4096;

namespace detail {
extern const ComponentType* gTypesByIndex[kMaxComponentTypes];
/// The registered type at `index`. Inline: the runtime reads a type's moments on every cut.
inline const ComponentType& ComponentTypeAt(uint16_t index) { return *gTypesByIndex[index]; }
}  // namespace detail

/// Every registered component type, in registration order (tools and tests).
std::vector<const ComponentType*> RegisteredComponentTypes();

/// Dotted full name of a C++ type ("Templates::Observer" becomes "Templates.Observer").
std::string DottedTypeName(const std::type_info& type);

class Component : public Object {
 public:
  ~Component() override;

  SceneObject& GetSceneObject() const { return *owner_; }
  /// Whether the component belongs to an object yet (one made on its own does not).
  bool IsAttached() const { return owner_ != nullptr; }
  Transform& GetTransform() const;
  /// The scene that holds the object; null for a component of an object template.
  Scene* GetScene() const;
  /// The runtime of that scene; null for a component of an object template.
  Runtime* GetRuntime() const;

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled, on an object that is active in its hierarchy, not destroyed.
  bool IsActiveAndEnabled() const;

  /// First component of type T on the same scene object (platform look-up).
  template <class T>
  T* GetComponent() const;
  /// First T on this component's object or on one above it (see SceneObject).
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  /// Starts `routine` now: it runs up to its first wait inside this call. The routine
  /// stops when this component's object is deactivated or destroyed. Throws
  /// `std::logic_error` naming the object when it is not active.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  /// The editor-set fields (see serialization/fields.h). Default: none.
  virtual void VisitFields(FieldVisitor& visitor);

  const ComponentType& Type() const { return detail::ComponentTypeAt(typeIndex_); }

  // Lifecycle moments: called by the runtime only.
  virtual void OnCreated() {}
  virtual void OnEnabled() {}
  virtual void OnStart() {}
  virtual void OnUpdate();
  virtual void OnLateUpdate();
  virtual void OnPhysicsStep();
  virtual void OnTriggerEnter(Collider& other);
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}

  /// The world placement of the object changed; called only while the object watches
  /// for this component (`SceneObject::WatchTransform`).
  virtual void OnTransformChanged() {}

 protected:
  Component() = default;
  /// Copies the fields of a derived type; identity, owner and life state start fresh.
  Component(const Component& other);

  /// Stops (or resumes) calls of one per-frame moment for this component.
  void SetFrameHookEnabled(FrameHook hook, bool enabled);

  /// One bit a derived type may keep in the header instead of a field of its own (entity
  /// components say with it whether they have per-frame work: a field would cost a word
  /// in each of a level's 200,000 units). False in a new component; copied with it.
  bool OwnFlag() const { return ownFlag_; }
  void SetOwnFlag(bool on) { ownFlag_ = on; }

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Runtime;
  friend class RoutineScheduler;
  template <class T>
  friend T* ComponentAs(Component* c);

  // Past this many running routines the count stops: deactivation then searches.
  static constexpr uint8_t kRoutineCountStuck = 127;

  /// Takes the moments the type overrides (at attachment).
  void SetType(const ComponentType& type) {
    typeIndex_ = type.index;
    hooksWanted_ = type.hooks & 0b111;
    triggerHook_ = (type.hooks & kOnTriggerEnterBit) != 0;
  }

  // Small fields first, after the eight bytes of the id: the header of a component is
  // 32 bytes (a scene holds hundreds of thousands of components, so every word counts).
  uint16_t typeIndex_ : 12 = 0;            // the registered type (see ComponentTypeAt)
  uint16_t hooksWanted_ : 3 = 0b111;       // per-frame moments still wanted
  bool listed_ : 1 = false;                // in a per-frame list: see serialOrRow_
  bool enabled_ : 1 = true;
  bool created_ : 1 = false;
  bool started_ : 1 = false;
  bool startQueued_ : 1 = false;
  bool finished_ : 1 = false;              // OnDestroyed has run
  bool wasLive_ : 1 = false;               // enabled and active when last checked
  bool triggerHook_ : 1 = true;            // keeps receiving OnTriggerEnter
  bool watchesTransform_ : 1 = false;      // told of its object's moves
  uint8_t routineCount_ : 7 = 0;           // running routines; stays at kRoutineCountStuck once there (then counted as many)
  bool ownFlag_ : 1 = false;               // the derived type's (see OwnFlag)
  // The creation order inside the runtime; while `listed_`, the row of the runtime's
  // table of list positions instead, which keeps the creation order meanwhile.
  uint32_t serialOrRow_ = 0;
  SceneObject* owner_ = nullptr;
};

namespace detail {
const ComponentType& RegisterComponentType(const std::type_info& type, Component* (*create)(),
                                           Component* (*clone)(const Component&), bool runsInAuthoring,
                                           uint8_t hooks, uint32_t size, uint8_t traits);

// SHEARBALL_HOOK_BIT: whether T declares its own version of a moment. A moment that T
// hides from outside counts as overridden; its empty default then takes the component
// out of the list after the first call.
}  // namespace detail

#define SHEARBALL_HOOK_BIT(T, Moment, MemberType, Bit)                                    \
  [] {                                                                                    \
    if constexpr (requires { &T::Moment; }) {                                             \
      return std::is_same_v<decltype(&T::Moment), MemberType> ? 0 : (Bit);               \
    } else {                                                                              \
      return (Bit);                                                                       \
    }                                                                                     \
  }()
namespace detail {
using PlainMoment = void (Component::*)();
using TriggerMoment = void (Component::*)(Collider&);
}  // namespace detail

/// Components that set `static constexpr bool kRunsInAuthoring = true;` also run while a
/// scene is authored (the runtime's authoring mode).
template <class T>
const ComponentType& ComponentTypeOf() {
  static_assert(alignof(T) <= detail::kPoolAlignment, "components come from pools of eight-byte alignment");
  static const ComponentType& type = [] () -> const ComponentType& {
    constexpr bool authoring = [] {
      if constexpr (requires { T::kRunsInAuthoring; }) {
        return static_cast<bool>(T::kRunsInAuthoring);
      } else {
        return false;
      }
    }();
    Component* (*create)() = nullptr;
    if constexpr (std::is_default_constructible_v<T>) create = [] () -> Component* { return new T(); };
    Component* (*clone)(const Component&) = nullptr;
    if constexpr (std::is_copy_constructible_v<T>)
      clone = [](const Component& c) -> Component* { return new T(static_cast<const T&>(c)); };
    constexpr uint8_t hooks = static_cast<uint8_t>(
        SHEARBALL_HOOK_BIT(T, OnUpdate, detail::PlainMoment, 1) |
        SHEARBALL_HOOK_BIT(T, OnLateUpdate, detail::PlainMoment, 2) |
        SHEARBALL_HOOK_BIT(T, OnPhysicsStep, detail::PlainMoment, 4) |
        SHEARBALL_HOOK_BIT(T, OnTriggerEnter, detail::TriggerMoment, kOnTriggerEnterBit) |
        SHEARBALL_HOOK_BIT(T, OnDisabled, detail::PlainMoment, kOnDisabledBit) |
        SHEARBALL_HOOK_BIT(T, OnDestroyed, detail::PlainMoment, kOnDestroyedBit));
    constexpr uint8_t traits = [] {
      if constexpr (requires { T::template TypeTraitBits<T>(); }) {
        return static_cast<uint8_t>(T::template TypeTraitBits<T>());
      } else {
        return uint8_t{0};
      }
    }();
    return detail::RegisterComponentType(typeid(T), create, clone, authoring, hooks, sizeof(T), traits);
  }();
  return type;
}

/// Registers T by name at start-up so scene files can name it. Put in one .cpp per type:
///     SHEARBALL_COMPONENT(GameCore::Hairs::HairSlice);
#define SHEARBALL_COMPONENT(T)                                                        \
  namespace {                                                                         \
  [[maybe_unused]] const ::platform::ComponentType& SHEARBALL_CAT(kComponentType_, __LINE__) = \
      ::platform::ComponentTypeOf<T>();                                               \
  }
#define SHEARBALL_CAT_INNER(a, b) a##b
#define SHEARBALL_CAT(a, b) SHEARBALL_CAT_INNER(a, b)

namespace detail {
/// For one target type T, what each registered component type knows of it: 0 not asked
/// yet, 1 not a T, else (offset of the T part << 2) | 2. Filled by one dynamic cast per
/// (T, component type) pair, then read without one; racing fills write the same value.
template <class T>
struct CastTable {
  static inline std::atomic<int64_t> entries[kMaxComponentTypes] = {};
};

template <class T>
T* CastSlow(Component* c, std::atomic<int64_t>& entry) {
  T* t = dynamic_cast<T*>(c);
  const int64_t offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : 0;
  entry.store(t ? (offset * 4) | 2 : 1, std::memory_order_relaxed);
  return t;
}
}  // namespace detail

/// `c` as a T (T or derived from it), or null. Decided by the component's registered
/// type, never by a dynamic cast after the first look-up of each pair: look-ups run on
/// every frame and every cut.
template <class T>
T* ComponentAs(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    const uint16_t exact = ComponentTypeOf<T>().index;
    if (c->typeIndex_ == exact) return static_cast<T*>(c);
    if constexpr (std::is_final_v<T>) {
      return nullptr;
    } else {
      std::atomic<int64_t>& entry = detail::CastTable<T>::entries[c->typeIndex_];
      const int64_t known = entry.load(std::memory_order_relaxed);
      if (known == 1) return nullptr;
      if (known == 0) return detail::CastSlow<T>(c, entry);
      return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + (known >> 2));
    }
  }
}

/// Every registered component type, by name; null when none has that name.
const ComponentType* FindComponentType(std::string_view name);

}  // namespace platform
