#pragma once
// A screen to build UI tests on: one canvas at the reference resolution (1080×1920 pixels,
// so one canvas unit is one pixel until a test changes the screen size), helpers that make
// rectangles, images and buttons, and pointer gestures that each take one frame.

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui::test {

inline void ExpectRectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.min.x, expected.min.x, tolerance);
  EXPECT_NEAR(actual.min.y, expected.min.y, tolerance);
  EXPECT_NEAR(actual.max.x, expected.max.x, tolerance);
  EXPECT_NEAR(actual.max.y, expected.max.y, tolerance);
}

inline void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class UiTest : public testing_support::RuntimeTest {
 protected:
  UiTest() {
    scene_ = &runtime_.CreateScene("UI");
    canvasObject_ = &scene_->CreateObject("Canvas");
    canvas_ = &canvasObject_->AddComponent<Canvas>();
  }

  /// A new root canvas.
  Canvas& AddCanvas(Name name, int32_t sortOrder = 0) {
    Canvas& c = scene_->CreateObject(name).AddComponent<Canvas>();
    c.sortOrder = sortOrder;
    return c;
  }

  /// A child rectangle with every layout field given.
  SceneObject& Element(SceneObject& parent, Name name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                       Vector2 anchoredPosition, Vector2 sizeDelta) {
    SceneObject& o = scene_->CreateObject(name, &parent.GetTransform());
    RectTransform& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(sizeDelta);
    rt.SetAnchoredPosition(anchoredPosition);
    return o;
  }

  /// A fixed-size child placed by its bottom-left corner, from the parent's bottom-left.
  SceneObject& Box(SceneObject& parent, Name name, Vector2 min, Vector2 size) {
    return Element(parent, name, Vector2(0.0f), Vector2(0.0f), Vector2(0.0f), min, size);
  }

  Image& ImageBox(SceneObject& parent, Name name, Vector2 min, Vector2 size) {
    return Box(parent, name, min, size).AddComponent<Image>();
  }

  /// An image with a button that notes its name in `clicks_` when clicked.
  Button& ButtonBox(SceneObject& parent, Name name, Vector2 min, Vector2 size) {
    SceneObject& o = Box(parent, name, min, size);
    o.AddComponent<Image>();
    Button& b = o.AddComponent<Button>();
    std::string label = name.Str();
    b.onClick += [this, label] { clicks_.push_back(label); };
    return b;
  }

  static RectTransform& RectOf(SceneObject& o) { return *o.GetComponent<RectTransform>(); }

  void Down(Vector2 p) {
    runtime_.Input().PushPointerDown(p);
    Frame();
  }
  void Move(Vector2 p) {
    runtime_.Input().PushPointerMove(p);
    Frame();
  }
  void Up(Vector2 p) {
    runtime_.Input().PushPointerUp(p);
    Frame();
  }
  void Tap(Vector2 p) {
    Down(p);
    Up(p);
  }

  void SetScreen(Vector2 size) { runtime_.Input().SetScreenSize(size); }

  UiSystem& Ui() { return runtime_.Service<UiSystem>(); }
  const DrawList& Draw() {
    BuildDrawList(runtime_, list_);
    return list_;
  }

  std::vector<std::string> clicks_;
  Scene* scene_ = nullptr;
  SceneObject* canvasObject_ = nullptr;
  Canvas* canvas_ = nullptr;
  DrawList list_;
};

}  // namespace platform::ui::test
