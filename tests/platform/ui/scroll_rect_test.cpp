// Scroll views: the range follows what the content holds, the finger and the wheel move
// it, a drag that starts on a button scrolls instead of clicking, and what lies outside
// the viewport is neither painted nor reachable.

#include "platform/ui/scroll_rect.h"
#include "platform/ui/ui_test_support.h"

#include <gmock/gmock.h>

#include <limits>

namespace platform::ui::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A 400×300 viewport at (100, 100)..(500, 400) over a list of five 300×100 buttons, one
// every 120 units from the top (the list reaches 580 units down: 280 beyond the viewport).
class ScrollViews : public UiTest {
 protected:
  ScrollViews() {
    SceneObject& view = Box(*canvasObject_, "View", {100, 100}, {400, 300});
    view.AddComponent<Image>();
    scroll_ = &view.AddComponent<ScrollRect>();
    SceneObject& content = Element(view, "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100});
    scroll_->content = content.GetComponent<RectTransform>();
    for (int i = 0; i < 5; ++i) {
      const std::string name = "Row" + std::to_string(i);
      SceneObject& row = Element(content, name, {0, 1}, {0, 1}, {0, 1}, {0, -120.0f * i}, {300, 100});
      row.AddComponent<Image>();
      row.AddComponent<Button>().onClick += [this, name] { clicks_.push_back(name); };
      rows_.push_back(&row);
    }
  }
  float Offset() { return scroll_->ScrollOffset().y; }
  // The row's bottom edge on the screen.
  float RowBottom(int i) { return RectOf(*rows_[static_cast<size_t>(i)]).ScreenRect().min.y; }

  ScrollRect* scroll_ = nullptr;
  std::vector<SceneObject*> rows_;
};

TEST_F(ScrollViews, TheRangeIsHowFarTheActiveRowsReachBeyondTheViewport) {
  const struct {
    int hiddenFromRow;  // rows from here on are hidden
    float range;
  } cases[] = {{5, 280}, {4, 160}, {3, 40}, {2, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hiddenFromRow);
    for (int i = 0; i < 5; ++i) rows_[static_cast<size_t>(i)]->SetActive(i < c.hiddenFromRow);
    EXPECT_FLOAT_EQ(scroll_->MaxScrollOffset().y, c.range);
    EXPECT_FLOAT_EQ(scroll_->MaxScrollOffset().x, 0.0f);  // a vertical view only
  }
}

TEST_F(ScrollViews, AnOffsetIsKeptInsideTheRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float asked, kept;
  } cases[] = {{0, 0}, {100, 100}, {280, 280}, {281, 280}, {5000, 280}, {-1, 0}, {nan, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    scroll_->SetScrollOffset({0, c.asked});
    EXPECT_FLOAT_EQ(Offset(), c.kept);
    EXPECT_FLOAT_EQ(RowBottom(0), 300.0f + c.kept);  // the content moved with it
  }
}

TEST_F(ScrollViews, TheContentFollowsTheFingerAndStopsAtItsEnds) {
  Down({450, 150});  // the viewport's own background, beside the rows
  Move({450, 250});
  EXPECT_FLOAT_EQ(Offset(), 100.0f);
  EXPECT_TRUE(scroll_->IsDragging());
  Move({450, 900});  // far beyond the end
  EXPECT_FLOAT_EQ(Offset(), 280.0f);
  Move({450, 110});  // back down, past the start
  EXPECT_FLOAT_EQ(Offset(), 0.0f);
  Up({450, 200});
  EXPECT_FLOAT_EQ(Offset(), 50.0f);
  EXPECT_FALSE(scroll_->IsDragging());
  EXPECT_THAT(clicks_, IsEmpty());
}

TEST_F(ScrollViews, APressOnAButtonClicksUnlessTheFingerTravelsBeyondTheThreshold) {
  const struct {
    float travel;
    std::vector<std::string> clicked;
    float offset;
  } cases[] = {
      {0, {"Row1"}, 0},    // a plain tap
      {11, {"Row1"}, 0},   // a shaky tap is still a click
      {13, {}, 13},        // beyond the 12-pixel threshold the view scrolls from the press point
      {100, {}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.travel);
    scroll_->SetScrollOffset({0, 0});
    clicks_.clear();
    Down({250, 230});  // the middle of Row1
    Move({250, 230 + c.travel});
    Up({250, 230 + c.travel});
    EXPECT_EQ(clicks_, c.clicked);
    EXPECT_FLOAT_EQ(Offset(), c.offset);
  }
}

TEST_F(ScrollViews, OnlyWhatTheViewportShowsCanBeTapped) {
  const struct {
    float offset;
    Vector2 at;
    std::vector<std::string> clicked;
  } cases[] = {
      {0, {250, 130}, {"Row2"}},   // the part of Row2 inside the viewport
      {0, {250, 80}, {}},          // Row2 below the viewport's edge
      {0, {250, 0}, {}},           // Row3, wholly below
      {160, {250, 160}, {"Row3"}},  // scrolled into view
      {160, {250, 420}, {}},       // Row0, scrolled out above
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " at " << c.at.x << "," << c.at.y);
    scroll_->SetScrollOffset({0, c.offset});
    clicks_.clear();
    Tap(c.at);
    EXPECT_EQ(clicks_, c.clicked);
  }
}

TEST_F(ScrollViews, TheContentIsPaintedCutToTheViewportAndRowsOutsideAreLeftOut) {
  const DrawList& list = Draw();
  const Rect viewport{{100, 100}, {500, 400}};
  const DrawCommand* view = list.FindSource(scroll_->GetSceneObject().GetComponent<Image>()->Id());
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->clipped);  // the viewport's own background is not cut
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const DrawCommand* row = list.FindSource(rows_[static_cast<size_t>(i)]->GetComponent<Image>()->Id());
    if (i <= 2) {
      ASSERT_NE(row, nullptr);
      EXPECT_TRUE(row->clipped);
      ExpectRectNear(row->clip, viewport);
    } else {
      EXPECT_EQ(row, nullptr);  // wholly below the viewport
    }
  }
}

TEST_F(ScrollViews, TheWheelScrollsTheViewUnderThePointer) {
  runtime_.Input().PushPointerMove({300, 250});
  runtime_.Input().PushWheel(-1);  // towards the player: further down the list
  Frame();
  EXPECT_FLOAT_EQ(Offset(), 120.0f);
  runtime_.Input().PushWheel(-2);
  Frame();
  EXPECT_FLOAT_EQ(Offset(), 280.0f);
  runtime_.Input().PushWheel(1);
  Frame();
  EXPECT_FLOAT_EQ(Offset(), 160.0f);
  runtime_.Input().PushPointerMove({800, 800});  // elsewhere: the view stays
  runtime_.Input().PushWheel(1);
  Frame();
  EXPECT_FLOAT_EQ(Offset(), 160.0f);
}

TEST_F(ScrollViews, ScrollingToARowBringsItWhollyIntoView) {
  scroll_->ScrollToShow(RectOf(*rows_[4]));
  EXPECT_FLOAT_EQ(Offset(), 280.0f);
  EXPECT_FLOAT_EQ(RowBottom(4), 100.0f);  // resting on the viewport's bottom edge
  scroll_->ScrollToShow(RectOf(*rows_[3]));  // in view already: nothing moves
  EXPECT_FLOAT_EQ(Offset(), 280.0f);
  scroll_->ScrollToShow(RectOf(*rows_[0]));
  EXPECT_FLOAT_EQ(Offset(), 0.0f);
}

TEST_F(ScrollViews, ADisabledViewNeitherClipsNorScrolls) {
  scroll_->SetEnabled(false);
  Tap({250, 0});  // Row3, outside the viewport but on the screen
  EXPECT_THAT(clicks_, ElementsAre("Row3"));
  Down({250, 230});
  Move({250, 330});
  Up({250, 330});
  EXPECT_FLOAT_EQ(Offset(), 0.0f);
  EXPECT_THAT(clicks_, ElementsAre("Row3"));  // the drag ended off the button: no click
}

}  // namespace
}  // namespace platform::ui::test
