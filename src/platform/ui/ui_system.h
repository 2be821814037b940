#pragma once
/// The UI service of a runtime: lays out the canvases and delivers the pointer to controls.
///
/// Made by the first Canvas that is created (`runtime.Service<UiSystem>()`). In the input
/// phase of every frame (`AfterInput`) it lays out every live canvas, finds what the
/// pointer is over and delivers press, drag and release:
///  - The pointer hits the top-most raycast target under it: an enabled Image or Text
///    with `raycastTarget`, or a Joystick's region, on an active object with a
///    RectTransform. Canvases with a higher sort order lie over lower ones (equal ones:
///    later over earlier); inside a canvas later siblings lie over earlier ones and
///    children over their parents. A CanvasGroup with `blocksRaycasts` off lets the
///    pointer through its whole subtree.
///  - The hit goes to the nearest enabled control on the hit object or above it (a label
///    on a button presses the button). A control that is not interactable ignores it,
///    and the hit still stops there: a disabled button covers what lies below it.
///  - The control that took the press holds the pointer until the release: it gets a
///    drag every frame, and the release tells it whether the pointer is over it again.
///    It loses the pointer (cancel) when it is deactivated, disabled, destroyed or made
///    non-interactable, or when it sits in a scroll view and the pointer has travelled
///    beyond the view's drag threshold (the view takes the pointer over, scroll_rect.h).
///  - The mouse wheel goes to the scroll view under the pointer, if any.
/// Game code asks `PointerOverUi()` to ignore taps that belong to the UI.
///
/// Press and release arriving in one frame are taken at the frame's final pointer
/// position, the press first (a tap within one frame is a click).

#include "platform/runtime/runtime.h"
#include "platform/scene/object.h"
#include "platform/ui/button.h"
#include "platform/ui/element.h"

#include <cstdint>
#include <vector>

namespace platform::ui {

class Canvas;
class DrawList;
class ScrollRect;

class UiSystem final : public RuntimeService {
 public:
  explicit UiSystem(Runtime& runtime);
  ~UiSystem() override;

  /// What the pointer lands on at a screen point. Plain pointers for use at once; keep a
  /// `Ref` to hold on to either across frames.
  struct Hit {
    SceneObject* object = nullptr;  ///< the top-most raycast target; null: no UI there
    Control* control = nullptr;     ///< the control that would take it; null: none
  };

  /// The top-most raycast target at `screen` (pixels), as laid out now.
  Hit HitTest(Vector2 screen);

  /// True when the pointer is over a raycast target this frame, or a press that began on
  /// the UI is still held (until and including the frame of its release).
  bool PointerOverUi() const { return overUi_ || pressOnUi_; }
  /// The top-most raycast target under the pointer this frame, or null.
  SceneObject* HoveredObject() const { return hovered_.Get(); }
  /// The control that holds the pointer, or null.
  Control* PointerOwner() const { return owner_.Get(); }

  /// Lays out every live canvas now (the input phase and the draw list do it themselves).
  void UpdateLayout();
  /// Live root canvases in painting order. Valid until the next call.
  const std::vector<Canvas*>& Canvases();

  /// See draw_list.h.
  void BuildDrawList(DrawList& out);

  void AfterInput(Runtime& runtime) override;

 private:
  friend class Canvas;
  struct Paint;

  void Register(Canvas& canvas);
  bool HitObject(SceneObject& object, Vector2 screen, Hit& out);
  void ResolveControl(Hit& hit) const;
  void Press(const Hit& hit, Vector2 screen);
  void Drag(const Hit& hit, Vector2 screen);
  void Release(const Hit& hit, Vector2 screen);
  void DropOwner();
  /// The nearest enabled ScrollRect on `from` or above it, within its canvas; null: none.
  ScrollRect* EnclosingScroll(SceneObject& from) const;
  template <class F>
  void Guarded(Control& control, const char* moment, F&& f);
  void PaintObject(SceneObject& object, float alpha, bool interactable, Paint& paint);

  Runtime& runtime_;
  std::vector<Ref<Canvas>> canvases_;  // every canvas created, in creation order
  std::vector<Canvas*> ordered_;
  uint64_t nextOrder_ = 1;
  Ref<Control> owner_;
  Vector2 pressAt_{0.0f};   // where the owner's press went down
  Ref<ScrollRect> scrollAbove_;  // the scroll view the owner sits in, until it takes over
  Ref<SceneObject> hovered_;
  bool overUi_ = false;
  bool pressOnUi_ = false;
  bool pressEnded_ = false;
  struct ButtonLook {
    const Image* graphic;
    ControlState state;
    Color tint;
  };
  std::vector<ButtonLook> looks_;  // buttons whose subtree is being painted
};

}  // namespace platform::ui
