// Players crawl over the surface along their input.

#include "gameplay/player/input.h"
#include "gameplay/player/movement.h"

#include "match_fixture.h"

#include <gmock/gmock.h>

namespace GameCore::Player {
namespace {

using platform::Vector3;
using Templates::EntitySystem::Entity;

// Writes a fixed input every frame (before the movement).
class FixedInput : public Templates::EntitySystem::EntityComponent {
 public:
  // Writes the input again on every entity update, so a test changes `input` and the next frame
  // already moves by it.
  void OnEntityUpdate() override { GetEntity()->GetComponent<InputData>().SetInput(input); }
  Vector3 input{0.0f};
};

// Sets up one player on the sphere and steps it by frames. FixedInput feeds InputData, from which
// PlayerMove moves the body, PlayerSurfacePositioning supplies the surface point and normal, and
// the model turns on its own. Tests call Build, then StartMatch, and set the input before the
// frame they measure.
class Movement : public testing_support::MatchTest {
 protected:
  Entity& AddPlayer(platform::Scene& s, const Vector3& at) {
    platform::SceneObject& root = s.CreateObject("P");
    root.GetTransform().SetPosition(at);
    // High priority makes the input arrive before the movement reads it. Otherwise a changed input
    // would take effect a frame late and the one-frame step checks would fail.
    root.AddComponent<FixedInput>().SetPriority(Templates::EntitySystem::UpdatePriorityEnum::High);
    root.AddComponent<InputData>();
    root.AddComponent<PlayerSurfacePositioning>().SetCenterGround(surface_);
    // The speed of 4 units per second is what the tests rely on when they expect a step of 4.0f *
    // kFrame.
    root.AddComponent<PlayerMove>().Set(&root, &root, 4.0f);
    root.AddComponent<PlayerSurfaceRotation>().Set(&root, 4.0f);
    // The model turns towards the input inside the body, as in a real player.
    platform::SceneObject& model = s.CreateObject("Model", &root.GetTransform());
    auto& rotate = model.AddComponent<PlayerRotate>();
    rotate.Set(&model, 4.0f);
    Entity& e = root.AddComponent<Entity>();
    // PlayerRotate sits on the child model and not on the entity's own object, so it is handed to
    // the entity explicitly.
    e.EditorComponents() = {platform::Ref<Templates::EntitySystem::EntityComponent>(&rotate)};
    return e;
  }
  Entity* player_ = nullptr;
  FixedInput& Input() { return *player_->GetSceneObject().GetComponent<FixedInput>(); }
  platform::Transform& Body() { return player_->GetTransform(); }

  void Build(const Vector3& at = {0.0f, kRadius, 0.0f}) {
    LoadMatch([&](platform::Scene& s) { player_ = &AddPlayer(s, at); });
    Frame();
  }
};

TEST_F(Movement, NothingMovesOrTurnsBeforeTheMatchStarts) {
  Build();
  Input().input = {1, 0, 0};
  const Vector3 before = Body().Position();
  const platform::Quaternion rot = Body().Rotation();
  Frames(30);
  // Compared exactly, since nothing at all may be applied to the body before the start, not even a
  // small correction.
  EXPECT_EQ(Body().Position(), before);
  EXPECT_EQ(Body().Rotation(), rot);
  EXPECT_EQ(player_->GetComponent<InputData>().Input(), platform::vec::Zero) << "input reads zero outside a match";
}

TEST_F(Movement, StepLengthDoesNotDependOnInputLength) {
  for (float length : {0.1f, 1.0f, 0.5f}) {
    // Rebuilds the world for each length, so every step starts from the pole and the distances can
    // be compared.
    Build();
    StartMatch();
    Input().input = {length, 0, 0};
    const Vector3 before = Body().Position();
    Frame();
    EXPECT_NEAR(glm::distance(Body().Position(), before), 4.0f * kFrame, 1e-4f) << length;
  }
}

TEST_F(Movement, InputShorterThanTheEqualityThresholdIsNoStep) {
  Build();
  StartMatch();
  // A direction of this length is treated as zero and not scaled up to a full step, unlike the 0.1
  // in StepLengthDoesNotDependOnInputLength, which moves the whole distance.
  Input().input = {0.000005f, 0, 0};
  const Vector3 before = Body().Position();
  Frames(5);
  EXPECT_EQ(Body().Position(), before);
  EXPECT_EQ(player_->GetComponent<PlayerMove>().GetDirection(), platform::vec::Zero);
}

TEST_F(Movement, FirstNormalComesFromTheCentreThenFromTheSurface) {
  // Off the pole so the centre direction and the facet normal differ a little.
  Build(platform::Normalized(Vector3(0.3f, 1.0f, 0.2f)) * kRadius);
  auto& pos = player_->GetComponent<PlayerSurfacePositioning>();
  // Zero marks that no normal has been worked out yet. The call to CalculateGlobalPosition below
  // is what sets it.
  EXPECT_EQ(pos.GetNormal(), platform::vec::Zero);
  const Vector3 p = Body().Position();
  const Vector3 onSurface = pos.CalculateGlobalPosition(p);
  EXPECT_NEAR(glm::length(onSurface), kRadius, 0.05f);
  EXPECT_NEAR(glm::length(pos.GetNormal()), 1.0f, 1e-4f);
  // Above 0.999 allows about 2.5 degrees between the facet's normal and the direction from the
  // centre.
  EXPECT_GT(glm::dot(pos.GetNormal(), platform::Normalized(p)), 0.999f);
}

TEST_F(Movement, OverAGapThePlayerMovesAlongTheInputAndKeepsItsNormal) {
  Build({0.0f, kRadius + 6.0f, 0.0f});  // more than one unit above the surface: the ray misses
  StartMatch();
  Input().input = {1, 0, 0};
  // The first frame has no earlier normal to keep, so it takes one from the centre. The step is
  // therefore measured on the next frame, when a normal already exists.
  Frame();
  auto& pos = player_->GetComponent<PlayerSurfacePositioning>();
  const Vector3 normal = pos.GetNormal();
  EXPECT_NEAR(glm::dot(normal, platform::vec::Up), 1.0f, 1e-5f) << "derived from the centre";
  const Vector3 before = Body().Position();
  Frame();
  EXPECT_NEAR(Body().Position().x - before.x, 4.0f * kFrame, 1e-4f);
  // Exact equality matters here: after the sideways step the direction from the centre has tilted
  // a little, so a normal worked out anew would differ.
  EXPECT_EQ(pos.GetNormal(), normal);
}

TEST_F(Movement, SteadyInputKeepsThePlayerOnTheSphereWithItsUpRadial) {
  Build();
  StartMatch();
  Input().input = {0.3f, 0, 1};
  // At 4 units per second this is about 40 units of walking on a sphere whose circumference is
  // about 63, so small errors per step have time to build up.
  for (int i = 0; i < 600; ++i) {  // ten seconds: a long way around the sphere
    Frame();
    ASSERT_NEAR(glm::length(Body().Position()), kRadius, 0.1f) << "frame " << i;
  }
  const Vector3 radial = platform::Normalized(Body().Position());
  // Above 0.98 leaves about 11 degrees of lag, as the body is still turning while it walks.
  EXPECT_GT(glm::dot(Body().Up(), radial), 0.98f);
  EXPECT_GT(glm::distance(Body().Position(), Vector3(0, kRadius, 0)), 5.0f) << "it travelled";
}

TEST_F(Movement, ModelTurnsTowardsTheInput) {
  Build();
  StartMatch();
  Input().input = {1, 0, 0};
  Frames(120);
  const platform::Transform& model = Body().Child(0);
  // Uses the local rotation because the body itself tilts with the surface. What counts is the
  // turn of the model inside the body, from forward to the right.
  EXPECT_GT(glm::dot(model.LocalRotation() * platform::vec::Forward, platform::vec::Right), 0.99f);
}

// ---- rival input -------------------------------------------------------------------

class RivalInput : public testing_support::MatchTest {};

TEST_F(RivalInput, EasesTowardsForwardFirstAndDrawsAfterOneSecond) {
  inputAi* ai = nullptr;
  LoadMatch([&](platform::Scene& s) {
    platform::SceneObject& o = s.CreateObject("Rival");
    ai = &o.AddComponent<inputAi>();
    o.AddComponent<InputData>();
    o.AddComponent<Entity>();
  });
  Frame(0.25f);  // t = dt × 4 = 1: takes the target at once
  EXPECT_EQ(ai->Direction(), Vector3(0, 0, 1));
  // The rival already has a direction, but what InputData hands out stays zero until the start
  // event.
  EXPECT_EQ(ai->GetEntity()->GetComponent<InputData>().Input(), platform::vec::Zero) << "zero before the match";
  Frame(0.25f);
  Frame(0.25f);
  EXPECT_FLOAT_EQ(ai->Timer(), 0.75f);
  Frame(0.3f);  // passes one second: a new direction, timer back to 0
  // 0.75 + 0.3 passes one second, and the timer restarts from 0 without carrying over the extra
  // 0.05.
  EXPECT_EQ(ai->Timer(), 0.0f);
  EXPECT_GE(ai->TimeChangeDirection(), 0.5f);
  EXPECT_LE(ai->TimeChangeDirection(), 3.0f);
  EXPECT_LE(glm::length(ai->NewDirection()), 1.0f);
  StartMatch();
  Frame(0.25f);
  // This frame of 0.25 s is shorter than the smallest interval of 0.5 s, so no new direction is
  // drawn, and the running match now lets the rival's direction through unchanged.
  EXPECT_EQ(ai->GetEntity()->GetComponent<InputData>().Input(), ai->Direction());
  Hub().CallOnLoseLevel();
  Frame();
  EXPECT_EQ(ai->GetEntity()->GetComponent<InputData>().Input(), platform::vec::Zero) << "zero after the result";
}

}  // namespace
}  // namespace GameCore::Player
