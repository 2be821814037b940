// Screens built from object templates: a score board row instantiated under a panel keeps
// working, and its references point into the copy.

#include "platform/ui/ui_test_support.h"

#include <gmock/gmock.h>

namespace platform::ui::test {
namespace {

using testing::ElementsAre;

// Stands for a game component on a row template (like a score row) that keeps references.
class RowView : public Component {
 public:
  void VisitFields(FieldVisitor& v) override {
    v.Field("_text", label);
    v.Field("_panel", panel);
    v.Field("_crown", crown);
  }
  Ref<Text> label;
  Ref<RectTransform> panel;
  Ref<Image> crown;
};

class Templates : public UiTest {
 protected:
  Templates() : row_("Row") {
    RectTransform& rt = row_.AddComponent<RectTransform>();
    rt.SetAnchors({0, 1}, {0, 1});
    rt.SetPivot({0, 1});
    rt.SetSizeDelta({300, 60});
    Image& face = row_.AddComponent<Image>();
    Button& button = row_.AddComponent<Button>();
    button.targetGraphic = &face;
    button.onClick += [this] { clicks_.push_back("template handler"); };

    SceneObject& label = row_.CreateChild("Label");
    label.AddComponent<RectTransform>().SetAnchors({0, 0}, {1, 1});
    label.GetComponent<RectTransform>()->SetSizeDelta({0, 0});
    label.AddComponent<Text>().text = "Player: 0";

    SceneObject& crown = row_.CreateChild("Crown");
    crown.AddComponent<RectTransform>();
    crown.AddComponent<Image>().sprite = "crown";

    SceneObject& bar = row_.CreateChild("Bar");
    RectTransform& barRect = bar.AddComponent<RectTransform>();
    barRect.SetAnchors({0, 0}, {1, 0});
    barRect.SetPivot({0, 0});
    barRect.SetSizeDelta({0, 10});
    SceneObject& fill = bar.CreateChild("Fill");
    RectTransform& fillRect = fill.AddComponent<RectTransform>();
    fillRect.SetAnchors({0, 0}, {1, 1});
    fillRect.SetSizeDelta({0, 0});
    fill.AddComponent<Image>();
    Slider& slider = bar.AddComponent<Slider>();
    slider.fillRect = &fillRect;

    RowView& view = row_.AddComponent<RowView>();
    view.label = label.GetComponent<Text>();
    view.panel = &rt;
    view.crown = crown.GetComponent<Image>();

    // The board: 400×400 from (100, 100); rows hang from its top-left corner.
    panel_ = &Box(*canvasObject_, "Board", {100, 100}, {400, 400});
  }
  SceneObject row_;
  SceneObject* panel_;
};

TEST_F(Templates, InstantiatedRowsKeepWorkingInsideTheirOwnCopy) {
  std::vector<SceneObject*> rows;
  for (int i = 0; i < 3; ++i) {
    SceneObject& r = runtime_.Instantiate(row_, &panel_->GetTransform());
    RowView& view = *r.GetComponent<RowView>();
    view.panel->SetAnchoredPosition({10, -10.0f - 70.0f * i});
    view.label->text = "Rival " + std::to_string(i) + ": " + std::to_string(10 * i);
    Button& b = *r.GetComponent<Button>();
    b.onClick += [this, i] { clicks_.push_back("row " + std::to_string(i)); };
    rows.push_back(&r);
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    SceneObject& r = *rows[i];
    RowView& view = *r.GetComponent<RowView>();
    // References follow the copy.
    EXPECT_EQ(view.label.Get(), r.ChildAt(0).GetComponent<Text>());
    EXPECT_EQ(view.panel.Get(), r.GetComponent<RectTransform>());
    EXPECT_EQ(view.crown.Get(), r.ChildAt(1).GetComponent<Image>());
    EXPECT_EQ(r.GetComponent<Button>()->targetGraphic.Get(), r.GetComponent<Image>());
    Slider& slider = *r.ChildAt(2).GetComponent<Slider>();
    EXPECT_EQ(slider.fillRect.Get(), r.ChildAt(2).ChildAt(0).GetComponent<RectTransform>());
    // Laid out in the board: 300×60 hanging from (110, 490 − 70 i).
    const float top = 490.0f - 70.0f * i;
    ExpectRectNear(view.panel->CanvasRect(), {{110, top - 60}, {410, top}});
  }
  // Only the row tapped hears the tap; the template's own handler was not copied.
  Tap({200, 490 - 70 - 30});
  EXPECT_THAT(clicks_, ElementsAre("row 1"));
  // Each copy's slider moves its own fill.
  rows[2]->ChildAt(2).GetComponent<Slider>()->SetValue(0.5f);
  ExpectRectNear(rows[2]->ChildAt(2).ChildAt(0).GetComponent<RectTransform>()->CanvasRect(), {{110, 290}, {260, 300}});
  ExpectRectNear(rows[1]->ChildAt(2).ChildAt(0).GetComponent<RectTransform>()->CanvasRect(), {{110, 360}, {110, 370}});
  // What a player sees: each row's text at its row.
  const DrawList& list = Draw();
  const DrawCommand* second = list.FindText("Rival 1: 10");
  ASSERT_NE(second, nullptr);
  ExpectRectNear(second->placement.rect, {{110, 360}, {410, 420}});
  ASSERT_NE(list.FindText("Rival 2: 20"), nullptr);
  EXPECT_EQ(list.FindText("Player: 0"), nullptr) << "the template itself is not on screen";
}

TEST_F(Templates, ACopyOfAHeldControlIsNotHeld) {
  SceneObject& live = runtime_.Instantiate(row_, &panel_->GetTransform());
  Frame();
  Down({200, 450});
  Button& held = *live.GetComponent<Button>();
  ASSERT_TRUE(held.IsPressed());
  SceneObject& copy = runtime_.Instantiate(live, &panel_->GetTransform());
  EXPECT_FALSE(copy.GetComponent<Button>()->IsPressed());
  EXPECT_EQ(copy.GetComponent<Button>()->onClick.Count(), 0u);
  Up({200, 450});
}

}  // namespace
}  // namespace platform::ui::test
