// Sliders: the value stays in range, listeners hear changes, and the pointer drags it.

#include "platform/ui/ui_test_support.h"

#include <gmock/gmock.h>

#include <limits>

namespace platform::ui::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Drives a Slider through its setters and through pointer gestures, and checks the value, the
// notifications and the fill rectangle. The range cases run on a bare Slider. The fixture's cases
// build one on the canvas, whose listener appends to heard_, so a test can compare the whole
// sequence of notified values. Down, Move and Up each run one frame, so the slider has handled a
// gesture by the time the next check reads it.
class Sliders : public UiTest {
 protected:
  // A 400×40 slider from (100, 100), range 0..100, with a fill that spans its value.
  Slider& MakeSlider() {
    SceneObject& o = Box(*canvasObject_, "Slider", {100, 100}, {400, 40});
    o.AddComponent<Image>();
    SceneObject& fill = Element(o, "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fill.AddComponent<Image>();
    Slider& s = o.AddComponent<Slider>();
    s.fillRect = fill.GetComponent<RectTransform>();
    // Set before the listener is attached, so widening the range cannot leave an entry in heard_.
    s.SetMaxValue(100);
    s.onValueChanged += [this](float v) { heard_.push_back(v); };
    return s;
  }
  std::vector<float> heard_;
};

TEST(SliderValue, ValueIsClampedAndRoundedInItsRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With whole numbers, halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. A range may
  // run backwards (10 to 0), and NaN ends up at 0, the minimum of its range.
  const struct {
    float min, max;
    bool whole;
    float in, out;
  } cases[] = {
      {0, 1, false, 0.5f, 0.5f},     {0, 1, false, -1, 0},          {0, 1, false, 2, 1},
      {0, 10, true, 3.4f, 3},        {0, 10, true, 2.5f, 2},        {0, 10, true, 3.5f, 4},
      {0, 10, true, 11, 10},         {10, 0, false, 5, 5},          {10, 0, false, -3, 0},
      {-180, 180, false, -200, -180}, {0, 1, false, nan, 0},        {0.5f, 2.5f, true, 0.6f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.in);
    Slider s;
    s.SetMinValue(c.min);
    s.SetMaxValue(c.max);
    s.SetWholeNumbers(c.whole);
    s.SetValue(c.in);
    EXPECT_EQ(s.Value(), c.out);
  }
}

TEST_F(Sliders, ListenersHearEachChangeOnce) {
  Slider& s = MakeSlider();
  s.SetValue(40);
  s.SetValue(40);
  s.SetValue(250);
  // Moves the value from 100 to 10 silently, so heard_ still ends at 100.
  s.SetValueWithoutNotify(10);
  EXPECT_THAT(heard_, ElementsAre(40, 100));
  EXPECT_EQ(s.Value(), 10);
  s.SetMaxValue(5);  // the range shrinks under the value
  EXPECT_THAT(heard_, ElementsAre(40, 100, 5));
  s.SetMaxValue(50);
  s.SetNormalizedValue(0.5f);
  EXPECT_EQ(s.Value(), 25);
  EXPECT_FLOAT_EQ(s.NormalizedValue(), 0.5f);
}

TEST_F(Sliders, DraggingSetsTheValueAlongTheSlider) {
  Slider& s = MakeSlider();
  RectTransform& fill = *s.fillRect;
  // The slider spans x 100 to 500, so x = 200 is (200 - 100) / 400 = 0.25 of the range, which is
  // 25.
  Down({200, 120});
  EXPECT_TRUE(s.IsDragging());
  EXPECT_FLOAT_EQ(s.Value(), 25);
  ExpectRectNear(fill.ScreenRect(), {{100, 100}, {200, 140}});
  Move({400, 500});  // off the slider: still dragging it, vertical distance does not matter
  EXPECT_FLOAT_EQ(s.Value(), 75);
  Move({900, 120});
  EXPECT_FLOAT_EQ(s.Value(), 100);
  Move({0, 120});
  EXPECT_FLOAT_EQ(s.Value(), 0);
  // The release position counts too: x = 300 sets 50 before the drag ends.
  Up({300, 120});
  EXPECT_FLOAT_EQ(s.Value(), 50);
  EXPECT_FALSE(s.IsDragging());
  Move({450, 120});
  EXPECT_FLOAT_EQ(s.Value(), 50) << "no longer held";
  ExpectRectNear(fill.ScreenRect(), {{100, 100}, {300, 140}});
  EXPECT_THAT(heard_, ElementsAre(25, 75, 100, 0, 50));
}

TEST_F(Sliders, WholeNumberSlidersStepAndLockedOnesIgnoreThePointer) {
  Slider& s = MakeSlider();
  s.SetMaxValue(4);
  s.SetWholeNumbers(true);
  Down({260, 120});  // 0.4 of the way: 1.6
  EXPECT_EQ(s.Value(), 2);
  Up({260, 120});
  s.interactable = false;
  // At x = 480 an interactable slider would take 0.95 of 4, rounded to 4, so a value still at 2
  // shows that the press was ignored.
  Down({480, 120});
  EXPECT_EQ(s.Value(), 2);
  EXPECT_FALSE(s.IsDragging());
  Up({480, 120});
}

}  // namespace
}  // namespace platform::ui::test
