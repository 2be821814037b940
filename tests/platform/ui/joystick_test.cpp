// The on-screen joystick: where it appears, the direction it reports, and when it reads zero.

#include "platform/ui/ui_test_support.h"

#include <gmock/gmock.h>

namespace platform::ui::test {
namespace {

class Joysticks : public UiTest {
 protected:
  Joysticks() {
    // The lower half of the screen steers; radius 100, dead zone 0.2 of it.
    region_ = &Element(*canvasObject_, "Steer", {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    stick_ = &region_->AddComponent<Joystick>();
    stick_->radius = 100;
    stick_->deadZone = 0.2f;
  }
  Vector2 Dir() const { return stick_->Direction(); }
  SceneObject* region_;
  Joystick* stick_;
};

TEST_F(Joysticks, UntouchedItReadsZeroAndShowsNothing) {
  Frame();
  EXPECT_FALSE(stick_->IsHeld());
  EXPECT_EQ(Dir(), Vector2(0.0f));
  // The region has no image of its own, so an empty list means that neither ring nor knob is
  // painted.
  EXPECT_TRUE(Draw().Empty());
}

// The direction is the offset / 100. (300, 400) has length 500 and is cut to (0.6, 0.8); (10, 10)
// has length about 14, below the dead zone of 20, and reads zero. (0, 20) keeps its 0.2, so values
// past the dead zone are not rescaled to start at 0.
TEST_F(Joysticks, DirectionIsTheOffsetOverTheRadiusAtMostOne) {
  const struct {
    const char* name;
    Vector2 drag;  // from the press point, pixels (= canvas units here)
    Vector2 direction;
  } cases[] = {
      {"half right", {50, 0}, {0.5f, 0}},
      {"full down", {0, -100}, {0, -1}},
      {"far out, clamped to length 1", {300, 400}, {0.6f, 0.8f}},
      {"inside the dead zone", {10, 10}, {0, 0}},
      {"on the dead zone's edge", {0, 20}, {0, 0.2f}},
      {"diagonal", {-70, 70}, {-0.7f, 0.7f}},
  };
  const Vector2 press{300, 400};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Down(press);
    EXPECT_TRUE(stick_->IsHeld());
    ExpectNear(stick_->CenterOnScreen(), press, 1e-3f);
    EXPECT_EQ(Dir(), Vector2(0.0f)) << "no offset yet";
    Move(press + c.drag);
    ExpectNear(Dir(), c.direction);
    EXPECT_LE(glm::length(Dir()), 1.0f + 1e-6f);
    EXPECT_LE(glm::length(stick_->KnobOffset()), stick_->radius + 1e-3f);
    // The next case uses the same stick, so the release must clear the direction.
    Up(press + c.drag);
    EXPECT_FALSE(stick_->IsHeld());
    EXPECT_EQ(Dir(), Vector2(0.0f)) << "released";
  }
}

TEST_F(Joysticks, OffsetsAreMeasuredInCanvasUnits) {
  SetScreen({540, 960});  // 0.5 pixels per canvas unit
  Down({100, 100});
  Move({150, 100});  // 50 pixels = 100 canvas units: full deflection
  // Measured in pixels, the same drag would read only 0.5.
  ExpectNear(Dir(), {1, 0});
  ExpectNear(stick_->KnobCenterOnScreen(), {150, 100}, 1e-3f);
  Up({150, 100});
}

TEST_F(Joysticks, OnlyPressesOnItsRegionPlaceIt) {
  Down({300, 1500});  // upper half
  // A drag that began outside the region must not take hold of the stick.
  Move({400, 1500});
  EXPECT_FALSE(stick_->IsHeld());
  EXPECT_EQ(Dir(), Vector2(0.0f));
  Up({400, 1500});
  // A button over the region takes its own presses.
  ButtonBox(*canvasObject_, "Pause", {0, 0}, {100, 100});
  Down({50, 50});
  EXPECT_FALSE(stick_->IsHeld());
  Up({50, 50});
  EXPECT_THAT(clicks_, testing::ElementsAre("Pause"));
}

TEST_F(Joysticks, ItPaintsRingAndKnobWhileHeld) {
  Down({300, 400});
  Move({500, 400});
  const DrawList& list = Draw();
  ASSERT_EQ(list.Size(), 2u);
  const DrawCommand& ring = list[0];
  const DrawCommand& knob = list[1];
  EXPECT_EQ(ring.part, DrawPart::JoystickRing);
  EXPECT_EQ(list.SpriteOf(ring), "ring");
  // The ring reaches one radius, 100, to each side of the press point. The 200-pixel drag is cut
  // to 100, so the knob below is centred on (400, 400) and reaches 60 to each side.
  ExpectRectNear(ring.placement.rect, {{200, 300}, {400, 500}});
  EXPECT_EQ(knob.part, DrawPart::JoystickKnob);
  EXPECT_EQ(list.SpriteOf(knob), "circle");
  ExpectRectNear(knob.placement.rect, {{340, 340}, {460, 460}});  // held at the rim
  Up({500, 400});
  EXPECT_TRUE(Draw().Empty());
}

TEST_F(Joysticks, DeactivatingItWhileHeldLetsGo) {
  Down({300, 400});
  Move({400, 400});
  // Proves the stick is deflected first, so the zero below comes from the deactivation.
  EXPECT_NE(Dir(), Vector2(0.0f));
  region_->SetActive(false);
  // Read before Frame(), so letting go must not wait for the next frame.
  EXPECT_EQ(Dir(), Vector2(0.0f));
  Frame();
  region_->SetActive(true);
  // The pointer is still down here, as no Up has been sent yet.
  Move({450, 400});
  EXPECT_FALSE(stick_->IsHeld()) << "the old press does not come back";
  Up({450, 400});
}

}  // namespace
}  // namespace platform::ui::test
