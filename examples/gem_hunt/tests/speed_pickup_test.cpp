// The speed pickup: a runner that touches it during a round goes faster for a while, and
// the pickup comes back later; before and after the round, and for anything that is not a
// runner, it does nothing.

#include "core/entity_system/entity.h"
#include "core/observer.h"
#include "platform/physics/colliders.h"
#include "round.h"
#include "runner.h"
#include "speed_pickup.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace GemHunt {
namespace {

using Templates::EntitySystem::Entity;
using Templates::EntitySystem::UpdatePriorityEnum;

class SpeedPickupTest : public testing_support::RuntimeTest {
 protected:
  // The hub and a round; a runner (entity on the root, collider on its Body child) standing
  // 5 units from a pickup whose visual is a child of its own.
  void SetUp() override {
    Load("Meadow", [this](platform::Scene& s) {
      platform::SceneObject& services = s.CreateObject("Services");
      services.AddComponent<Templates::Observer>();
      services.AddComponent<Round>();

      runner_ = &s.CreateObject("Runner");
      runner_->GetTransform().SetPosition({0, 0, -5});
      runner_->AddComponent<RunnerInput>().SetPriority(UpdatePriorityEnum::High);
      move_ = &runner_->AddComponent<RunnerMove>();
      move_->_speed = 4.0f;
      runner_->AddComponent<Entity>();
      platform::SceneObject& body = runner_->CreateChild("Body");
      auto& collider = body.AddComponent<platform::SphereCollider>();
      collider.moving = true;
      collider.radius = 0.5f;

      platform::SceneObject& pickup = s.CreateObject("Pickup");
      pickup.AddComponent<platform::SphereCollider>().isTrigger = true;
      pickup_ = &pickup.AddComponent<SpeedPickup>();
      pickup_->_boost = 2.0f;
      pickup_->_seconds = 1.0f;
      pickup_->_respawnSeconds = 3.0f;
      visual_ = &pickup.CreateChild("Visual");
      pickup_->_visual = visual_;
    });
    Frame();
  }

  // Puts the runner on the pickup (or back away from it). Contacts come in physics steps
  // (every 0.02 s of game time), so two frames hold at least one.
  void Step(bool onPickup) {
    runner_->GetTransform().SetPosition(onPickup ? platform::Vector3(0, 0, 0) : platform::Vector3(0, 0, -5));
    Frames(2);
  }
  void StartRound() { Templates::Observer::Instance().OnStartGame.Invoke(); }

  platform::SceneObject* runner_ = nullptr;
  platform::SceneObject* visual_ = nullptr;
  RunnerMove* move_ = nullptr;
  SpeedPickup* pickup_ = nullptr;
};

TEST_F(SpeedPickupTest, ARunnerThatTouchesItDuringARoundGoesFasterForItsSeconds) {
  StartRound();
  Step(true);
  EXPECT_TRUE(move_->IsBoosted());
  EXPECT_FLOAT_EQ(move_->Speed(), 8.0f);
  EXPECT_FALSE(pickup_->IsAvailable());
  EXPECT_FALSE(visual_->ActiveSelf()) << "the pickup shows that it is gone";
  RunFor(1.05f);
  EXPECT_FALSE(move_->IsBoosted());
  EXPECT_FLOAT_EQ(move_->Speed(), 4.0f);
}

TEST_F(SpeedPickupTest, ItComesBackAfterItsRespawnTimeAndCanBeTakenAgain) {
  StartRound();
  Step(true);
  Step(false);
  RunFor(2.8f);
  EXPECT_FALSE(pickup_->IsAvailable());
  Step(true);
  EXPECT_EQ(move_->BoostsTaken(), 1) << "touching it while it is away does nothing";
  Step(false);
  RunFor(0.3f);
  EXPECT_TRUE(pickup_->IsAvailable());
  EXPECT_TRUE(visual_->ActiveSelf());
  Step(true);
  EXPECT_EQ(move_->BoostsTaken(), 2);
}

TEST_F(SpeedPickupTest, ItIgnoresRunnersBeforeTheRoundAndThingsThatAreNotRunners) {
  Step(true);
  EXPECT_EQ(move_->BoostsTaken(), 0) << "before the round starts";
  Step(false);

  StartRound();
  platform::SceneObject& ball = runtime_.ActiveScene()->CreateObject("Ball");
  ball.GetTransform().SetPosition({0, 0, 5});
  ball.AddComponent<platform::SphereCollider>().moving = true;
  Frames(2);
  ball.GetTransform().SetPosition({0, 0, 0});
  Frames(2);
  EXPECT_TRUE(pickup_->IsAvailable()) << "a ball is not a runner";
  Step(true);
  EXPECT_EQ(move_->BoostsTaken(), 1);
}

TEST_F(SpeedPickupTest, WhenTheRoundEndsItHidesForGood) {
  StartRound();
  Step(true);
  Templates::Observer::Instance().CallOnWinLevel();
  Step(false);
  RunFor(5.0f);
  EXPECT_FALSE(pickup_->IsAvailable());
  EXPECT_FALSE(visual_->ActiveSelf());
}

TEST_F(SpeedPickupTest, FieldsOutOfRangeAreNamedAndTheirDefaultIsUsed) {
  Load("Broken", [](platform::Scene& s) {
    s.CreateObject("Services").AddComponent<Templates::Observer>();
    platform::SceneObject& o = s.CreateObject("Pickup");
    auto& pickup = o.AddComponent<SpeedPickup>();
    pickup._boost = -1.0f;
  });
  EXPECT_TRUE(log_.Contains("GemHunt.SpeedPickup on 'Pickup': _boost is -1, outside 0.1..10; 1.6 is used"))
      << testing::PrintToString(log_.Texts());
}

}  // namespace
}  // namespace GemHunt
