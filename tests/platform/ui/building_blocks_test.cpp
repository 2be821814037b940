// The building blocks of screens made in code: where the pieces land, and that a screen
// made of them answers the pointer as a player expects.

#include "platform/ui/building_blocks.h"
#include "platform/ui/ui_test_support.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

namespace platform::ui::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Builds small screens with the creation helpers and reads the outcome from the scene tree, the
// screen rectangles, the components or the clicks that taps cause. Each test starts from Panel(),
// which makes a new object on every call, so a test that needs the panel again keeps the
// reference. The helpers do not record clicks, so a test that counts them subscribes its own
// handler to onClick.
class BuildingBlocks : public UiTest {
 protected:
  /// A 400×200 panel at (100, 100) to build in.
  SceneObject& Panel() { return Box(*canvasObject_, "Panel", {100, 100}, {400, 200}); }
};

TEST_F(BuildingBlocks, ChildrenComeInTheOrderTheyAreMadeUnderTheirParent) {
  SceneObject& panel = Panel();
  SceneObject& a = CreateChild(*scene_, panel, "A");
  SceneObject& b = CreateFillingChild(*scene_, panel, "B");
  SceneObject& inner = CreateChild(*scene_, a, "Inner");
  // Inner went under A, so the panel still has two direct children; the assertion guards the
  // ChildAt calls below.
  ASSERT_EQ(panel.ChildCount(), 2u);
  EXPECT_EQ(&panel.ChildAt(0), &a);
  EXPECT_EQ(&panel.ChildAt(1), &b);
  EXPECT_EQ(inner.GetTransform().Parent(), &a.GetTransform());
  EXPECT_EQ(inner.GetScene(), scene_);
  EXPECT_EQ(inner.GetName(), "Inner");
}

TEST_F(BuildingBlocks, RectanglesLandWhereTheirHelperSays) {
  SceneObject& panel = Panel();  // 100..500 × 100..300
  // Offsets count from the anchor point, with y growing upwards. At the centre: the anchor is
  // (300, 200), the offset moves the middle to (320, 190), and half of 100×50 on each side gives
  // 270..370 × 165..215. By the top-left corner: (100, 300) moves to (105, 295), and with the
  // pivot (0, 1) the box hangs right and down from there.
  const struct {
    const char* what;
    std::function<void(SceneObject&)> place;
    Rect pixels;
  } cases[] = {
      {"filling", [](SceneObject& o) { FillParent(o); }, {{100, 100}, {500, 300}}},
      {"filling less an inset", [](SceneObject& o) { FillParent(o, 10); }, {{110, 110}, {490, 290}}},
      {"at the centre", [](SceneObject& o) { PlaceAt(o, {0.5f, 0.5f}, {20, -10}, {100, 50}); },
       {{270, 165}, {370, 215}}},
      {"at the top-left corner, by its own", [](SceneObject& o) { PlaceAt(o, {0, 1}, {5, -5}, {60, 40}, {0, 1}); },
       {{105, 255}, {165, 295}}},
  };
  // Children of earlier cases stay in the panel; they do not disturb the later ones, as a
  // rectangle depends on its parent and not on its siblings.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneObject& o = CreateChild(*scene_, panel, c.what);
    c.place(o);
    Frame();
    ExpectRectNear(RectOf(o).ScreenRect(), c.pixels);
  }
}

TEST_F(BuildingBlocks, AFillingRectangleKeepsPositiveZeroSoItsFileReadsBackTheSame) {
  SceneObject& o = CreateFillingChild(*scene_, Panel(), "Overlay");
  // The size delta of a stretched rectangle is minus twice its inset, -20 for an inset of 10, so
  // an inset of 0 can come out as -0.0. That equals 0 in a comparison, hence the look at the sign
  // bit.
  const Vector2 size = RectOf(o).SizeDelta();
  EXPECT_FALSE(std::signbit(size.x));
  EXPECT_FALSE(std::signbit(size.y));
}

TEST_F(BuildingBlocks, PicturesAndLabelsLetTapsThroughToTheButtonTheyDecorate) {
  SceneObject& panel = Panel();
  Button& button = AddButton(panel, "rounded", Color::FromBytes(80, 200, 110));
  button.onClick += [this] { clicks_.push_back("Panel"); };
  AddText(CreateFillingChild(*scene_, panel, "Label"), "Next", 58);
  SceneObject& badge = CreateChild(*scene_, panel, "Badge");
  PlaceAt(badge, {1, 1}, {0, 0}, {80, 80});  // over the top-right corner at (500, 300)
  AddImage(badge, "star", Color::White());
  Tap({300, 200});  // on the label
  Tap({490, 290});  // on the badge
  EXPECT_THAT(clicks_, ElementsAre("Panel", "Panel"));

  // A picture told to catch the pointer covers the button.
  clicks_.clear();
  // The cover is a later sibling of the panel, not its child: it lies on top and has no button
  // above it in the tree. A catching picture inside the button would still pass its press up to
  // the button.
  SceneObject& cover = CreateFillingChild(*scene_, *canvasObject_, "Cover");
  AddImage(cover, "", Color{0, 0, 0, 0.5f}, /*catchesPointer=*/true);
  Tap({300, 200});
  EXPECT_THAT(clicks_, IsEmpty());
  EXPECT_EQ(Ui().HoveredObject(), &cover);
}

TEST_F(BuildingBlocks, AButtonShowsItsPressedLookOnItsOwnPicture) {
  SceneObject& panel = Panel();
  Button& button = AddButton(panel, "rounded", Color::FromBytes(80, 200, 110));
  // The picture sits on the panel object itself, so AddButton turns an existing object into a
  // button and makes no child for it.
  Image* picture = panel.GetComponent<Image>();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->sprite, "rounded");
  EXPECT_EQ(picture->color, Color::FromBytes(80, 200, 110));
  EXPECT_TRUE(picture->raycastTarget);
  // Explicit, not left to the fallback: a screen saved to a file keeps the link.
  EXPECT_EQ(button.targetGraphic.Get(), picture);
  // The pressed state lasts only while the pointer is held, so it is read between Down and Up.
  Down({300, 200});
  EXPECT_EQ(button.State(), ControlState::Pressed);
  Up({300, 200});
}

TEST_F(BuildingBlocks, ALabelTakesWhatItIsGivenAndIsBoldAndCentredUnlessToldOtherwise) {
  SceneObject& panel = Panel();
  // Only the text and size are passed here, so the checks on colour, weight, alignment and pointer
  // catching pin the helper's defaults.
  const Text& plain = AddText(CreateChild(*scene_, panel, "Plain"), "Score", 40);
  EXPECT_EQ(plain.text, "Score");
  EXPECT_EQ(plain.fontSize, 40);
  EXPECT_EQ(plain.color, Color::White());
  EXPECT_TRUE(plain.bold);
  EXPECT_EQ(plain.horizontalAlign, HorizontalAlign::Center);
  EXPECT_FALSE(plain.raycastTarget);
  const Text& styled = AddText(CreateChild(*scene_, panel, "Styled"), "LEVEL", 38, Color{1, 0, 0, 1}, /*bold=*/false,
                               HorizontalAlign::Right);
  EXPECT_EQ(styled.color, (Color{1, 0, 0, 1}));
  EXPECT_FALSE(styled.bold);
  EXPECT_EQ(styled.horizontalAlign, HorizontalAlign::Right);
}

}  // namespace
}  // namespace platform::ui::test
