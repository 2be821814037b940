// The draw list: what a player would see, in painting order.

#include "platform/ui/ui_test_support.h"

#include <gmock/gmock.h>

#include <glm/gtc/constants.hpp>

namespace platform::ui::test {
namespace {

using testing::ElementsAre;

// Builds small screens, turns them into draw commands and checks the order, colour, text and shape
// of those commands. A command names the component it came from by id: FindSource looks up one
// component's command, and Painted() translates the whole list into object names. Tests change the
// scene and call Draw() again to see the effect, since a change shows only in a newly built list.
class Drawing : public UiTest {
 protected:
  /// Names of the objects whose components emitted the commands, in order.
  std::vector<std::string> Painted() {
    std::vector<std::string> names;
    const DrawList& list = Draw();
    for (const DrawCommand& c : list.Commands()) {
      std::string name = "?";
      // A command holds only a component id, so its owner is found by searching the components of
      // the scene's objects. The name stays "?" if no id matches, which makes an order check fail
      // visibly.
      scene_->ForEachObject([&](SceneObject& o) {
        for (size_t i = 0; i < o.ComponentCount(); ++i)
          if (o.ComponentAt(i).Id() == c.source) name = o.GetName().Str();
      });
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(Drawing, CommandsComeInSiblingOrderAndCanvasesBySortOrder) {
  ImageBox(*canvasObject_, "Background", {0, 0}, {1080, 1920});
  Image& panel = ImageBox(*canvasObject_, "Panel", {100, 100}, {500, 500});
  ImageBox(panel.GetSceneObject(), "Icon", {10, 10}, {50, 50});
  Text& label = Box(panel.GetSceneObject(), "Label", {70, 10}, {300, 50}).AddComponent<Text>();
  label.text = "Coins: 12";
  ImageBox(*canvasObject_, "Frame", {0, 0}, {20, 20});
  Canvas& under = AddCanvas("Under", -1);
  ImageBox(under.GetSceneObject(), "Behind", {0, 0}, {10, 10});
  Canvas& over = AddCanvas("Over", 5);
  ImageBox(over.GetSceneObject(), "Popup", {0, 0}, {10, 10});
  // Canvases go from sort order -1 through the main one's 0 to 5. Inside a canvas a parent comes
  // before its children, and the children before the parent's next sibling, so Icon and Label
  // precede Frame.
  EXPECT_THAT(Painted(), ElementsAre("Behind", "Background", "Panel", "Icon", "Label", "Frame", "Popup"));

  // The panel takes its whole subtree along: Icon and Label now come after Frame too.
  panel.GetTransform().SetAsLastSibling();
  EXPECT_THAT(Painted(), ElementsAre("Behind", "Background", "Frame", "Panel", "Icon", "Label", "Popup"));
  // Hidden and switched-off parts are not drawn.
  panel.SetEnabled(false);
  over.GetSceneObject().SetActive(false);
  EXPECT_THAT(Painted(), ElementsAre("Behind", "Background", "Frame", "Icon", "Label"));
  // Disabling the Image above hid only that picture and left the children painted; deactivating
  // the object hides everything below it as well.
  panel.GetSceneObject().SetActive(false);
  label.text = "Gone";
  EXPECT_THAT(Painted(), ElementsAre("Behind", "Background", "Frame"));
  EXPECT_EQ(Draw().FindText("Gone"), nullptr);
}

TEST_F(Drawing, AnObjectWithManyGraphicsPaintsEveryOneInComponentOrder) {
  SceneObject& stack = Box(*canvasObject_, "Stack", {0, 0}, {100, 100});
  std::vector<ObjectId> added;
  for (int i = 0; i < 11; ++i) {
    // Indexes 3 and 7 become texts and the other nine images, so the order is checked across both
    // kinds and not within each kind alone.
    if (i % 4 == 3) {
      Text& t = stack.AddComponent<Text>();
      // The text must not be empty, or the label would emit no command and the count below would
      // not match.
      t.text = "t" + std::to_string(i);
      added.push_back(t.Id());
    } else {
      added.push_back(stack.AddComponent<Image>().Id());
    }
  }
  const DrawList& list = Draw();
  ASSERT_EQ(list.Size(), added.size());
  for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(list[i].source, added[i]) << i;
}

TEST_F(Drawing, AlphaMultipliesDownTheCanvasGroups) {
  SceneObject& outer = Box(*canvasObject_, "Outer", {0, 0}, {500, 500});
  SceneObject& inner = Box(outer, "Inner", {0, 0}, {400, 400});
  Image& image = ImageBox(inner, "Dot", {0, 0}, {10, 10});
  image.color = {1, 0, 0, 0.8f};
  CanvasGroup& a = outer.AddComponent<CanvasGroup>();
  CanvasGroup& b = inner.AddComponent<CanvasGroup>();
  const struct {
    float a, b;
    float expected;  // -1: not drawn
  } cases[] = {{1, 1, 0.8f}, {0.5f, 0.5f, 0.2f}, {0.5f, 1, 0.4f}, {0, 1, -1}, {1, 0, -1}, {1.5f, 0.5f, 0.4f}};
  // The image's own 0.8 is multiplied by both groups: 0.8 × 0.5 × 0.5 = 0.2. A group alpha above 1
  // counts as 1, so 1.5 and 0.5 give 0.4, not 0.6. At a product of 0 no command is emitted at all,
  // rather than an invisible one.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
    a.alpha = c.a;
    b.alpha = c.b;
    const DrawCommand* cmd = Draw().FindSource(image.Id());
    if (c.expected < 0) {
      EXPECT_EQ(cmd, nullptr);
      continue;
    }
    ASSERT_NE(cmd, nullptr);
    EXPECT_NEAR(cmd->color.a, c.expected, 1e-6f);
    // Only alpha is scaled; the colour channels are not premultiplied.
    EXPECT_EQ(cmd->color.r, 1.0f);
  }
  // The inner group still has alpha 0.5 from the last case, so it would pull the result down to
  // 0.2 if it were counted.
  b.SetEnabled(false);
  a.alpha = 0.5f;
  EXPECT_NEAR(Draw().FindSource(image.Id())->color.a, 0.4f, 1e-6f) << "a disabled group counts for nothing";
  // GroupAlpha covers the groups alone, without the image's own 0.8.
  EXPECT_NEAR(GroupAlpha(image.GetSceneObject()), 0.5f, 1e-6f);
}

TEST_F(Drawing, TextCommandsTellWhatIsWrittenWhereInPixels) {
  SetScreen({540, 960});
  Text& t = Element(*canvasObject_, "Score", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -40}, {600, 100}).AddComponent<Text>();
  t.text = "Rival 2: 12";
  t.fontSize = 48;
  t.bold = true;
  t.horizontalAlign = HorizontalAlign::Left;
  t.verticalAlign = VerticalAlign::Top;
  t.color = Color::Black();
  const DrawList& list = Draw();
  const DrawCommand* cmd = list.FindText("Rival 2");
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(list.TextOf(*cmd), "Rival 2: 12");
  EXPECT_EQ(cmd->kind, DrawKind::Text);
  EXPECT_FLOAT_EQ(cmd->fontSize, 24.0f);
  // At 0.5 pixels per unit the 600×100 box is 300×50 pixels. Its top-centre pivot sits 20 pixels
  // below the screen's top centre (270, 960), which gives x 120..420 and y 890..940. The font size
  // is scaled the same way, 48 to 24.
  ExpectRectNear(cmd->placement.rect, {{120, 890}, {420, 940}});
  EXPECT_TRUE(cmd->bold);
  EXPECT_EQ(cmd->horizontalAlign, HorizontalAlign::Left);
  EXPECT_EQ(cmd->verticalAlign, VerticalAlign::Top);
  EXPECT_EQ(cmd->color, Color::Black());
  t.text.clear();
  EXPECT_TRUE(Draw().Empty()) << "an empty label paints nothing";
}

TEST_F(Drawing, ButtonsShowPressedAndDisabledLooksOnTheirTargetGraphic) {
  Button& b = ButtonBox(*canvasObject_, "Buy", {100, 100}, {200, 100});
  Image& face = *b.GetComponent<Image>();
  face.sprite = "rounded";
  // The red of 0.5 lets the checks tell a tint that multiplies the image's colour from one that
  // replaces it.
  face.color = {0.5f, 1.0f, 1.0f, 1.0f};
  Text& label = Box(b.GetSceneObject(), "Label", {0, 0}, {200, 100}).AddComponent<Text>();
  label.text = "100";
  auto look = [&]() {
    const DrawList& list = Draw();
    const DrawCommand* c = list.FindSource(face.Id());
    EXPECT_EQ(list.FindText("100")->state, ControlState::None) << "only the target graphic shows the look";
    // State and colour are returned as copies, so a result does not depend on the list, which
    // every call to look() draws again.
    return std::make_pair(c->state, c->color);
  };
  EXPECT_EQ(look().first, ControlState::Normal);
  EXPECT_EQ(look().second, face.color);
  Down({150, 150});
  EXPECT_EQ(look().first, ControlState::Pressed);
  EXPECT_NEAR(look().second.r, 0.5f * b.pressedColor.r, 1e-6f);
  Up({150, 150});
  b.GetSceneObject().AddComponent<CanvasGroup>().interactable = false;
  EXPECT_EQ(b.State(), ControlState::Disabled);
  EXPECT_EQ(look().first, ControlState::Disabled);
  EXPECT_NEAR(look().second.a, b.disabledColor.a, 1e-6f);
  // The look can be put on another image below the button.
  b.targetGraphic = label.GetSceneObject().AddComponent<Image>();
  // With the look moved to the new image, the button's old face goes back to None although the
  // button is still disabled.
  const DrawList& list = Draw();
  EXPECT_EQ(list.FindSource(face.Id())->state, ControlState::None);
  EXPECT_EQ(list.FindSource(b.targetGraphic.Id())->state, ControlState::Disabled);
  EXPECT_EQ(list.SpriteOf(*list.FindSource(face.Id())), "rounded");
}

TEST_F(Drawing, FilledImagesCarryTheirFillAndPaintOnlyThatPart) {
  Image& bar = ImageBox(*canvasObject_, "Bar", {100, 100}, {400, 40});
  bar.type = ImageType::Filled;
  bar.fillMethod = FillMethod::Horizontal;
  bar.fillOrigin = static_cast<int32_t>(OriginHorizontal::Left);
  bar.SetFillAmount(0.25f);
  const DrawCommand* cmd = Draw().FindSource(bar.Id());
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->imageType, ImageType::Filled);
  EXPECT_EQ(cmd->fillMethod, FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(cmd->fillAmount, 0.25f);
  // A quarter of the 400 wide bar is 100, so the painted strip is 100..200 × 100..140 and the
  // point checked is its top-right corner.
  const FillShape painted = PaintedShape(*cmd);
  ASSERT_EQ(painted.count, 4);
  ExpectNear(painted.points[2], {200, 140});
  // Turned half a turn about its pivot (its bottom-left corner), the strip turns with it.
  bar.GetTransform().SetLocalRotation(Euler({0, 0, 180}));
  const FillShape turned = PaintedShape(*Draw().FindSource(bar.Id()));
  // The corner lay (100, 40) from the pivot at (100, 100); half a turn makes that (-100, -40),
  // hence (0, 60).
  ExpectNear(turned.points[2], {0, 60}, 1e-3f);
  bar.SetFillAmount(0);
  // An empty fill emits no command, like a fully transparent image.
  EXPECT_EQ(Draw().FindSource(bar.Id()), nullptr);
}

TEST_F(Drawing, ARuntimeWithoutUiDrawsNothing) {
  Runtime other;
  DrawList list;
  // The list starts with a leftover command, so finding it empty shows that BuildDrawList clears
  // it even when the runtime has no UI.
  list.Add({}, "x", "y");
  BuildDrawList(other, list);
  EXPECT_TRUE(list.Empty());
}

}  // namespace
}  // namespace platform::ui::test
