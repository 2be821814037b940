// Pointer drag, swipes, shared constants and the numeric helpers.

#include "core/constants.h"
#include "core/input_manager.h"
#include "core/math_extension.h"
#include "core/swipe/swipe_listeners.h"
#include "platform/graphics/animator.h"
#include "platform/graphics/camera.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace Templates {
namespace {

using platform::Vector2;
using SwipeDetectorSystem::SwipeData;
using SwipeDetectorSystem::SwipeDetector;
using SwipeDetectorSystem::SwipeDirection;
using testing::ElementsAre;

// Pointer input is played in here one event at a time, and the drag delta, the swipe events and
// the drawn swipe line are compared with it. The swipe fixture builds on the pointer one: it loads
// a detector, subscribes to OnSwipe and collects what arrives in seen_. The remaining tests need
// no input and check constants, number helpers and camera conversions directly. Tests that read
// animator hashes must create a runtime first.
class Pointer : public testing_support::RuntimeTest {
 protected:
  // Like Move and Release, pushes one event and runs one frame, so no two events share a frame and
  // a delta is the distance between two neighbouring calls.
  void Press(Vector2 p) {
    runtime_.Input().PushPointerDown(p);
    Frame();
  }
  void Move(Vector2 p) {
    runtime_.Input().PushPointerMove(p);
    Frame();
  }
  void Release(Vector2 p) {
    runtime_.Input().PushPointerUp(p);
    Frame();
  }
};

TEST_F(Pointer, DragDeltaIsTheMovementSinceTheLastFrame) {
  for (bool invert : {false, true}) {
    Load("Level", [&](platform::Scene& s) { s.CreateObject("Input").AddComponent<InputManager>().invertVertical = invert; });
    Frame();
    InputManager& m = InputManager::Instance();
    Press({100, 200});
    EXPECT_EQ(m.InputDelta(), Vector2(0, 0)) << "the press frame gives zero";
    Move({110, 195});
    // From (100, 200) to (110, 195) is (10, -5); inverting flips the sign of y only.
    EXPECT_EQ(m.InputDelta(), invert ? Vector2(10, 5) : Vector2(10, -5));
    EXPECT_NEAR(glm::length(m.InputDeltaNormalized()), 1.0f, 1e-6f);
    Frame();  // held still
    EXPECT_EQ(m.InputDelta(), Vector2(0, 0));
    // A zero vector has no direction, so the normalized delta must be zero too and not the result
    // of dividing by zero.
    EXPECT_EQ(m.InputDeltaNormalized(), Vector2(0, 0));
    // Also leaves the pointer up for the second round of the loop, which loads a new scene on the
    // same runtime.
    Release({110, 195});
    Move({300, 300});
    EXPECT_EQ(m.InputDelta(), Vector2(0, 0)) << "not held: no delta";
  }
}

class Swipes : public Pointer {
 protected:
  // Each load creates a new detector, so the subscription is made again here, after Load and on
  // the new instance. The logger is added because one test counts its lines.
  void LoadDetector(bool onlyAfterRelease = false) {
    Load("Level", [=](platform::Scene& s) {
      platform::SceneObject& o = s.CreateObject("Swipes");
      o.AddComponent<SwipeDetector>().detectSwipeOnlyAfterRelease = onlyAfterRelease;
      o.AddComponent<SwipeDetectorSystem::SwipeLogger>();
    });
    SwipeDetector::Instance().OnSwipe += platform::Delegate<SwipeData>([this](SwipeData d) { seen_.push_back(d); });
    Frame();
  }
  // Turns directions into text so that cases can be written as words and a failed comparison
  // prints readably.
  std::vector<std::string> Directions() const {
    std::vector<std::string> out;
    for (const SwipeData& d : seen_) out.emplace_back(SwipeDetectorSystem::ToString(d.Direction));
    return out;
  }
  std::vector<SwipeData> seen_;
};

TEST_F(Swipes, OneMovementGivesTheDirectionOfItsLongerAxis) {
  struct Case {
    Vector2 to;
    std::vector<std::string> expected;
  };
  // All presses start at (100, 100). Moving exactly 20 pixels gives nothing and 20.5 gives Right,
  // so the threshold itself is not enough. An equal move of 25 on both axes counts as horizontal.
  const Case cases[] = {
      {{115, 110}, {}},          {{130, 110}, {"Right"}}, {{95, 75}, {"Down"}},   {{125, 125}, {"Right"}},
      {{120, 100}, {}},          {{120.5f, 100}, {"Right"}}, {{100, 130}, {"Up"}}, {{60, 105}, {"Left"}},
  };
  for (const Case& c : cases) {
    // The old scene's detector is replaced for each case, so no start point from the previous drag
    // can carry over.
    LoadDetector();
    seen_.clear();
    Press({100, 100});
    Move(c.to);
    EXPECT_EQ(Directions(), c.expected) << c.to.x << "," << c.to.y;
    Release(c.to);  // the next case starts with a fresh press
  }
}

TEST_F(Swipes, HeldDragRaisesASwipeEachTimeTheThresholdIsPassedAgain) {
  LoadDetector();
  Press({0, 0});
  std::vector<int> at;
  for (int y = 1; y <= 100; ++y) {
    // Comparing the count before and after each one-pixel move records the exact y at which a
    // swipe was raised.
    const size_t before = seen_.size();
    Move({0, static_cast<float>(y)});
    if (seen_.size() > before) at.push_back(y);
  }
  Release({0, 100});
  // The drag must exceed 20 pixels, so the first swipe comes at 21. That point becomes the new
  // start and the next follows at 42, then 63 and 84, which leaves 100 - 84 = 16.
  EXPECT_THAT(at, ElementsAre(21, 42, 63, 84));
  EXPECT_EQ(seen_.size(), 4u) << "16 pixels left at the release are not enough";
  EXPECT_EQ(log_.Count("Swipe in Direction: Up"), 4);
  // Positions: the latest pointer position first, where the swipe began second.
  EXPECT_EQ(seen_[1].StartPosition, Vector2(0, 42));
  EXPECT_EQ(seen_[1].EndPosition, Vector2(0, 21));
}

TEST_F(Swipes, OnlyAfterReleaseTheSameDragRaisesOneSwipe) {
  LoadDetector(/*onlyAfterRelease=*/true);
  Press({0, 0});
  for (int y = 1; y <= 100; ++y) Move({0, static_cast<float>(y)});
  EXPECT_TRUE(seen_.empty());
  // The start point stays at the press for the whole drag, so the release compares 0 with 100 and
  // raises a single swipe.
  Release({0, 100});
  EXPECT_EQ(Directions(), std::vector<std::string>{"Up"});
}

TEST_F(Swipes, DrawerJoinsTheTwoPointsInFrontOfTheMainCamera) {
  Load("Level", [](platform::Scene& s) {
    platform::SceneObject& cam = s.CreateObject("Camera");
    // The tag is what makes this the main camera, through which the drawer places its points.
    cam.SetTag(platform::Camera::kMainCameraTag);
    cam.AddComponent<platform::Camera>();
    platform::SceneObject& o = s.CreateObject("Swipes");
    o.AddComponent<SwipeDetector>();
    o.AddComponent<platform::LineRenderer>();
    o.AddComponent<SwipeDetectorSystem::SwipeDrawer>();
  });
  Frame();
  const Vector2 screen = runtime_.Input().ScreenSize();
  Press(screen * 0.5f);
  // 300 pixels are well past the threshold, so the swipe is raised in this frame and the line is
  // set without a release.
  Move(screen * 0.5f + Vector2(0, 300));
  auto* line = runtime_.ActiveScene()->Find("Swipes")->GetComponent<platform::LineRenderer>();
  // Stops the test here if the line was not drawn, since the checks below read both points by
  // index.
  ASSERT_EQ(line->PositionCount(), 2);
  // The swipe began at the centre of the screen: on the camera's axis, 10 units ahead.
  EXPECT_NEAR(line->GetPosition(1).z, 10.0f, 1e-4f);
  EXPECT_NEAR(line->GetPosition(1).x, 0.0f, 1e-4f);
  // Point 0 is the latest pointer position. Screen y grows upwards, so moving up by 300 pixels
  // lands above the camera's axis.
  EXPECT_GT(line->GetPosition(0).y, 0.0f);
}

TEST(Constants, NamesAndHashes) {
  EXPECT_STREQ(Constants::Tags::Player, "Player");
  EXPECT_STREQ(Constants::Tags::FinishTrigger, "Finish");
  EXPECT_EQ(Constants::Layers::GroundMask, 8u);
  platform::Runtime rt;  // the first runtime runs the start-up hooks
  EXPECT_EQ(Constants::AnimatorHashes::MoveSpeed, platform::Animator::StringToHash("MoveSpeed"));
  EXPECT_EQ(Constants::AnimatorHashes::FinishStarPopup, platform::Animator::StringToHash("FinishStarPopup"));
  // Would also fail if neither hash had been set and both still held the same starting value.
  EXPECT_NE(Constants::AnimatorHashes::Idle, Constants::AnimatorHashes::MoveSpeed);
}

TEST(MathExtensionTest, RemapAndRange) {
  EXPECT_FLOAT_EQ(MathExtension::Remap(5, 0, 10, 100, 200), 150);
  // The result is not limited to the target range: 15 is one and a half times the way from 0 to
  // 10, which gives 100 + 1.5 * 100 = 250.
  EXPECT_FLOAT_EQ(MathExtension::Remap(15, 0, 10, 100, 200), 250);
  // Both ends belong to the range.
  EXPECT_TRUE(MathExtension::IsInRange(1, 1, 2));
  EXPECT_TRUE(MathExtension::IsInRange(2, 1, 2));
  EXPECT_FALSE(MathExtension::IsInRange(2.0001f, 1, 2));
}

}  // namespace
}  // namespace Templates

namespace Templates {
namespace {

// The view matrix and the screen conversions agree on where a world point lands.
TEST(CameraConversions, ViewProjectionAgreesWithWorldToScreen) {
  platform::Runtime rt;
  platform::Scene& s = rt.CreateScene("Cam");
  platform::SceneObject& o = s.CreateObject("Camera");
  // The camera is moved off the origin and turned on two axes, so a wrong sign or order in the
  // view matrix shows up; at the origin and unturned it could go unnoticed.
  o.GetTransform().SetPositionAndRotation({1, 2, -10}, platform::Euler({10, 20, 0}));
  auto& cam = o.AddComponent<platform::Camera>();
  const platform::Vector2 size = rt.Input().ScreenSize();
  for (const platform::Vector3 world : {platform::Vector3(3, 4, 5), platform::Vector3(-2, 0, 3), platform::Vector3(0, -3, 8)}) {
    const platform::Vector3 screen = cam.WorldToScreenPoint(world);
    const platform::Vector4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * platform::Vector4(world, 1.0f);
    // Dividing by w applies the perspective and brings visible points into -1..1.
    const platform::Vector2 ndc(clip.x / clip.w, clip.y / clip.w);
    // Maps -1..1 onto 0..size, so 0 lands in the middle of the screen. The tolerance is a
    // twentieth of a pixel.
    EXPECT_NEAR((ndc.x + 1) * 0.5f * size.x, screen.x, 0.05f);
    EXPECT_NEAR((ndc.y + 1) * 0.5f * size.y, screen.y, 0.05f);
    // The way back needs the depth in screen.z, because x and y alone fix only a ray from the
    // camera.
    const platform::Vector3 back = cam.ScreenToWorldPoint(screen);
    EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
  }
}

}  // namespace
}  // namespace Templates
