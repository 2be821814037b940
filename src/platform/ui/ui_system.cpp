/*
 * Runs the UI each frame: lays out the canvases, finds what lies under the pointer, sends presses,
 * drags, releases and the wheel to controls, and turns the object trees into draw commands. Hit
 * tests walk the trees in the reverse of the painting order, so what is painted last is hit first.
 * One control at a time holds the pointer, in `owner_`, from its press until a release or a
 * cancel. Layout comes before both hit tests and painting, because both read placements through
 * PlacementNow.
 */
#include "platform/ui/ui_system.h"

#include "platform/log/log.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

// Sections: canvases and layout · hit tests · pointer dispatch · the draw list

namespace platform::ui {

UiSystem::UiSystem(Runtime& runtime) : runtime_(runtime) {
  ordered_.reserve(8);
  looks_.reserve(8);
}

UiSystem::~UiSystem() = default;

// ---------------------------------------------------------------------------
// [SECTION] Canvases and layout
// ---------------------------------------------------------------------------

void UiSystem::Register(Canvas& canvas) {
  // The running number settles the order of canvases with equal sort orders: the one registered
  // later is painted later and hit first.
  canvas.order_ = nextOrder_++;
  canvases_.push_back(Ref<Canvas>(canvas));
}

// The result is a shared list that the next call rebuilds, so don't keep the reference across
// calls. Dead references are dropped first, which lets the loop below use each pointer without a
// null test.
const std::vector<Canvas*>& UiSystem::Canvases() {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& c) { return !c.IsValid(); }),
                  canvases_.end());
  ordered_.clear();
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* c = ref.Get();
    if (c->IsActiveAndEnabled() && c->IsRoot()) ordered_.push_back(c);
  }
  std::sort(ordered_.begin(), ordered_.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->order_ < b->order_;
  });
  return ordered_;
}

void UiSystem::UpdateLayout() {
  for (Canvas* c : Canvases()) {
    // The canvas is updated before its size is used for the root rectangle and for the children's
    // frame.
    c->UpdateLayout();
    SceneObject& root = c->GetSceneObject();
    if (auto* rt = static_cast<RectTransform*>(FindUi(root, UiKind::RectTransform))) rt->DriveByCanvas(c->Size());
    // The frame's origin is the middle of the canvas, whatever pivot the root's own rectangle has.
    LayoutChildren(root, {c->Size(), Vector2(0.5f)}, true);
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Hit tests
// ---------------------------------------------------------------------------

UiSystem::Hit UiSystem::HitTest(Vector2 screen) {
  Hit hit;
  const std::vector<Canvas*>& canvases = Canvases();
  // Canvases are sorted back to front, so the search starts at the end and stops at the first
  // canvas that is hit.
  for (size_t i = canvases.size(); i-- > 0;)
    if (HitObject(canvases[i]->GetSceneObject(), screen, hit)) break;
  ResolveControl(hit);
  return hit;
}

// Top-most first: the last child's subtree, ..., the first child's, then the object itself.
bool UiSystem::HitObject(SceneObject& object, Vector2 screen, Hit& out) {
  if (object.IsDestroyed() || !object.ActiveInHierarchy()) return false;
  RectTransform* rect = nullptr;
  bool target = false;
  bool clips = false;
  for (size_t i = 0; i < object.ComponentCount(); ++i) {
    UiComponent* u = AsUi(object.ComponentAt(i));
    if (!u || u->IsDestroyed()) continue;
    switch (u->Kind()) {
      case UiKind::CanvasGroup:
        // A group that does not block raycasts takes its whole subtree out of the search, its own
        // object included.
        if (u->IsEnabled() && !static_cast<CanvasGroup*>(u)->blocksRaycasts) return false;
        break;
      case UiKind::ScrollRect:
        if (u->IsEnabled() && static_cast<ScrollRect*>(u)->clipContent) clips = true;
        break;
      case UiKind::RectTransform:
        if (!rect) rect = static_cast<RectTransform*>(u);
        break;
      case UiKind::Image:
      case UiKind::Text:
        if (u->IsEnabled() && static_cast<Graphic*>(u)->raycastTarget) target = true;
        break;
      case UiKind::Joystick:
        if (u->IsEnabled()) target = true;
        break;
      default:
        break;
    }
  }
  // A clipping scroll view shows (and lets the pointer reach) its subtree only inside itself.
  const bool childrenReachable = !clips || (rect && rect->PlacementNow().Contains(screen));
  if (childrenReachable)
    for (size_t i = object.ChildCount(); i-- > 0;)
      if (HitObject(object.ChildAt(i), screen, out)) return true;
  if (target && rect && rect->PlacementNow().Contains(screen)) {
    out.object = &object;
    return true;
  }
  return false;
}

// Climbs from the object that was hit to the nearest enabled control, so a tap on an icon below a
// button finds the button. A control that is enabled but not interactable is still the answer:
// Press then refuses it, and the press does not pass on to a control further up.
void UiSystem::ResolveControl(Hit& hit) const {
  for (SceneObject* o = hit.object; o;) {
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
      UiComponent* u = AsUi(o->ComponentAt(i));
      if (!u || u->IsDestroyed() || !u->IsEnabled()) continue;
      if (u->Kind() == UiKind::Button || u->Kind() == UiKind::Slider || u->Kind() == UiKind::Joystick ||
          u->Kind() == UiKind::ScrollRect) {
        hit.control = static_cast<Control*>(u);
        return;
      }
    }
    if (auto* c = static_cast<Canvas*>(FindUi(*o, UiKind::Canvas)); c && c->IsRoot()) return;  // the screen ends here
    Transform* parent = o->GetTransform().Parent();
    o = parent ? &parent->Owner() : nullptr;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Pointer dispatch
// ---------------------------------------------------------------------------

template <class F>
void UiSystem::Guarded(Control& control, const char* moment, F&& f) {
  // An exception from a control's handler is reported with the control and the moment's name and
  // stops here, so the remaining input of the frame is still dispatched.
  try {
    f();
  } catch (const std::exception& e) {
    runtime_.ReportException(control, moment, e.what());
  } catch (...) {
    runtime_.ReportException(control, moment, "unknown exception");
  }
}

void UiSystem::AfterInput(Runtime&) {
  // The press keeps counting as a UI press for the rest of the frame in which it ended; only the
  // next frame clears it.
  if (pressEnded_) {
    pressOnUi_ = false;
    pressEnded_ = false;
  }
  UpdateLayout();
  // The holder may have gone since the last frame.
  if (Control* c = owner_.Get()) {
    // A holder that was disabled or blocked in mid-press gets a cancel instead of a later
    // PointerUp.
    if (!c->IsInteractable()) DropOwner();
  } else {
    owner_.Reset();
  }

  const InputState& input = runtime_.Input();
  const Vector2 position = input.PointerPosition();
  // One hit test serves all the pointer events of the frame.
  const Hit hit = HitTest(position);
  overUi_ = hit.object != nullptr;
  hovered_ = hit.object;

  const bool pressed = input.PointerPressedThisFrame();
  const bool released = input.PointerReleasedThisFrame();
  const bool held = input.PointerHeld();
  // The order depends on the state at the end of the frame. A quick tap is pressed and released
  // but not held, so it runs Press, then Release. When the pointer is down again at the end,
  // Release runs first, so the old press ends before the new one begins.
  if (released && held) Release(hit, position);  // up, then down again within the frame
  if (pressed) Press(hit, position);
  if (held) Drag(hit, position);
  if (released && !held) Release(hit, position);
  if (const float wheel = input.WheelThisFrame(); wheel != 0.0f && hit.object)
    if (ScrollRect* scroll = EnclosingScroll(*hit.object)) Guarded(*scroll, "Wheel", [&] { scroll->Wheel(wheel); });
}

// Finds the nearest enabled scroll view, starting with `from` itself and going no higher than the
// root canvas.
ScrollRect* UiSystem::EnclosingScroll(SceneObject& from) const {
  for (SceneObject* o = &from; o;) {
    if (auto* s = static_cast<ScrollRect*>(FindUi(*o, UiKind::ScrollRect)); s && s->IsEnabled()) return s;
    if (auto* c = static_cast<Canvas*>(FindUi(*o, UiKind::Canvas)); c && c->IsRoot()) return nullptr;
    Transform* parent = o->GetTransform().Parent();
    o = parent ? &parent->Owner() : nullptr;
  }
  return nullptr;
}

void UiSystem::Press(const Hit& hit, Vector2 screen) {
  pressOnUi_ = hit.object != nullptr;
  pressEnded_ = false;
  // A holder left over from an earlier press is cancelled before the new control is chosen.
  DropOwner();
  scrollAbove_.Reset();
  Control* c = hit.control;
  if (!c || !c->IsInteractable()) return;
  // Set before PointerDown runs, so the control holds the pointer even if its handler throws.
  owner_ = c;
  pressAt_ = screen;
  // A control inside a scroll view gives the pointer up to the view once it travels.
  if (c->Kind() != UiKind::ScrollRect) {
    Transform* parent = c->GetSceneObject().GetTransform().Parent();
    // The search starts at the parent, so only a view above the control's object can take the
    // pointer over.
    if (parent) scrollAbove_ = EnclosingScroll(parent->Owner());
  }
  Guarded(*c, "PointerDown", [&] { c->PointerDown(screen); });
}

void UiSystem::Drag(const Hit& hit, Vector2 screen) {
  Control* c = owner_.Get();
  if (!c) return;
  if (ScrollRect* scroll = scrollAbove_.Get()) {
    const Vector2 travel = screen - pressAt_;
    // Compares squares to avoid a root. With a threshold of 12, travel of (9, 8) gives 145 > 144
    // and hands over; (8, 8) gives 128 and does not.
    if (glm::dot(travel, travel) > scroll->dragThreshold * scroll->dragThreshold && scroll->IsInteractable()) {
      // Cleared so that the handover happens once per press.
      scrollAbove_.Reset();
      DropOwner();
      owner_ = static_cast<Control*>(scroll);
      c = scroll;
      // The view starts from the original press point, so the PointerDrag below moves the content
      // by the whole travel, threshold included.
      Guarded(*c, "PointerDown", [&] { c->PointerDown(pressAt_); });
    }
  }
  Guarded(*c, "PointerDrag", [&] { c->PointerDrag(screen, hit.control == c); });
}

void UiSystem::Release(const Hit& hit, Vector2 screen) {
  pressEnded_ = true;
  Control* c = owner_.Get();
  // Cleared before the call, so nothing holds the pointer while PointerUp runs or if it throws.
  owner_.Reset();
  if (!c) return;
  Guarded(*c, "PointerUp", [&] { c->PointerUp(screen, hit.control == c); });
}

void UiSystem::DropOwner() {
  Control* c = owner_.Get();
  owner_.Reset();
  if (c) Guarded(*c, "PointerCancel", [&] { c->PointerCancel(); });
}

// ---------------------------------------------------------------------------
// [SECTION] The draw list
// ---------------------------------------------------------------------------

struct UiSystem::Paint {
  // One Paint is passed by reference through a canvas's whole tree; PaintObject narrows the clip
  // for its children and restores it afterwards.
  DrawList& out;
  int32_t sortOrder;
  bool clipped = false;  // inside a clipping scroll view: only `clip` (pixels) shows
  Rect clip;
};

namespace {

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Builds a path from the top-most ancestor down, such as Screen/Panel/Label, for the warning.
std::string PathOf(const SceneObject& object) {
  std::string path = object.GetName().Str();
  for (const Transform* t = object.GetTransform().Parent(); t; t = t->Parent())
    path = t->Owner().GetName().Str() + "/" + path;
  return path;
}

Rect Intersect(const Rect& a, const Rect& b) { return {glm::max(a.min, b.min), glm::min(a.max, b.max)}; }

// Rectangles that only touch do not overlap: 0..10 and 10..20 share no area.
bool Overlaps(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The flag belongs to the graphic, so each one warns once and not every frame.
bool HasRect(const Graphic& g, const RectTransform* rect, bool& warned) {
  if (rect) return true;
  if (!warned) {
    warned = true;
    log::Warning("{} on '{}' has no RectTransform: it is not drawn", g.Type().name, PathOf(g.GetSceneObject()));
  }
  return false;
}

}  // namespace

void UiSystem::BuildDrawList(DrawList& out) {
  out.Clear();
  // Objects may have moved since the layout done for the pointer, so it is done again before
  // painting.
  UpdateLayout();
  for (Canvas* c : Canvases()) {
    looks_.clear();
    Paint paint{out, c->sortOrder};
    PaintObject(c->GetSceneObject(), 1.0f, true, paint);
  }
}

// Paints the object's own graphics, then its children, then a held joystick over them. `alpha` and
// `interactable` are passed by value, so a group's changes reach its subtree but not its siblings.
void UiSystem::PaintObject(SceneObject& object, float alpha, bool interactable, Paint& paint) {
  if (object.IsDestroyed() || !object.ActiveInHierarchy()) return;
  RectTransform* rect = nullptr;
  const Button* button = nullptr;
  const Joystick* joystick = nullptr;
  bool clips = false;
  // The graphics to paint, in component order (an object rarely holds more than a few).
  constexpr size_t kMaxGraphics = 8;
  UiComponent* graphics[kMaxGraphics];
  size_t graphicCount = 0;
  bool moreGraphics = false;
  for (size_t i = 0; i < object.ComponentCount(); ++i) {
    UiComponent* u = AsUi(object.ComponentAt(i));
    if (!u || u->IsDestroyed()) continue;
    switch (u->Kind()) {
      case UiKind::Image:
      case UiKind::Text:
        if (graphicCount < kMaxGraphics) graphics[graphicCount++] = u;
        else moreGraphics = true;
        break;
      case UiKind::CanvasGroup:
        if (u->IsEnabled()) {
          const auto* g = static_cast<CanvasGroup*>(u);
          // Nested groups multiply: 0.5 inside 0.5 shows at 0.25.
          alpha *= Clamp01(g->alpha);
          interactable = interactable && g->interactable;
        }
        break;
      case UiKind::RectTransform:
        if (!rect) rect = static_cast<RectTransform*>(u);
        break;
      case UiKind::Button:
        if (u->IsEnabled() && !button) button = static_cast<Button*>(u);
        break;
      case UiKind::Joystick:
        if (u->IsEnabled()) joystick = static_cast<Joystick*>(u);
        break;
      case UiKind::ScrollRect:
        if (u->IsEnabled() && static_cast<ScrollRect*>(u)->clipContent) clips = true;
        break;
      default:
        break;
    }
  }
  if (!(alpha > 0.0f)) return;  // nothing below can show
  // Commands wholly outside the clip are left out; the rest carry it.
  auto visible = [&](DrawCommand& cmd) {
    // Also writes the clip into the command, so it must run before the command is added.
    if (!paint.clipped) return true;
    cmd.clipped = true;
    cmd.clip = paint.clip;
    return Overlaps(cmd.placement.Bounds(), paint.clip);
  };

  // `looks_` is a stack: a button's look is there while its own object and subtree are painted,
  // and the resize at the end removes it.
  const size_t looksBefore = looks_.size();
  if (button) {
    ButtonLook look{button->TargetGraphic(), ControlState::Normal, button->normalColor};
    // A canvas group that is not interactable, here or above, also gives the button its disabled
    // look.
    if (!(button->interactable && interactable)) {
      look.state = ControlState::Disabled;
      look.tint = button->disabledColor;
    } else if (button->IsPressed()) {
      look.state = ControlState::Pressed;
      look.tint = button->pressedColor;
    }
    looks_.push_back(look);
  }

  // A crowded object (more graphics than the local list holds) is walked again in full.
  const size_t count = moreGraphics ? object.ComponentCount() : graphicCount;
  for (size_t i = 0; i < count; ++i) {
    UiComponent* u = moreGraphics ? AsUi(object.ComponentAt(i)) : graphics[i];
    if (!u || u->IsDestroyed() || !u->IsEnabled()) continue;
    if (u->Kind() == UiKind::Image) {
      auto& image = *static_cast<Image*>(u);
      if (!HasRect(image, rect, *image.warnedNoRect_)) continue;
      if (image.type == ImageType::Filled && !(image.FillAmount() > 0.0f)) continue;
      DrawCommand cmd;
      cmd.color = image.color;
      // Searched from the innermost button outwards, and only the first match applies, so tints of
      // nested buttons never combine.
      for (size_t k = looks_.size(); k-- > 0;) {
        if (looks_[k].graphic == &image) {
          cmd.state = looks_[k].state;
          cmd.color = Times(cmd.color, looks_[k].tint);
          break;
        }
      }
      // Group alpha comes on top of the tint: a colour alpha of 0.8, a tint of 0.5 and a group of
      // 0.5 give 0.2.
      cmd.color.a *= alpha;
      if (!(cmd.color.a > 0.0f)) continue;
      cmd.kind = DrawKind::Image;
      cmd.placement = rect->PlacementNow();
      cmd.source = image.Id();
      cmd.canvasSortOrder = paint.sortOrder;
      cmd.imageType = image.type;
      cmd.fillMethod = image.fillMethod;
      cmd.fillOrigin = image.fillOrigin;
      cmd.fillAmount = image.FillAmount();
      cmd.fillClockwise = image.fillClockwise;
      cmd.preserveAspect = image.preserveAspect;
      if (visible(cmd)) paint.out.Add(cmd, image.sprite, {});
    } else if (u->Kind() == UiKind::Text) {
      auto& text = *static_cast<Text*>(u);
      // An empty label is skipped before the rectangle test, so it causes no warning.
      if (text.text.empty() || !HasRect(text, rect, *text.warnedNoRect_)) continue;
      DrawCommand cmd;
      cmd.color = text.color;
      cmd.color.a *= alpha;
      if (!(cmd.color.a > 0.0f)) continue;
      cmd.kind = DrawKind::Text;
      cmd.placement = rect->PlacementNow();
      cmd.source = text.Id();
      cmd.canvasSortOrder = paint.sortOrder;
      // Canvas units become pixels: 36 at scale 1.5 is 54. The absolute value keeps the size
      // positive when the object is mirrored.
      cmd.fontSize = text.fontSize * std::abs(cmd.placement.scale.y);
      cmd.horizontalAlign = text.horizontalAlign;
      cmd.verticalAlign = text.verticalAlign;
      cmd.bold = text.bold;
      if (visible(cmd)) paint.out.Add(cmd, {}, text.text);
    }
  }

  // The object's own graphics were painted with the outer clip; only the children get the narrowed
  // one.
  const bool outerClipped = paint.clipped;
  const Rect outerClip = paint.clip;
  if (clips && rect) {
    const Rect viewport = rect->PlacementNow().Bounds();
    // A view inside another view shows only what both windows share: 0..100 and 40..160 leave
    // 40..100.
    paint.clip = outerClipped ? Intersect(outerClip, viewport) : viewport;
    paint.clipped = true;
  }
  for (size_t i = 0; i < object.ChildCount(); ++i) PaintObject(object.ChildAt(i), alpha, interactable, paint);
  // Restored for the joystick parts below and for the siblings painted next.
  paint.clipped = outerClipped;
  paint.clip = outerClip;

  if (joystick && joystick->IsHeld() && rect) {
    const Placement region = rect->PlacementNow();
    auto part = [&](DrawPart which, Vector2 localCentre, float radius, const Color& color, const std::string& sprite) {
      DrawCommand cmd;
      cmd.kind = DrawKind::Image;
      cmd.part = which;
      cmd.color = color;
      cmd.color.a *= alpha;
      if (!(cmd.color.a > 0.0f)) return;
      // Laid out in the region's unturned frame, turned with it.
      const Vector2 centre = region.pivot + localCentre * region.scale;
      // Half the side of the square in pixels: a radius of 100 at scale 1.5 gives 150, so the part
      // is 300 wide.
      const Vector2 half = Vector2(radius) * glm::abs(region.scale);
      // Copying the region keeps its pivot and rotation, so the part turns together with the
      // region; only the rectangle is replaced.
      cmd.placement = region;
      cmd.placement.rect = {centre - half, centre + half};
      cmd.source = joystick->Id();
      cmd.canvasSortOrder = paint.sortOrder;
      if (visible(cmd)) paint.out.Add(cmd, sprite, {});
    };
    // The ring goes first so that the knob is painted over it.
    part(DrawPart::JoystickRing, joystick->Center(), joystick->radius, joystick->ringColor, joystick->ringSprite);
    part(DrawPart::JoystickKnob, joystick->Center() + joystick->KnobOffset(), joystick->knobRadius, joystick->knobColor,
         joystick->knobSprite);
  }
  looks_.resize(looksBefore);
}

void BuildDrawList(Runtime& runtime, DrawList& out) {
  if (UiSystem* ui = runtime.FindService<UiSystem>()) {
    ui->BuildDrawList(out);
  } else {
    // Without a UI service the list is emptied, so commands from an earlier frame do not linger.
    out.Clear();
  }
}

}  // namespace platform::ui
