// A UI frame allocates nothing once warmed up: pointer dispatch, layout and a reused
// draw list. Counted with the address sanitizer's allocation hooks, so this runs in the
// sanitizer build (the CI one) and is skipped elsewhere.

#include "platform/ui/ui_test_support.h"
#include "support/allocation_counter.h"

#include <atomic>
#include <cstddef>


namespace platform::ui::test {
namespace {


class Allocation : public UiTest {};

TEST_F(Allocation, AWarmUiFrameAllocatesNothing) {
  using testing_support::AllocationCounter;
  if (!AllocationCounter::Available()) GTEST_SKIP() << "allocation counting needs the address sanitizer build";
  // A screen with every kind of part: nested groups, images, texts, buttons, a slider
  // being dragged and a joystick being held.
  for (int row = 0; row < 20; ++row) {
    SceneObject& panel = Box(*canvasObject_, "Row", {0, 1000.0f + row * 40}, {1080, 40});
    panel.AddComponent<CanvasGroup>().alpha = 0.9f;
    Button& b = ButtonBox(panel, "Buy", {900, 0}, {160, 40});
    Text& price = Box(b.GetSceneObject(), "Price", {0, 0}, {160, 40}).AddComponent<Text>();
    price.text = "Price " + std::to_string(row * 10);
    Image& bar = ImageBox(panel, "Bar", {0, 0}, {800, 40});
    bar.type = ImageType::Filled;
    bar.SetFillAmount(row / 20.0f);
  }
  SceneObject& sliderObject = Box(*canvasObject_, "Slider", {100, 900}, {800, 40});
  sliderObject.AddComponent<Image>();
  SceneObject& fill = Element(sliderObject, "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  fill.AddComponent<Image>();
  Slider& slider = sliderObject.AddComponent<Slider>();
  slider.fillRect = fill.GetComponent<RectTransform>();
  float heard = 0;
  slider.onValueChanged += [&heard](float v) { heard = v; };
  SceneObject& steer = Element(*canvasObject_, "Steer", {0, 0}, {1, 0.4f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Joystick& stick = steer.AddComponent<Joystick>();

  UiSystem& ui = Ui();
  DrawList list;
  InputState& input = runtime_.Input();
  bool counting = false;
  // Runs the UI's part of one frame by hand, so only the UI is counted (not the input queue).
  auto uiFrame = [&](Vector2 p, bool down, bool up) {
    if (down) input.PushPointerDown(p);
    input.PushPointerMove(p);
    if (up) input.PushPointerUp(p);
    input.BeginFrame();
    if (counting) AllocationCounter::Resume();
    ui.AfterInput(runtime_);
    BuildDrawList(runtime_, list);
    AllocationCounter::Pause();
  };
  for (int i = 0; i < 3; ++i) uiFrame({200, 920}, i == 0, false);  // warm up: buffers grow here
  uiFrame({200, 920}, false, true);
  uiFrame({300, 300}, true, false);
  uiFrame({350, 300}, false, false);
  uiFrame({350, 300}, false, true);

  clicks_.reserve(8);  // the test's own click handler must not count
  AllocationCounter::Start();
  AllocationCounter::Pause();
  counting = true;
  uiFrame({200, 920}, true, false);   // press the slider
  uiFrame({600, 920}, false, false);  // drag it
  uiFrame({600, 920}, false, true);
  uiFrame({300, 300}, true, false);   // hold the joystick
  uiFrame({380, 330}, false, false);
  uiFrame({980, 1020}, false, true);  // release over a button
  uiFrame({980, 1020}, true, true);   // and click it
  EXPECT_EQ(AllocationCounter::Count(), 0);
  // The frames did what they should, so the count covers real work.
  EXPECT_GT(heard, 0.5f);
  EXPECT_FALSE(stick.IsHeld());
  EXPECT_EQ(clicks_.size(), 1u);
  EXPECT_GT(list.Size(), 60u);
}

}  // namespace
}  // namespace platform::ui::test
