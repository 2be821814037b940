// Canvas scaling: the scale factor for a screen, and a layout that follows the screen.

#include "platform/ui/ui_test_support.h"

#include <cmath>

namespace platform::ui::test {
namespace {

// Checks how a canvas turns the screen size into a scale factor and how its layout follows. Each
// table row is put to the static ScaleFor first and, if the screen has a width, to the live
// canvas, so the formula and the layout answer to the same numbers.
struct ScaleCase {
  const char* name;
  Vector2 screen;
  float match;
  float expected;
};

// Match 0 takes the width ratio, 1 the height ratio, and values between blend them as powers, not
// as a plain average. In landscape the ratios are 1.778 and 0.5625: their product is 1, so the
// even blend is 1, where an average would give 1.17. A screen without width falls back to 1.
const ScaleCase kScales[] = {
    {"reference phone", {1080, 1920}, 0.5f, 1.0f},
    {"half the reference", {540, 960}, 0.5f, 0.5f},
    {"twice the reference, width", {2160, 3840}, 0.0f, 2.0f},
    {"tall phone, width", {1080, 2400}, 0.0f, 1.0f},
    {"tall phone, height", {1080, 2400}, 1.0f, 1.25f},
    {"tall phone, blend", {1080, 2400}, 0.5f, std::sqrt(1.25f)},
    {"landscape window, width", {1920, 1080}, 0.0f, 1920.0f / 1080.0f},
    {"landscape window, height", {1920, 1080}, 1.0f, 1080.0f / 1920.0f},
    {"landscape window, blend", {1920, 1080}, 0.5f, 1.0f},
    {"match above 1 counts as 1", {1080, 2400}, 3.0f, 1.25f},
    {"empty screen", {0, 1920}, 0.5f, 1.0f},
};

class CanvasScaling : public UiTest {};

TEST_F(CanvasScaling, ScaleFactorFollowsTheScreenAndTheMatchFactor) {
  SceneObject& full = Element(*canvasObject_, "Full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  SceneObject& badge = Element(*canvasObject_, "Badge", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  for (const ScaleCase& c : kScales) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1080, 1920}, c.match), c.expected, 1e-5f);
    // The empty screen is put to the formula only; there is no area to lay out.
    if (!(c.screen.x > 0)) continue;
    canvas_->matchWidthOrHeight = c.match;
    SetScreen(c.screen);
    EXPECT_NEAR(canvas_->ScaleFactor(), c.expected, 1e-5f);
    // The canvas size is the screen measured in canvas units: 1080×2400 at scale 1.25 is 864×1920.
    ExpectNear(canvas_->Size(), c.screen / c.expected, 1e-2f);
    // A stretched rectangle covers the screen; a fixed one keeps its size in canvas units.
    ExpectRectNear(RectOf(full).ScreenRect(), {{0, 0}, c.screen}, 1e-2f);
    const Rect b = RectOf(badge).ScreenRect();
    ExpectNear(b.Size(), Vector2(100 * c.expected), 1e-3f);
    ExpectNear(b.Center(), c.screen * 0.5f, 1e-2f);
  }
}

TEST_F(CanvasScaling, AScreenChangeMovesTheLayoutInTheNextFrame) {
  // Anchor and pivot are both the top-right corner with no offset, so the object's position is the
  // screen's corner itself.
  SceneObject& corner = Element(*canvasObject_, "Corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
  Frame();
  SetScreen({540, 960});
  Frame();
  // Read the Transform directly: the input phase laid the canvas out again.
  const Vector3 world = corner.GetTransform().Position();
  ExpectNear({world.x, world.y}, {540, 960});
  EXPECT_NEAR(canvasObject_->GetTransform().LocalScale().x, 0.5f, 1e-6f);
}

TEST_F(CanvasScaling, ReferenceResolutionIsTheLayoutSizeAtScaleOne) {
  canvas_->referenceResolution = {720, 1280};
  SetScreen({720, 1280});
  EXPECT_FLOAT_EQ(canvas_->ScaleFactor(), 1.0f);
  // Both sides double, so the width and height ratios agree and the result does not depend on the
  // match factor.
  SetScreen({1440, 2560});
  EXPECT_FLOAT_EQ(canvas_->ScaleFactor(), 2.0f);
  ExpectNear(canvas_->ScreenToCanvas({1440, 2560}), {720, 1280});
  ExpectNear(canvas_->CanvasToScreen({10, 20}), {20, 40});
}

}  // namespace
}  // namespace platform::ui::test
