// Blades cut hair units once and credit their owner; placement snaps units onto the surface.

#include "gameplay/hair/hair_unit.h"
#include "gameplay/hair/placement.h"
#include "gameplay/match/cameras.h"
#include "gameplay/player/score_visuals.h"

#include "match_fixture.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <cstring>

namespace GameCore::Hairs {
namespace {

using platform::SceneObject;
using platform::Vector3;

// Runs hair cutting, snapping and generation in small scenes and checks what they leave behind:
// scores, effects, log lines and positions. Cutting tests load a match with units on a sphere,
// settle it with one frame, then carry a blade onto a unit and away again. Placement tests start
// units above or below that surface and look at where they end up. Generation tests call the
// generator by hand on a line of vertices, with no match around it. Objects and templates must be
// set up before the frame or call that uses them, since that is when the components act.
class Cutting : public testing_support::MatchTest {
 protected:
  // A unit on the north pole and two blades parked away from it.
  void Build(int countScore = 1) {
    // The score is set on the template before Instantiate, so the unit made from it already
    // carries it.
    hairTemplate_ = MakeHairTemplate(0.2f);
    hairTemplate_->GetComponent<HairSlice>()->_countScore = countScore;
    LoadMatch([&](platform::Scene& s) {
      unit_ = &runtime_.Instantiate(*hairTemplate_);
      unit_->GetTransform().SetPosition({0, kRadius, 0});
      human_ = &MakeBlade(s, "HumanBlade", "Player", {5, kRadius, 0});
      rival_ = &MakeBlade(s, "RivalBlade", "Player", {-5, kRadius, 0});
      untagged_ = &MakeBlade(s, "Body", "Untagged", {0, kRadius, 5});
    });
    // One frame lets the components start while the blades are still 5 units away, so nothing is
    // cut during set-up.
    Frame();
  }
  // Every blade gets a collider and a score whatever its tag, so a test that compares tags differs
  // in nothing else.
  SceneObject& MakeBlade(platform::Scene& s, const char* name, const char* tag, const Vector3& at) {
    SceneObject& b = s.CreateObject(name);
    b.SetTag(tag);
    b.GetTransform().SetPosition(at);
    auto& c = b.AddComponent<platform::SphereCollider>();
    c.radius = 0.3f;
    c.moving = true;
    b.AddComponent<Player::PlayerScore>();
    return b;
  }
  // Jumps the blade to the pole for one step and back home for another. The second step lets the
  // contact end, so a later pass comes in from outside again. Only the position changes; a
  // rotation set beforehand survives the pass.
  void PassThrough(SceneObject& blade) {
    const Vector3 home = blade.GetTransform().Position();
    blade.GetTransform().SetPosition({0, kRadius, 0});
    Frame(0.02f);
    blade.GetTransform().SetPosition(home);
    Frame(0.02f);
  }
  int Score(SceneObject& blade) { return blade.GetComponent<Player::PlayerScore>()->GetScore(); }
  platform::ParticleSystem& Effect() { return *unit_->GetComponent<platform::ParticleSystem>(); }

  // Owned by the test and kept outside the scene. The raw pointers below refer to objects of the
  // loaded match, and those a test does not build stay null.
  std::unique_ptr<SceneObject> hairTemplate_;
  SceneObject* unit_ = nullptr;
  SceneObject* human_ = nullptr;
  SceneObject* rival_ = nullptr;
  SceneObject* untagged_ = nullptr;
};

// The first pass takes the unit's single point. The human's second pass and the rival's pass then
// meet an inactive unit, so the score stays at 1 and the play count at 1.
TEST_F(Cutting, ABladePassingTwiceScoresOnceAndARivalAfterItNothing) {
  Build();
  PassThrough(*human_);
  PassThrough(*human_);
  PassThrough(*rival_);
  EXPECT_EQ(Score(*human_), 1);
  EXPECT_EQ(Score(*rival_), 0);
  EXPECT_EQ(Effect().PlayCount(), 1) << "the rival's pass plays no effect";
  EXPECT_FALSE(unit_->GetComponent<HairData>()->IsActive());
}

TEST_F(Cutting, UnitCreditsItsPointsAndHidesItsStrandsTurningTheEffectLikeTheBlade) {
  Build(/*countScore=*/3);
  human_->GetTransform().SetRotation(platform::Euler({0, 90, 30}));
  PassThrough(*human_);
  EXPECT_EQ(Score(*human_), 3);
  EXPECT_FALSE(unit_->ActiveSelf()) << "the unit, its own strand, is hidden";
  const platform::Quaternion bladeRot = human_->GetTransform().Rotation();
  // A quaternion and its negative describe the same turn, so the dot product may come out near 1
  // or near -1; the absolute value accepts both.
  EXPECT_GT(std::fabs(glm::dot(Effect().LastPlayRotation(), bladeRot)), 0.9999f);
}

// One blade cuts a row of units, turned a different way for most of them and back to an
// earlier turn for some (a blade's later cuts in a step, or in a later step, may reuse the
// turn worked out for an earlier one): each effect has exactly the bits of the turn
// worked out afresh, as a root object's rotation set the same way.
TEST_F(Cutting, EachEffectTurnsExactlyLikeItsBladeWhateverTheBladeCutBefore) {
  hairTemplate_ = MakeHairTemplate(0.2f);
  std::vector<SceneObject*> units;
  SceneObject* reference = nullptr;
  constexpr int kUnits = 24;
  LoadMatch([&](platform::Scene& s) {
    for (int i = 0; i < kUnits; ++i) {
      SceneObject& u = runtime_.Instantiate(*hairTemplate_);
      const float a = 0.07f * float(i) - 0.8f;  // 0.7 apart: a blade meets one at a time
      // The units lie on an arc over the pole in the x-y plane. The angle runs from -0.8 to 0.81
      // radians, and a step of 0.07 on radius 10 gives the 0.7 spacing.
      u.GetTransform().SetPosition(kRadius * Vector3(std::sin(a), std::cos(a), 0.0f));
      units.push_back(&u);
    }
    // Home is at z = 30, well clear of the arc, so the blade touches units only when the loop puts
    // it there.
    human_ = &MakeBlade(s, "HumanBlade", "Player", {0, 0, 3 * kRadius});
    reference = &s.CreateObject("Reference");
  });
  Frame();
  // Twenty distinct turns; the first comes back twice, the fourth once, and the last
  // is used twice in a row.
  const int order[kUnits] = {0, 1, 2, 3, 4, 0, 5, 6, 7, 8, 3, 9, 10, 11, 12, 13, 0, 14, 15, 16, 17, 18, 19, 19};
  // Each k gives a different set of angles: k = 0 is (0, 90, 3), k = 1 is (7, 79, 20).
  auto angles = [](int k) { return Vector3(7.0f * float(k), 90.0f - 11.0f * float(k), 3.0f + 17.0f * float(k)); };
  // Set the way the effect is, under the same parent.
  reference->GetTransform().SetParent(units[0]->GetTransform().Parent());
  // Compares raw bytes rather than float values, so a difference in the last bit, or between q and
  // -q, fails the test. The tolerance used for the single cut above would hide both.
  auto bits = [](const platform::Quaternion& q) {
    std::array<uint32_t, 4> b;
    std::memcpy(b.data(), &q, sizeof b);
    return b;
  };
  for (int i = 0; i < kUnits; ++i) {
    const Vector3 home = human_->GetTransform().Position();
    human_->GetTransform().SetRotation(platform::Euler(angles(order[i])));
    human_->GetTransform().SetPosition(units[i]->GetTransform().Position());
    Frame(0.02f);
    human_->GetTransform().SetPosition(home);
    Frame(0.02f);
    const platform::Quaternion b = human_->GetTransform().Rotation();
    // The expected turn is rebuilt from the blade's forward and up axes instead of copied from b,
    // because the two routes may round differently and the check is on exact bits.
    reference->GetTransform().SetRotation(platform::LookRotation(b * platform::vec::Forward, b * platform::vec::Up));
    const auto& effect = *units[i]->GetComponent<platform::ParticleSystem>();
    // Stops at the first unit that was not cut exactly once, since the rotation of the last play
    // means nothing without a play.
    ASSERT_EQ(effect.PlayCount(), 1) << "unit " << i;
    EXPECT_EQ(bits(effect.LastPlayRotation()), bits(reference->GetTransform().Rotation())) << "unit " << i;
  }
  EXPECT_EQ(Score(*human_), kUnits);
}

TEST_F(Cutting, ColliderWithAnotherTagNeverCuts) {
  Build();
  PassThrough(*untagged_);
  EXPECT_TRUE(unit_->GetComponent<HairData>()->IsActive());
  EXPECT_EQ(Effect().PlayCount(), 0);
  EXPECT_TRUE(unit_->ActiveSelf());
}

// Both blades reach the pole before the same step. The test does not fix which one is handled
// first, so it checks the sum: 1 means one of them was credited and the other was not.
TEST_F(Cutting, TwoBladesInOneStepCreditOnlyTheFirstProcessed) {
  Build();
  human_->GetTransform().SetPosition({0, kRadius, 0});
  rival_->GetTransform().SetPosition({0, kRadius, 0});
  Frame(0.02f);
  EXPECT_EQ(Score(*human_) + Score(*rival_), 1);
}

TEST_F(Cutting, BladeWithoutScoreStillCutsButCreditsNobody) {
  Build();
  // Removed after Build, so the blade keeps its tag and collider and loses only its score. Score()
  // must not be called on it from here on, as it dereferences that component.
  runtime_.DestroyImmediate(*human_->GetComponent<Player::PlayerScore>());
  PassThrough(*human_);
  EXPECT_FALSE(unit_->GetComponent<HairData>()->IsActive());
  EXPECT_EQ(Effect().PlayCount(), 1);
}

// Content that leaves out the unit's Entity: each of its parts says so when it starts, and
// a blade passing through cuts nothing (it once called through a null entity).
TEST_F(Cutting, AUnitWithoutItsEntityIsReportedAndNeverCut) {
  hairTemplate_ = MakeHairTemplate(0.2f);
  // Taken off the template before Instantiate, so the unit starts without an entity; the reports
  // are expected from that start.
  runtime_.DestroyImmediate(*hairTemplate_->GetComponent<Templates::EntitySystem::Entity>());
  LoadMatch([&](platform::Scene& s) {
    unit_ = &runtime_.Instantiate(*hairTemplate_);
    unit_->GetTransform().SetPosition({0, kRadius, 0});
    human_ = &MakeBlade(s, "HumanBlade", "Player", {5, kRadius, 0});
  });
  Frame();
  for (const char* part : {"HairTrigger", "HairSlice"}) {
    EXPECT_EQ(log_.CountContaining(std::string("GameCore.Hairs.") + part + " on '" + unit_->GetName().Str() +
                                   "' belongs to no entity"),
              1)
        << testing::PrintToString(log_.Texts());
  }
  PassThrough(*human_);
  EXPECT_EQ(Score(*human_), 0);
  EXPECT_TRUE(unit_->ActiveSelf());
}

// Missing references the game can live without are said once, not skipped in silence and
// not once per unit or per frame.
TEST_F(Cutting, AMissingCutEffectOrCameraTargetIsSaidOnce) {
  hairTemplate_ = MakeHairTemplate(0.2f);
  hairTemplate_->GetComponent<HairSlice>()->_sliceEffect = nullptr;
  LoadMatch([&](platform::Scene& s) {
    for (int i = 0; i < 3; ++i) {
      unit_ = &runtime_.Instantiate(*hairTemplate_);
      // All three units share the pole, so a single pass cuts them all: the score is 3 while the
      // missing effect is logged once.
      unit_->GetTransform().SetPosition({0, kRadius, 0});
    }
    human_ = &MakeBlade(s, "HumanBlade", "Player", {5, kRadius, 0});
    s.CreateObject("Camera").AddComponent<TargetCam>();
  });
  // Five frames give the camera several chances to repeat its error; the count of 1 below shows
  // that it does not.
  Frames(5);
  PassThrough(*human_);
  EXPECT_EQ(Score(*human_), 3) << "the units are cut without their effect";
  EXPECT_EQ(log_.CountContaining("the field '_sliceEffect' names no particle effect; cuts play no effect"), 1)
      << testing::PrintToString(log_.Texts());
  EXPECT_EQ(log_.Count(platform::log::Level::Error,
                       "GameCore.TargetCam on 'Camera': the field '_target' names no object (or it is gone); the "
                       "camera does not turn"),
            1);
}

// ---- placement ---------------------------------------------------------------------

class Placement : public testing_support::MatchTest {};

// The upper end of the search lies between 4.9 and 6 above the surface: a unit at 14.9 is brought
// to 10, one at 16 stays. A unit 1.5 below the surface is lifted back onto it. Each case loads a
// new match, so no unit affects the next.
TEST_F(Placement, HairPositioningFindsTheSurfaceWithinItsWindowOnly) {
  struct Case {
    float above;
    bool found;
  };
  const Case cases[] = {{0.0f, true}, {3.0f, true}, {4.9f, true}, {6.0f, false}, {-1.5f, true}};
  for (const Case& c : cases) {
    SceneObject* unit = nullptr;
    LoadMatch([&](platform::Scene& s) {
      unit = &s.CreateObject("Unit");
      unit->GetTransform().SetPosition({0, kRadius + c.above, 0});
      unit->AddComponent<HairPositioning>();
      unit->AddComponent<Templates::EntitySystem::Entity>();
    });
    Frame();
    const float y = unit->GetTransform().Position().y;
    if (c.found) {
      // The tolerance leaves room for the surface being a mesh, whose flat faces do not follow the
      // sphere exactly.
      EXPECT_NEAR(y, kRadius, 0.05f) << c.above;
    } else {
      EXPECT_FLOAT_EQ(y, kRadius + c.above) << c.above;
    }
  }
}

TEST_F(Placement, SnapTurnsTheUnitsUpAxisOntoTheNormal) {
  SceneObject* unit = nullptr;
  const Vector3 dir = platform::Normalized({1, 1, 0});
  LoadMatch([&](platform::Scene& s) {
    unit = &s.CreateObject("Unit");
    unit->GetTransform().SetPosition(dir * (kRadius + 0.3f));
    unit->AddComponent<HairGroupPositioning>();
  });
  // Called directly, with no frame before it, because this component removes itself on the first
  // frame of play.
  ASSERT_TRUE(unit->GetComponent<HairGroupPositioning>()->SetPosition());
  // A dot product of 0.995 allows about 5.7 degrees between the up axis and the ideal sphere
  // normal.
  EXPECT_GT(glm::dot(unit->GetTransform().Up(), dir), 0.995f);
  EXPECT_NEAR(glm::length(unit->GetTransform().Position()), kRadius, 0.05f);
}

TEST_F(Placement, GroupPositioningRemovesItselfOnTheFirstFrameOfPlay) {
  SceneObject* unit = nullptr;
  LoadMatch([&](platform::Scene& s) {
    unit = &s.CreateObject("Unit");
    unit->GetTransform().SetPosition({0, kRadius + 1.0f, 0});
    unit->AddComponent<HairGroupPositioning>();
  });
  Frame();
  EXPECT_EQ(unit->GetComponent<HairGroupPositioning>(), nullptr);
  EXPECT_FLOAT_EQ(unit->GetTransform().Position().y, kRadius + 1.0f) << "it moved nothing";
}

class Generation : public testing_support::MatchTest {
 protected:
  // A mesh of `n` vertices along a line, and a generator with a bare template.
  HairsGenerate& Generator(int n, float count, bool random = false) {
    auto mesh = std::make_shared<platform::Mesh>();
    for (int i = 0; i < n; ++i) mesh->positions.push_back({static_cast<float>(i), 0, 0});
    template_ = std::make_unique<SceneObject>("Unit");
    HairsGenerate* g = nullptr;
    Load("Tool", [&](platform::Scene& s) {
      SceneObject& holder = s.CreateObject("Mesh");
      holder.AddComponent<platform::MeshFilter>().SetMesh(mesh);
      g = &s.CreateObject("Hairs").AddComponent<HairsGenerate>();
      g->_meshFilter = holder.GetComponent<platform::MeshFilter>();
      g->_hairTemplate = template_.get();
      g->_count = count;
      g->_randomIndex = random;
    });
    return *g;
  }
  // Reads vertex numbers back from the children's x, in child order. This works because neither
  // the mesh holder nor the generator is moved from the origin; rounding absorbs small float
  // errors.
  std::vector<int> PlacedVertices(const HairsGenerate& g) {
    std::vector<int> out;
    const SceneObject& o = g.GetSceneObject();
    for (size_t i = 0; i < o.ChildCount(); ++i)
      out.push_back(static_cast<int>(std::lround(o.ChildAt(i).GetTransform().Position().x)));
    return out;
  }
  std::unique_ptr<SceneObject> template_;
};

TEST_F(Generation, EvenlySpacedVerticesAndAStepOfAtLeastOne) {
  // 500 vertices for 50 units give a step of 10: vertices 0, 10, and so on up to 490.
  HairsGenerate& g = Generator(500, 50);
  g.OnGenerate();
  std::vector<int> expected;
  for (int v = 0; v < 500; v += 10) expected.push_back(v);
  EXPECT_EQ(PlacedVertices(g), expected);

  // 500 / 800 is below one, so the step is held at 1 and each vertex is used once, giving 500
  // units instead of 800.
  HairsGenerate& dense = Generator(500, 800);
  dense.OnGenerate();
  EXPECT_EQ(dense.GetSceneObject().ChildCount(), 500u) << "the loop stops after the last vertex";

  // With no vertices there is nothing to place, and the call must still return normally.
  HairsGenerate& none = Generator(0, 10);
  none.OnGenerate();
  EXPECT_EQ(none.GetSceneObject().ChildCount(), 0u);
}

TEST_F(Generation, RandomVerticesNeverTakeTheLastTwo) {
  // 400 draws from 10 vertices must repeat some, so the count is not capped by the mesh as it is
  // with even spacing. With this many draws, an index of 8 or 9 would almost surely turn up if it
  // were allowed.
  HairsGenerate& g = Generator(10, 400, /*random=*/true);
  g.OnGenerate();
  const std::vector<int> placed = PlacedVertices(g);
  EXPECT_EQ(placed.size(), 400u);
  for (int v : placed) EXPECT_LT(v, 8);
}

TEST_F(Generation, DestroyChildrenAndPositioningComponents) {
  HairsGenerate& g = Generator(20, 5);
  // Added after Generator(), which creates the template, and before OnGenerate(), which makes the
  // units from it.
  template_->AddComponent<HairGroupPositioning>();
  g.OnGenerate();
  g.OnDestroyPositioningComponents();
  EXPECT_EQ(g.GetSceneObject().ChildAt(0).GetComponent<HairGroupPositioning>(), nullptr);
  // 20 vertices for 5 units give a step of 4, so vertices 0, 4, 8, 12 and 16. Removing the
  // components leaves those five units in place; only OnDestroyChilds() removes the units
  // themselves.
  EXPECT_EQ(g.GetSceneObject().ChildCount(), 5u);
  g.OnDestroyChilds();
  EXPECT_EQ(g.GetSceneObject().ChildCount(), 0u);
}

}  // namespace
}  // namespace GameCore::Hairs
