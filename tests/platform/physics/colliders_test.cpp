// Collider components: bodies follow their objects, rays hit them, trigger contacts reach
// the components of both objects once per contact start.

#include "platform/graphics/mesh_library.h"
#include "platform/mesh/procedural.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics.h"

#include "support/recorder.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

using testing_support::Journal;
using testing_support::Only;

// Runs colliders in a small fixed scene and checks them from outside, through rays and through the
// events components receive. Build loads the scene and fills three raw pointers, which the tests
// use to move, disable or destroy objects; a Frame call then lets physics catch up before the
// checks. Both recorders write to the one shared journal, so a test clears it before the moves
// whose events it counts. The pointers belong to the scene last built, so they must not be used
// once another scene replaces it.
class Colliders : public testing_support::RuntimeTest {
 protected:
  // The ground's top is at y = 5, with the trigger centred on it. The mover starts 3 units aside,
  // well beyond the 0.2 + 0.3 at which the two small spheres touch, so no contact exists until a
  // test moves it.
  Scene& Build() {
    return Load("Level", [&](Scene& s) {
      ground_ = &s.CreateObject("Ground");
      ground_->SetLayer(3);
      auto mesh = std::make_shared<const Mesh>(meshes::Sphere({.radius = 5.0f, .detail = 12}));
      runtime_.Service<MeshLibrary>().Add("ground", mesh);
      ground_->AddComponent<MeshCollider>().mesh = "ground";
      trigger_ = &s.CreateObject("Trigger");
      trigger_->GetTransform().SetPosition({0, 5, 0});
      auto& t = trigger_->AddComponent<SphereCollider>();
      t.isTrigger = true;
      t.radius = 0.2f;
      trigger_->AddComponent<testing_support::Recorder>(&journal_, "trigger");
      mover_ = &s.CreateObject("Mover");
      mover_->GetTransform().SetPosition({3, 5, 0});
      mover_->AddComponent<SphereCollider>().radius = 0.3f;
      mover_->AddComponent<testing_support::Recorder>(&journal_, "mover");
    });
  }
  SceneObject* ground_ = nullptr;
  SceneObject* trigger_ = nullptr;
  SceneObject* mover_ = nullptr;
};

TEST_F(Colliders, RayOntoTheGroundLayerHitsTheMeshWithItsCollider) {
  Build();
  Frame();
  auto hit = Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, 1u << 3);
  ASSERT_TRUE(hit.has_value());
  // The tolerance allows for flat triangles, which dip slightly below the true sphere between
  // vertices.
  EXPECT_NEAR(hit->point.y, 5.0f, 0.05f);
  EXPECT_EQ(hit->collider, ground_->GetComponent<MeshCollider>());
  EXPECT_GT(hit->normal.y, 0.99f);
  // Layer 0 holds the trigger and the mover only.
  auto onDefault = Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, 1u << 0);
  ASSERT_TRUE(onDefault.has_value());
  // The ray meets the trigger at about y = 5.2, so a raycast with default arguments reports
  // triggers too.
  EXPECT_EQ(onDefault->collider, trigger_->GetComponent<SphereCollider>());
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 1, 0}, 20.0f, 1u << 3).has_value());
}

TEST_F(Colliders, ContactStartReachesBothObjectsOnceUntilTheyPart) {
  Build();
  Frame(0.02f);
  journal_.clear();
  for (int i = 0; i < 3; ++i) {  // moves in three steps: becomes a moving body on the way
    // At x = 0, 0.1 and 0.2 the spheres overlap throughout, so three frames of contact must give a
    // single start.
    mover_->GetTransform().SetPosition({0.1f * i, 5, 0});
    Frame(0.02f);
  }
  EXPECT_THAT(Only(journal_, "OnTriggerEnter"), testing::ElementsAre("trigger:OnTriggerEnter", "mover:OnTriggerEnter"));
  EXPECT_TRUE(mover_->GetComponent<SphereCollider>()->IsMovingBody());
  journal_.clear();
  mover_->GetTransform().SetPosition({3, 5, 0});
  // This frame lets the world see the pair apart; without it the jump back would look like one
  // unbroken contact.
  Frame(0.02f);
  mover_->GetTransform().SetPosition({0, 5, 0});
  Frame(0.02f);
  EXPECT_EQ(Only(journal_, "OnTriggerEnter").size(), 2u) << "a new contact after parting";
}

TEST_F(Colliders, DisabledColliderLeavesTheWorldAndComesBack) {
  Build();
  Frame();
  auto* c = trigger_->GetComponent<SphereCollider>();
  c->SetEnabled(false);
  EXPECT_TRUE(c->Body().IsNull());
  // No frame runs after either switch, so disabling and enabling must take effect at once. The
  // mover is also on layer 0 but 3 units off this ray.
  auto hit = Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, 1u << 0);
  EXPECT_FALSE(hit.has_value());
  c->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, 1u << 0).has_value());
}

TEST_F(Colliders, StaticColliderMovedOnceStaysStaticAndIsFoundWhereItWent) {
  Build();
  Frame(0.02f);
  trigger_->GetTransform().SetPosition({0, -5, 0});
  Frame(0.02f);
  EXPECT_FALSE(trigger_->GetComponent<SphereCollider>()->IsMovingBody());
  auto hit = Physics::Raycast({0, -10, 0}, {0, 1, 0}, 20.0f, 1u << 0);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, trigger_->GetComponent<SphereCollider>());
}

TEST_F(Colliders, ContactHandlerThatDestroysTheOtherObjectIsSafe) {
  struct Destroyer : Component {
    void OnTriggerEnter(Collider& other) override { GetRuntime()->Destroy(other.GetSceneObject()); }
  };
  Build();
  trigger_->AddComponent<Destroyer>();
  auto* moverCollider = mover_->GetComponent<SphereCollider>();
  moverCollider->moving = true;
  moverCollider->SetEnabled(false);  // re-registered as a moving body
  moverCollider->SetEnabled(true);
  Frame(0.02f);
  mover_->GetTransform().SetPosition({0, 5, 0});
  // Taken while the object is alive, since the raw mover_ pointer cannot tell that it was
  // destroyed.
  Ref<SceneObject> mover(mover_);
  Frame(0.02f);
  EXPECT_FALSE(mover.IsValid());
  // Further steps run with one half of the contact pair gone.
  Frames(3, 0.02f);
}

// Contacts that begin in one step are delivered in order of their bodies; a handler that
// destroys the objects named by later contacts of the same step stops their delivery
// (the service reads ahead through every contact of a step before delivering any).
TEST_F(Colliders, ContactsOfOneStepReachEachObjectUntilAHandlerDestroysTheRest) {
  struct Destroyer : Component {
    void OnTriggerEnter(Collider&) override {
      for (SceneObject* o : victims) GetRuntime()->Destroy(*o);
    }
    std::vector<SceneObject*> victims;
  };
  std::vector<SceneObject*> triggers;
  SceneObject* mover = nullptr;
  Load("Crowd", [&](Scene& s) {
    for (int i = 0; i < 4; ++i) {
      SceneObject& t = s.CreateObject("Trigger");
      t.GetTransform().SetPosition({0.05f * static_cast<float>(i), 5, 0});
      auto& c = t.AddComponent<SphereCollider>();
      c.isTrigger = true;
      c.radius = 0.2f;
      t.AddComponent<testing_support::Recorder>(&journal_, "t" + std::to_string(i));
      triggers.push_back(&t);
    }
    mover = &s.CreateObject("Mover");
    mover->GetTransform().SetPosition({3, 5, 0});
    auto& m = mover->AddComponent<SphereCollider>();
    m.radius = 0.3f;
    m.moving = true;
    mover->AddComponent<testing_support::Recorder>(&journal_, "mover");
  });
  // The second trigger, when its contact comes, destroys the third and the fourth.
  triggers[1]->AddComponent<Destroyer>().victims = {triggers[2], triggers[3]};
  Frame(0.02f);
  journal_.clear();
  mover->GetTransform().SetPosition({0.05f, 5, 0});
  Frame(0.02f);
  EXPECT_THAT(Only(journal_, "OnTriggerEnter"),
              testing::ElementsAre("t0:OnTriggerEnter", "mover:OnTriggerEnter", "t1:OnTriggerEnter",
                                   "mover:OnTriggerEnter"));
  Frames(3, 0.02f);
  EXPECT_EQ(Only(journal_, "OnTriggerEnter").size(), 4u) << "no contact is delivered twice";
}

// A leaving scene's world goes before its components hear of it; code that casts rays or
// moves colliders in those moments must find nothing of it, and nothing that breaks.
TEST_F(Colliders, WhileASceneUnloadsItsCollidersAreGoneFromRaysAndMovesAreHarmless) {
  struct Farewell : Component {
    void OnDisabled() override {
      // Puts the mover in the path of both rays, so a body left behind would be hit.
      mover->GetTransform().SetPosition({0, 5, 0});
      out->push_back(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, 1u << 3).has_value());
      out->push_back(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, 1u << 0).has_value());
    }
    SceneObject* mover = nullptr;
    std::vector<bool>* out = nullptr;
  };
  std::vector<bool> seen;
  Build();
  Farewell& farewell = ground_->AddComponent<Farewell>();
  farewell.mover = mover_;
  farewell.out = &seen;
  Frame(0.02f);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, 1u << 3).has_value());

  Load("Empty", [](Scene& s) { s.CreateObject("Nothing"); });
  // Two entries also prove that OnDisabled ran, exactly once and within Load; an empty list would
  // fail.
  EXPECT_EQ(seen, (std::vector<bool>{false, false}));
  Frames(2, 0.02f);
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, ~0u).has_value());
  // A scene loaded again has its world again.
  Build();
  Frame(0.02f);
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.0f, 1u << 3).has_value());
}

}  // namespace
}  // namespace platform
