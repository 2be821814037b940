#pragma once
/// Shared pieces of the UI components.
///
/// Every UI component derives from `UiComponent`, which names its kind; the UI walks
/// (layout, pointer hit tests, the draw list) recognise UI components by their registered
/// type (`AsUi`), so every concrete UI component type is final.
/// `Graphic` is what paints (images, texts) and what the pointer can hit; `Control` is
/// what reacts to the pointer (buttons, sliders, joysticks). Controls are driven by the
/// `UiSystem` service in the input phase of the frame, never by their own per-frame moments.

#include "platform/events/event.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <cstdint>

namespace platform::ui {

enum class UiKind : uint8_t { RectTransform, Canvas, CanvasGroup, Image, Text, Button, Slider, Joystick, ScrollRect };

/// Base of the UI components; not for game components (derive from `Component`).
class UiComponent : public Component {
 public:
  UiKind Kind() const { return kind_; }

 protected:
  explicit UiComponent(UiKind kind) : kind_(kind) {}
  UiComponent(const UiComponent&) = default;

 private:
  UiKind kind_;
};

/// Run-time state that a copy of its owner does not take over (a copied button is not
/// pressed, a copied joystick is not held). Reads as a value-initialised T after a copy.
template <class T>
class Transient {
 public:
  Transient() = default;
  Transient(const Transient&) {}
  Transient& operator=(const Transient&) {
    value_ = T{};
    return *this;
  }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }

 private:
  T value_{};
};

/// An `Event` whose handlers belong to this instance: a copy (an instantiated template)
/// starts with no handlers, so a copied button never calls the listeners of its original.
template <class... Args>
class InstanceEvent : public Event<Args...> {
 public:
  InstanceEvent() = default;
  InstanceEvent(const InstanceEvent&) : Event<Args...>() {}
  InstanceEvent& operator=(const InstanceEvent&) {
    this->Clear();
    return *this;
  }
};

/// Something painted on a canvas: an image or a text.
class Graphic : public UiComponent {
 public:
  /// Tint; its alpha is multiplied by the CanvasGroup alphas above.
  Color color = Color::White();
  /// When false the pointer passes through it to what lies below.
  bool raycastTarget = true;

  void VisitFields(FieldVisitor& v) override;

 protected:
  using UiComponent::UiComponent;
  Graphic(const Graphic&) = default;

 private:
  friend class UiSystem;
  Transient<bool> warnedNoRect_;  // the missing RectTransform was reported once
};

/// Something that reacts to the pointer. The `UiSystem` calls the pointer moments in the
/// input phase: down when a press lands on it, drag every frame while it holds the
/// pointer, up at the release (`over`: the release landed on this same control), cancel
/// when it loses the pointer otherwise (deactivated, disabled, made non-interactable).
class Control : public UiComponent {
 public:
  /// The control's own switch; see `IsInteractable` for the effective state.
  bool interactable = true;

  /// Own switch on, enabled on an active object, and no enabled CanvasGroup on its
  /// object or above switches interaction off.
  bool IsInteractable() const;

 protected:
  using UiComponent::UiComponent;
  Control(const Control&) = default;

  virtual void PointerDown(Vector2 /*screen*/) {}
  virtual void PointerDrag(Vector2 /*screen*/, bool /*over*/) {}
  virtual void PointerUp(Vector2 /*screen*/, bool /*over*/) {}
  virtual void PointerCancel() {}

 private:
  friend class UiSystem;
};

/// The UI component behind `c`, or null when it is not one. The UI component types are
/// final, so the registered type tells without a cast (the UI walks call this per component).
UiComponent* AsUi(Component& c);
/// The first live UI component of `kind` on `object`, or null.
UiComponent* FindUi(const SceneObject& object, UiKind kind);

/// Product of the alphas of the enabled CanvasGroups on `object` and above (0..1), and
/// whether all of them allow interaction.
float GroupAlpha(const SceneObject& object);
bool GroupsInteractable(const SceneObject& object);

}  // namespace platform::ui
