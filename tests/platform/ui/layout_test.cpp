// Rectangle layout: anchors, pivots and sizes in a parent rectangle, canvas scaling,
// and the link between a rectangle and its object's Transform.

#include "platform/ui/ui_test_support.h"

#include <glm/gtc/constants.hpp>

namespace platform::ui::test {
namespace {

class Layout : public UiTest {
 protected:
  Layout() {
    // The parent of every case: 400×200 canvas units with its corner at (100, 200).
    panel_ = &Box(*canvasObject_, "Panel", {100, 200}, {400, 200});
  }
  SceneObject* panel_;
};

struct LayoutCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expected;  // canvas units, origin at the canvas's bottom-left
};

// Parent rectangle: (100, 200)–(500, 400).
const LayoutCase kCases[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{250, 275}, {350, 325}}},
    {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {{110, 220}, {210, 270}}},
    {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {{440, 340}, {490, 390}}},
    {"stretched both ways, inset 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {{110, 210}, {490, 390}}},
    {"bar along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 80}, {{100, 310}, {500, 390}}},
    {"stretched, pivot at its corner, offset", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-10, 0}, {{105, 205}, {495, 405}}},
    {"off-centre pivot at the bottom edge", {0.5f, 0}, {0.5f, 0}, {0.25f, 0.5f}, {0, 30}, {80, 40}, {{280, 210}, {360, 250}}},
    {"stretched down the right edge", {1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {60, -40}, {{440, 220}, {500, 380}}},
};

TEST_F(Layout, RectanglesFollowAnchorsPivotAndSizeAtEveryScreenSize) {
  std::vector<SceneObject*> items;
  for (const LayoutCase& c : kCases)
    items.push_back(&Element(*panel_, c.name, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta));
  // The layout is the same in canvas units; pixels scale with the screen.
  for (float scale : {1.0f, 0.5f, 2.0f}) {
    SetScreen(Vector2(1080, 1920) * scale);
    for (size_t i = 0; i < std::size(kCases); ++i) {
      SCOPED_TRACE(std::string(kCases[i].name) + " at screen scale " + std::to_string(scale));
      const LayoutCase& c = kCases[i];
      RectTransform& rt = RectOf(*items[i]);
      ExpectRectNear(rt.CanvasRect(), c.expected);
      const Rect pixels{c.expected.min * scale, c.expected.max * scale};
      ExpectRectNear(rt.ScreenRect(), pixels);
      ExpectNear(rt.Size(), c.expected.Size());
      // The object's world position is its pivot on the screen.
      const Vector2 pivotPixels = pixels.min + c.pivot * pixels.Size();
      const Vector3 world = items[i]->GetTransform().Position();
      ExpectNear({world.x, world.y}, pivotPixels, 1e-3f);
      EXPECT_TRUE(rt.ContainsScreenPoint(pixels.Center()));
      EXPECT_FALSE(rt.ContainsScreenPoint(pixels.max + Vector2(1.0f)));
    }
  }
}

TEST_F(Layout, ChildrenFollowWhenTheParentChangesSize) {
  SceneObject& fill = Element(*panel_, "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  SceneObject& corner = Element(*panel_, "Corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {20, 20});
  RectOf(*panel_).SetSizeDelta({600, 300});
  // Without a frame: the Transforms below moved with the parent already.
  const Vector3 cornerWorld = corner.GetTransform().Position();
  ExpectNear({cornerWorld.x, cornerWorld.y}, {700, 500});
  ExpectRectNear(RectOf(fill).CanvasRect(), {{100, 200}, {700, 500}});
  RectOf(*panel_).SetPivot({1, 1});  // the panel now hangs from (100, 200) by its top-right corner
  ExpectRectNear(RectOf(fill).CanvasRect(), {{-500, -100}, {100, 200}});
  ExpectRectNear(RectOf(corner).CanvasRect(), {{80, 180}, {100, 200}});
}

TEST_F(Layout, MovingTheTransformIsReadBackAsTheAnchoredPosition) {
  SceneObject& item = Element(*panel_, "Item", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-50, 50}, {40, 40});
  RectTransform& rt = RectOf(item);
  // A tween moves the object on the screen (world position = pixels).
  item.GetTransform().SetPosition({300, 300, 0});
  ExpectNear(rt.AnchoredPosition(), {-200, 100});
  ExpectRectNear(rt.CanvasRect(), {{280, 280}, {320, 320}});
  Frames(2);
  ExpectNear(rt.AnchoredPosition(), {-200, 100});  // the layout keeps the move
  rt.SetAnchoredPosition({-50, 50});
  const Vector3 world = item.GetTransform().Position();
  ExpectNear({world.x, world.y}, {450, 250});
  // A move stays relative to the anchor when the parent changes afterwards: here the
  // item sits 400 left of the panel's right edge, and follows that edge.
  item.GetTransform().SetLocalPosition({0, 0, 0});
  RectOf(*panel_).SetSizeDelta({800, 200});
  ExpectRectNear(rt.CanvasRect(), {{480, 180}, {520, 220}});
  ExpectNear(rt.AnchoredPosition(), {-400, 0});
}

TEST_F(Layout, TurnedRectanglesTurnAboutTheirPivot) {
  SceneObject& bar = Box(*canvasObject_, "Bar", {500, 500}, {200, 20});
  bar.GetTransform().SetLocalRotation(Euler({0, 0, 90}));
  RectTransform& rt = RectOf(bar);
  const Placement p = rt.ScreenPlacement();
  EXPECT_NEAR(p.rotation, glm::half_pi<float>(), 1e-5f);
  ExpectRectNear(rt.ScreenRect(), {{480, 500}, {500, 700}}, 1e-2f);
  EXPECT_TRUE(rt.ContainsScreenPoint({490, 650}));
  EXPECT_FALSE(rt.ContainsScreenPoint({650, 510})) << "inside the unturned bar only";
}

TEST_F(Layout, PlainObjectsBetweenRectanglesAddTheirOffset) {
  SceneObject& group = scene_->CreateObject("Group", &panel_->GetTransform());
  group.GetTransform().SetLocalPosition({30, 0, 0});
  SceneObject& item = Element(group, "Item", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
  // Anchored in the panel, shifted by the group.
  ExpectRectNear(RectOf(item).CanvasRect(), {{130, 200}, {140, 210}});
}

TEST_F(Layout, ATemplateIsLaidOutInTheParentItIsInstantiatedUnder) {
  SceneObject row("Row");
  RectTransform& rt = row.AddComponent<RectTransform>();
  rt.SetAnchors({0, 1}, {1, 1});
  rt.SetPivot({0.5f, 1});
  rt.SetSizeDelta({-20, 50});
  rt.SetAnchoredPosition({0, -10});
  SceneObject& copy = runtime_.Instantiate(row, &panel_->GetTransform());
  ExpectRectNear(RectOf(copy).CanvasRect(), {{110, 340}, {490, 390}});
  ExpectNear(RectOf(copy).AnchoredPosition(), {0, -10});
}

TEST_F(Layout, ACanvasInsideAnotherIsPartOfTheOuterOne) {
  SceneObject& inner = Element(*panel_, "Inner", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100});
  inner.AddComponent<Canvas>().sortOrder = 9;
  Image& dot = ImageBox(inner, "Dot", {10, 10}, {20, 20});
  ImageBox(*panel_, "After", {0, 0}, {5, 5});
  SetScreen({540, 960});
  Frame();
  EXPECT_EQ(inner.GetTransform().LocalScale(), Vector3(1.0f)) << "only a root canvas scales its object";
  ExpectRectNear(RectOf(dot.GetSceneObject()).CanvasRect(), {{160, 260}, {180, 280}});
  BuildDrawList(runtime_, list_);
  ASSERT_EQ(list_.Size(), 2u);
  EXPECT_EQ(list_[0].source, dot.Id()) << "drawn in the outer canvas's order, its sort order unused";
  EXPECT_EQ(Ui().Canvases().size(), 1u);
}

TEST_F(Layout, ARectangleOnTheCanvasObjectIsTheWholeCanvas) {
  RectTransform& rt = canvasObject_->AddComponent<RectTransform>();
  SetScreen({540, 960});
  ExpectRectNear(rt.CanvasRect(), {{0, 0}, {1080, 1920}});
  ExpectRectNear(rt.ScreenRect(), {{0, 0}, {540, 960}});
}

}  // namespace
}  // namespace platform::ui::test
