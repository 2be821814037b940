// The UI painter seen from the screen: images, fills and texts land where their
// placements say (pixels from the bottom-left), sprites keep their shapes, texts align.

#include "frontend/ui_painter.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "support/runtime_fixture.h"
#include "gl_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <numbers>

namespace frontend {
namespace {

using namespace frontend::test;
using platform::Color;
using platform::Vector2;
namespace ui = platform::ui;

// Each test builds a DrawList from the commands Image and Text make, hands it to Paint, and
// measures the coloured pixels in the picture read back. Placements and pixel boxes both count y
// upwards from the bottom of the screen, so the two compare directly.
class Painting : public testing_support::RuntimeTest {
 protected:
  void SetUp() override { ASSERT_NE(SharedGl().window, nullptr) << "cannot open the offscreen window: " << SharedGl().error; }

  // Made on the first call, which comes after SetUp has checked that the window exists. A test
  // that passes its own painter to Paint never makes this one.
  UiPainter& Painter() {
    if (!painter_) painter_ = std::make_unique<UiPainter>();
    return *painter_;
  }
  // The pivot is the rectangle's middle, so a rotation set afterwards turns the image in place.
  // The default red is what Reddish looks for.
  static ui::DrawCommand Image(ui::Rect rect, Color color = Color{1, 0, 0, 1}) {
    ui::DrawCommand c;
    c.kind = ui::DrawKind::Image;
    c.placement.rect = rect;
    c.placement.pivot = rect.Center();
    c.color = color;
    return c;
  }
  // The command holds only the style: the string itself goes to DrawList::Add as its last
  // argument. White on the black background is what the White filter counts.
  static ui::DrawCommand Text(ui::Rect rect, float size, ui::HorizontalAlign align, bool bold = false) {
    ui::DrawCommand c;
    c.kind = ui::DrawKind::Text;
    c.placement.rect = rect;
    c.placement.pivot = rect.Center();
    c.color = Color::White();
    c.fontSize = size;
    c.horizontalAlign = align;
    c.bold = bold;
    return c;
  }
  // Paints `list` over black and reads the picture back.
  frontend::Image Paint(const ui::DrawList& list, UiPainter* painter = nullptr) {
    // Tests paint several lists into the one shared window, so each call starts from black;
    // otherwise pixels of the previous picture would be counted again.
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    stats_ = (painter ? *painter : Painter()).Paint(list, {kWidth, kHeight});
    return SharedGl().window->ReadPixels();
  }

  std::unique_ptr<UiPainter> painter_;
  // Overwritten by each paint, so it describes the latest one only.
  UiPaintStats stats_;
};

TEST_F(Painting, PlainRectanglesFillTheirPlacementFromTheBottomLeft) {
  struct Case {
    ui::Rect rect;
    float rotation;
    PixelBox expected;
  };
  // Expected boxes are left, bottom, right, top and pixel count: 10 to 60 by 20 to 50 is 50 × 30 =
  // 1500. The bar's middle is (100, 210), and its half sizes 50 and 10 swap, giving x 90 to 110
  // and y 160 to 260.
  const Case cases[] = {
      {{{10, 20}, {60, 50}}, 0.0f, {10, 20, 60, 50, 1500}},
      {{{200, 400}, {270, 480}}, 0.0f, {200, 400, 270, 480, 5600}},
      // A 100×20 bar turned a quarter about its middle stands 20×100.
      {{{50, 200}, {150, 220}}, std::numbers::pi_v<float> / 2, {90, 160, 110, 260, 2000}},
  };
  for (const Case& c : cases) {
    ui::DrawList list;
    ui::DrawCommand image = Image(c.rect);
    image.placement.rotation = c.rotation;
    list.Add(image, "", "");
    const PixelBox b = FindPixels(Paint(list), Reddish);
    EXPECT_NEAR(b.minX, c.expected.minX, 1) << c.rect.min.x;
    EXPECT_NEAR(b.minY, c.expected.minY, 1) << c.rect.min.x;
    EXPECT_NEAR(b.maxX, c.expected.maxX, 1) << c.rect.min.x;
    EXPECT_NEAR(b.maxY, c.expected.maxY, 1) << c.rect.min.x;
    // One twentieth of slack, 75 pixels for the first case, allows for edge pixels, which matter
    // more once a shape is rotated.
    EXPECT_NEAR(b.count, c.expected.count, c.expected.count / 20) << c.rect.min.x;
  }
}

TEST_F(Painting, FilledImagesPaintTheirShareOfTheSprite) {
  const ui::Rect square{{60, 140}, {200, 280}};
  const auto paintCircle = [&](ui::ImageType type, ui::FillMethod method, float amount) {
    ui::DrawList list;
    ui::DrawCommand c = Image(square);
    c.imageType = type;
    c.fillMethod = method;
    c.fillAmount = amount;
    c.fillOrigin = 0;
    list.Add(c, "circle", "");
    return FindPixels(Paint(list), Reddish);
  };
  const PixelBox whole = paintCircle(ui::ImageType::Simple, ui::FillMethod::Radial360, 1.0f);
  // The sprite fills a 140 pixel square, so the radius is 70 and the disc about 15394 pixels. The
  // full square would be 19600, far outside the 8 percent allowed.
  const double disc = std::numbers::pi * 70.0 * 70.0;
  EXPECT_NEAR(whole.count, disc, disc * 0.08) << "a circle, not its square";
  const PixelBox half = paintCircle(ui::ImageType::Filled, ui::FillMethod::Radial360, 0.5f);
  EXPECT_NEAR(half.count, whole.count / 2.0, whole.count * 0.04);
  // A quarter of 140 is 35, so the cut falls at x = 95. That slice of a disc holds only about a
  // fifth of its area, hence strictly less than a quarter; a whole circle squeezed into the strip
  // would cover a full quarter.
  const PixelBox quarter = paintCircle(ui::ImageType::Filled, ui::FillMethod::Horizontal, 0.25f);
  EXPECT_NEAR(quarter.maxX, 60 + 35, 1) << "a quarter of the width from the left";
  EXPECT_LT(quarter.count, whole.count / 4);
}

TEST_F(Painting, ClippedCommandsShowOnlyInsideTheirClip) {
  // A scroll view's row half outside its viewport, a text likewise, and one not clipped.
  ui::DrawList list;
  // The row spans y 40 to 140 and the clip begins at 90, so 50 of its 100 pixel rows remain. Its
  // sides lie within the clip and are not cut.
  ui::DrawCommand row = Image({{20, 40}, {120, 140}});
  row.clipped = true;
  row.clip = {{0, 90}, {200, 300}};
  list.Add(row, "", "");
  // Blue keeps it apart from the red row. It starts below the clip's bottom edge, so a clip left
  // over from the row would lift its lowest pixel from 40 to 90.
  ui::DrawCommand free = Image({{150, 40}, {250, 140}}, Color{0, 0, 1, 1});
  list.Add(free, "", "");
  const frontend::Image image = Paint(list);
  const PixelBox red = FindPixels(image, Reddish);
  EXPECT_NEAR(red.minY, 90, 1) << "cut at the clip's bottom edge";
  EXPECT_NEAR(red.maxY, 140, 1);
  EXPECT_NEAR(red.count, 100 * 50, 250);
  const PixelBox blue = FindPixels(image, [](const uint8_t* p) { return p[2] > 200 && p[0] < 60; });
  EXPECT_NEAR(blue.minY, 40, 1) << "an unclipped command after a clipped one is whole";
}

TEST_F(Painting, RoundedPanelsKeepRoundCornersWhenStretched) {
  ui::DrawList list;
  list.Add(Image({{20, 100}, {240, 140}}), "rounded", "");
  const frontend::Image image = Paint(list);
  // At counts rows from the top, while the points below count from the bottom, so y = 0 becomes
  // row kHeight - 1.
  const auto at = [&](int x, int y) { return image.At(x, kHeight - 1 - y); };
  EXPECT_TRUE(Reddish(at(130, 120))) << "middle";
  EXPECT_TRUE(Reddish(at(130, 101))) << "bottom edge away from the corners";
  // The corner's arc is centred on (30, 110). This pixel's middle lies about 12 away, beyond the
  // radius of 10; the far corner at (238, 138) mirrors it.
  EXPECT_FALSE(Reddish(at(21, 101))) << "the corner is cut off";
  EXPECT_TRUE(Reddish(at(31, 111))) << "inside the round corner (radius 10)";
  EXPECT_FALSE(Reddish(at(238, 138)));
}

TEST_F(Painting, TextsStayInTheirRectanglesAndAlign) {
  const ui::Rect rect{{10, 200}, {260, 260}};
  const auto paint = [&](ui::HorizontalAlign align, bool bold) {
    ui::DrawList list;
    list.Add(Text(rect, 40.0f, align, bold), "", "Shear 42");
    return FindPixels(Paint(list), White);
  };
  const PixelBox left = paint(ui::HorizontalAlign::Left, false);
  const PixelBox right = paint(ui::HorizontalAlign::Right, false);
  const PixelBox centre = paint(ui::HorizontalAlign::Center, false);
  ASSERT_GT(left.count, 300);
  EXPECT_EQ(stats_.texts, 1);
  for (const PixelBox& b : {left, right, centre}) {
    EXPECT_GE(b.minX, 10);
    EXPECT_LE(b.maxX, 260);
    EXPECT_GE(b.minY, 200);
    EXPECT_LE(b.maxY, 260);
    EXPECT_GT(b.maxY - b.minY, 20) << "a 40 pixel font";
  }
  EXPECT_LT(left.minX, 16);
  EXPECT_GT(right.maxX, 254);
  // The rectangle's middle is (10 + 260) / 2 = 135; the slack covers the blank margins of the
  // outer glyphs.
  EXPECT_NEAR((centre.minX + centre.maxX) / 2.0, 135.0, 4.0);
  EXPECT_GT(paint(ui::HorizontalAlign::Left, true).count, left.count * 11 / 10) << "bold is heavier";
}

TEST_F(Painting, UnknownSpritesArePlainRectanglesNamedOnce) {
  ui::DrawList list;
  list.Add(Image({{10, 10}, {50, 50}}), "coin", "");
  // Two commands with the same name, painted twice, meet the unknown sprite four times, yet one
  // message is expected.
  list.Add(Image({{100, 10}, {140, 50}}), "coin", "");
  const PixelBox b = FindPixels(Paint(list), Reddish);
  // Exact, because the edges lie on whole pixels and leave no partly covered ones.
  EXPECT_EQ(b.count, 2 * 40 * 40);
  Paint(list);
  EXPECT_EQ(log_.CountContaining("UI sprite 'coin' is not one the painter knows"), 1);
}

TEST_F(Painting, WithoutTheFontsTextsUseTheBuiltInFont) {
  UiPainterOptions options;
  options.fontFolder = "/no/such/fonts";
  // The missing folder is noticed during construction, so the fallback and its message can be
  // checked before anything is painted.
  UiPainter fallback(options);
  EXPECT_TRUE(fallback.UsingFallbackFont());
  EXPECT_EQ(log_.CountContaining("UI fonts not found in '/no/such/fonts'"), 1);
  ui::DrawList list;
  list.Add(Text({{10, 200}, {260, 260}}, 40.0f, ui::HorizontalAlign::Left), "", "Shear 42");
  EXPECT_GT(FindPixels(Paint(list, &fallback), White).count, 200);
}

TEST_F(Painting, TheRuntimesUiIsPaintedThroughItsCanvas) {
  // A label in the top-right corner of a canvas laid out for 1080×1920 (a quarter here).
  platform::Scene& scene = runtime_.CreateScene("UI");
  runtime_.Input().SetScreenSize({kWidth, kHeight});
  platform::SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<ui::RectTransform>();
  canvas.AddComponent<ui::Canvas>();
  platform::SceneObject& label = scene.CreateObject("Clock", &canvas.GetTransform());
  auto& rect = label.AddComponent<ui::RectTransform>();
  // Anchors and pivot all at (1, 1) pin the label's own top-right corner to the canvas's. At a
  // quarter scale, 400 × 160 units become 100 × 40 pixels.
  rect.SetAnchors({1, 1}, {1, 1});
  rect.SetPivot({1, 1});
  rect.SetSizeDelta({400, 160});
  rect.SetAnchoredPosition({0, 0});
  auto& text = label.AddComponent<ui::Text>();
  text.text = "0:20";
  text.fontSize = 120;
  Frame();
  // Cleared here by hand, since the fixture's Paint takes a DrawList and this test hands over the
  // whole runtime.
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  stats_ = Painter().Paint(runtime_, {kWidth, kHeight});
  const PixelBox b = FindPixels(SharedGl().window->ReadPixels(), White);
  EXPECT_EQ(stats_.texts, 1);
  ASSERT_GT(b.count, 100);
  EXPECT_GE(b.minX, kWidth - 100) << "inside the 100×40 pixel box at the top right";
  EXPECT_GE(b.minY, kHeight - 40);
}

}  // namespace
}  // namespace frontend
