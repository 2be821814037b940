#pragma once
/// Scene objects: a named node of a scene's tree with a transform and components.
///
/// A scene owns its root objects; an object owns its children and its components. Other
/// code keeps `Ref<SceneObject>` or `Ref<Component>`, never raw pointers, across frames.
/// Objects that belong to no scene are object templates: they hold components and field
/// values but never receive lifecycle moments.

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/scene/pool_vector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Scene;
class SceneObject;

/// Placement of a scene object: local position, rotation and scale relative to the
/// parent, with the world placement derived on demand. Objects with children cache it
/// (their children read it); the others, most of a level's objects, derive it from
/// their parent's at each read.
class Transform {
 public:
  Transform() = default;
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  /// The scene object whose transform this is.
  SceneObject& Owner() const;

  const Vector3& LocalPosition() const { return localPosition_; }
  const Quaternion& LocalRotation() const { return localRotation_; }
  const Vector3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const Vector3& p);
  void SetLocalRotation(const Quaternion& r);
  void SetLocalScale(const Vector3& s);

  Vector3 Position() const;
  Quaternion Rotation() const;
  /// Both at once: an object without children derives its world pose at each read.
  void GetPositionAndRotation(Vector3& position, Quaternion& rotation) const;
  /// All three at once (a collider's pose sync reads them every time its object moves).
  void GetPositionRotationAndScale(Vector3& position, Quaternion& rotation, Vector3& scale) const;
  /// World scale as the product of the local scales up the chain (ignores skew).
  Vector3 LossyScale() const;
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& r);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& r);

  Vector3 Forward() const { return Rotation() * vec::Forward; }
  Vector3 Up() const { return Rotation() * vec::Up; }
  Vector3 Right() const { return Rotation() * vec::Right; }

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const;
  Matrix4 LocalToWorldMatrix() const;

  /// Turns the forward axis towards `target` with `up` as the up hint.
  void LookAt(const Vector3& target, const Vector3& up = vec::Up);

  /// Parent's transform, or null for a root object.
  Transform* Parent() const;
  /// Moves the object under `parent` (null: a root of its scene), at the end of the
  /// parent's children. With `worldPositionStays` the world placement is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  size_t ChildCount() const;
  Transform& Child(size_t index) const;
  /// Direct child by name, or a path of names separated by '/'; null when absent.
  Transform* Find(std::string_view path) const;

  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(-1); }

 private:
  friend class SceneObject;
  friend class Runtime;
  struct WorldPose {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f};
  };
  void MarkDirty();
  /// The world pose, brought up to date (and the object no longer dirty).
  WorldPose World() const;
  /// From the parent's world pose and the local one.
  WorldPose DeriveWorld() const;
  /// Gives the object a cached world pose (it is about to have a child).
  void KeepWorld();

  Vector3 localPosition_{0.0f};
  Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 localScale_{1.0f};
  // The cached world pose of an object with children (a pool block); null for the others.
  mutable WorldPose* world_ = nullptr;
  // Set by a change of this pose or one above; cleared by a read. A dirty object's
  // descendants are all dirty. Kept in a spare byte of the owner (`poseDirty_`): the
  // transform is then six words, 8 bytes less for each of a level's 200,000 objects.
  bool Dirty() const;
  void SetDirty(bool dirty) const;
};

class SceneObject final : public Object {
 public:
  /// A detached object (a template, or one about to be added to a scene).
  explicit SceneObject(Name name = Name("GameObject"));
  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;

  const Name& GetName() const { return name_; }
  void SetName(Name name) { name_ = name; }
  const Name& GetTag() const { return tag_; }
  void SetTag(Name tag) { tag_ = tag; }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// Layer 0..31; ray casts and contacts filter on it.
  int GetLayer() const { return layer_; }
  void SetLayer(int layer);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  /// The scene that holds this object; null for templates.
  Scene* GetScene() const { return scene_; }
  Runtime* GetRuntime() const;
  /// True when the object belongs to a scene that receives lifecycle moments.
  bool IsLive() const;

  bool ActiveSelf() const { return activeSelf_; }
  /// Active itself and all its parents are active.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates the object; its subtree follows. Deactivating stops the
  /// routines of every component below and calls OnDisabled on the live ones.
  void SetActive(bool active);

  /// Adds a component of type T. On a live, active object its OnCreated and OnEnabled
  /// run inside this call, its OnStart before its first frame.
  template <class T, class... A>
  T& AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    Attach(std::move(c), ComponentTypeOf<T>());
    return ref;
  }
  /// Adds a component made elsewhere (scene loading, cloning).
  Component& AddComponent(std::unique_ptr<Component> component, const ComponentType& type);

  /// First live component of type T (or derived from it), or null.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->IsDestroyed()) continue;
      if (auto* t = ComponentAs<T>(c.get())) return t;
    }
    return nullptr;
  }
  /// Every live component of type T (or derived from it), in the order they were added.
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
    return out;
  }
  /// The first T on this object or below it (depth first), or null.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  /// Every T on this object and below it (depth first).
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  /// The first T on this object or above it: this object first, then its parent, up to
  /// the root; null when none has one. Objects inactive in the hierarchy are skipped
  /// unless `includeInactive`. (A trigger contact names the collider's object, often a
  /// child of the one that holds the behaviour: `other.GetComponentInParent<Entity>()`.)
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const SceneObject* o = this; o; o = o->parent_) {
      if (!includeInactive && !o->activeInHierarchy_) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  size_t ComponentCount() const { return components_.size(); }
  Component& ComponentAt(size_t index) const { return *components_[index]; }

  size_t ChildCount() const { return children_.size(); }
  SceneObject& ChildAt(size_t index) const { return *children_[index]; }
  /// A new child at the end of this object's children (also for templates).
  SceneObject& CreateChild(Name name);

  /// Calls `f` on this object and every object below it, parents before children.
  template <class F>
  void ForEachInTree(F&& f) {
    f(*this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->ForEachInTree(f);
  }

  /// Has `component` (one of this object's) told through `OnTransformChanged` whenever the
  /// world placement changes, until `Unwatch`. Colliders use it so that only moved ones
  /// are synced; renderers to upload only moved instances.
  void WatchTransform(Component& component);
  void UnwatchTransform(Component& component);

 private:
  friend class Transform;
  friend class Scene;
  friend class Runtime;
  friend class Component;

  void Attach(std::unique_ptr<Component> component, const ComponentType& type);
  /// Appends `child` (whose parent is already this object) to the children.
  SceneObject& AdoptChild(std::unique_ptr<SceneObject> child);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
    for (const auto& child : children_) child->CollectInChildren(out, includeInactive);
  }
  void RecomputeActive(bool parentActive);
  void SetSceneRecursive(Scene* scene);

  // Small fields first: they fill the tail of Object (a level holds 200,000 objects).
  uint8_t layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyQueued_ = false;
  uint8_t watchers_ = 0;  // components that watch the transform
  mutable bool poseDirty_ = false;  // the transform's (see Transform::Dirty)
  // Bit i: the component at position i (of the first 16) is of a type that overrides
  // OnTriggerEnter. A contact then reads only those components, not all of the object's.
  uint16_t triggerListeners_ = 0;
  void NoteComponentAdded(const ComponentType& type) {
    const size_t at = components_.size() - 1;
    if (at < kTriggerListenerBits && (type.hooks & kOnTriggerEnterBit)) triggerListeners_ |= static_cast<uint16_t>(1u << at);
  }
  void NoteComponentsShifted();
  static constexpr size_t kTriggerListenerBits = 16;
  Name name_;
  Name tag_;
  Transform transform_;
  Scene* scene_ = nullptr;
  SceneObject* parent_ = nullptr;
  SparsePoolVector<std::unique_ptr<SceneObject>> children_;  // a hair unit has none
  PoolVector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return owner_->GetComponentInParent<T>(includeInactive);
}

inline Transform& Component::GetTransform() const { return owner_->GetTransform(); }
// Inline: the runtime asks both of every component of a cut unit.
inline Scene* Component::GetScene() const { return owner_ ? owner_->GetScene() : nullptr; }
inline bool Component::IsActiveAndEnabled() const {
  return enabled_ && !IsDestroyed() && owner_ && owner_->ActiveInHierarchy() && !owner_->IsDestroyed();
}

// A transform lives only inside its scene object, so the owner is found from its own
// address (a pointer per object less; 200,000 objects a level).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline SceneObject& Transform::Owner() const {
  return *reinterpret_cast<SceneObject*>(reinterpret_cast<char*>(const_cast<Transform*>(this)) -
                                         offsetof(SceneObject, transform_));
}
#pragma GCC diagnostic pop
inline bool Transform::Dirty() const { return Owner().poseDirty_; }
inline void Transform::SetDirty(bool dirty) const { Owner().poseDirty_ = dirty; }

}  // namespace platform
