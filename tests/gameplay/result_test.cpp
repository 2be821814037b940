// The roster decides the result: the human wins only with strictly more points.

#include "gameplay/match/cameras.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/player/score_visuals.h"

#include "match_fixture.h"

#include <gmock/gmock.h>

namespace GameCore {
namespace {

using Templates::EntitySystem::Entity;

// Each call of Build() loads a new match and points manager_ into it, while results_ lives in the
// fixture and survives the load. A test that builds more than once must therefore empty results_
// itself.
class Result : public testing_support::MatchTest {
 protected:
  // A roster with the given scores; the first entry is the human.
  void Build(const std::vector<int>& scores) {
    LoadMatch([&](platform::Scene& s) {
      manager_ = &services_->AddComponent<GameManager>();
      for (size_t i = 0; i < scores.size(); ++i) {
        platform::SceneObject& o = s.CreateObject("P" + std::to_string(i));
        auto& score = o.AddComponent<Player::PlayerScore>();
        score.ScoreAdd(scores[i]);
        o.AddComponent<Player::PlayerVisual>();
        PlayerData d;
        d._playerEntity = &o.AddComponent<Entity>();
        d._isMainPlayer = i == 0;
        d._name = "P" + std::to_string(i);
        manager_->_playersDatas.push_back(d);
      }
    });
    Frame();
    // The handlers go on after every load and before the match starts. The tests expect exactly
    // one entry per match, so they rely on handlers from an earlier load no longer being called.
    Hub().OnWinLevel += platform::Delegate<>([this] { results_.push_back("win"); });
    Hub().OnLoseLevel += platform::Delegate<>([this] { results_.push_back("lose"); });
    StartMatch();
  }
  GameManager* manager_ = nullptr;
  std::vector<std::string> results_;
};

TEST_F(Result, StrictlyMorePointsThanEveryRivalWins) {
  struct Case {
    std::vector<int> scores;
    const char* result;
  };
  // A tie counts as a loss: in {10, 10, 3} the human's 10 equals a rival's 10, and {0, 0} loses
  // the same way. With {5} there is no rival to beat, so the human wins.
  const Case cases[] = {
      {{10, 9, 3}, "win"}, {{10, 10, 3}, "lose"}, {{0, 0}, "lose"}, {{5}, "win"}, {{1, 0, 0, 0}, "win"}, {{3, 4}, "lose"},
  };
  for (const Case& c : cases) {
    results_.clear();
    Build(c.scores);
    manager_->OnFinish();
    manager_->OnFinish();  // a second call in the same match does nothing
    // Comparing the whole vector, not just its last entry, is what catches a second result raised
    // by the repeated OnFinish().
    EXPECT_EQ(results_, std::vector<std::string>{c.result}) << testing::PrintToString(c.scores);
  }
}

TEST_F(Result, RosterCopyAndColours) {
  Build({1, 2});
  auto copy = manager_->GetPlayersDatas();
  copy.clear();
  EXPECT_EQ(manager_->GetPlayersDatas().size(), 2u);
  // Build() puts no score into PlayerData, only the entity, so this 2 has to come from the
  // PlayerScore component on the same object.
  EXPECT_EQ(manager_->GetPlayersDatas()[1].GetScore(), 2);
}

TEST_F(Result, ColoursGoOnEachPlayersOwnMaterialCopies) {
  platform::MeshRenderer* a = nullptr;
  platform::MeshRenderer* b = nullptr;
  // Build() gives its players no renderers, so this test sets up its own roster and keeps pointers
  // to both renderers for the checks after the load.
  LoadMatch([&](platform::Scene& s) {
    auto& m = services_->AddComponent<GameManager>();
    for (int i = 0; i < 2; ++i) {
      platform::SceneObject& o = s.CreateObject("P");
      auto& r = o.AddComponent<platform::MeshRenderer>();
      (i == 0 ? a : b) = &r;
      auto& visual = o.AddComponent<Player::PlayerVisual>();
      // The second slot is left empty on purpose: colouring has to pass over an empty reference
      // and still reach the real renderer.
      visual.renderers = {platform::Ref<platform::MeshRenderer>(&r), platform::Ref<platform::MeshRenderer>()};
      o.AddComponent<Player::PlayerScore>();
      PlayerData d;
      d._playerEntity = &o.AddComponent<Entity>();
      // The two colours must differ. If both renderers shared one material, the colour set last
      // would show on both and one of the checks below would fail.
      d._color = i == 0 ? platform::Color{1, 0, 0, 1} : platform::Color{0, 0, 1, 1};
      m._playersDatas.push_back(d);
    }
  });
  Frame();  // colours are set before the manager's first frame
  EXPECT_EQ(a->MainMaterial().color, (platform::Color{1, 0, 0, 1}));
  EXPECT_EQ(b->MainMaterial().color, (platform::Color{0, 0, 1, 1}));
}

// ---- follow camera ------------------------------------------------------------------

class Camera : public testing_support::MatchTest {
 protected:
  void Build(const platform::Vector3& targetAt, const platform::Quaternion& targetRot) {
    LoadMatch([&](platform::Scene& s) {
      target_ = &s.CreateObject("Target");
      target_->GetTransform().SetPositionAndRotation(targetAt, targetRot);
      cam_ = &s.CreateObject("Camera");
      cam_->GetTransform().SetPosition({0, 0, -20});
      cam_->AddComponent<TargetCam>().SetTarget(target_);
    });
  }
  platform::SceneObject* target_ = nullptr;
  platform::SceneObject* cam_ = nullptr;
};

TEST_F(Camera, InactiveTrackingKeepsTheRotation) {
  // The target lies off the camera's axis, in direction (5, 5, 20), so active tracking would turn
  // the camera. A target straight ahead would leave the rotation alone either way.
  Build({5, 5, 0}, platform::IdentityRotation());
  cam_->GetComponent<TargetCam>()->SetActive(false);
  const platform::Quaternion before = cam_->GetTransform().Rotation();
  Frames(10);
  EXPECT_EQ(cam_->GetTransform().Rotation(), before);
}

TEST_F(Camera, LongFrameSnapsOntoTheTargetWithItsUpAxis) {
  // The target sits upside down (on the underside of a surface).
  Build({0, -3, 0}, platform::Euler({180, 0, 0}));
  Frame(0.2f);  // speed 6 × 0.2 s ≥ 1: the full turn in one frame
  const platform::Transform& t = cam_->GetTransform();
  // The expected direction is target minus camera: (0, -3, 0) - (0, 0, -20) = (0, -3, 20). A dot
  // product above 0.9999 allows less than one degree of error.
  EXPECT_GT(glm::dot(t.Forward(), platform::Normalized(platform::Vector3(0, -3, 20))), 0.9999f);
  // The forward check says nothing about roll. The target's up axis points down here, so the
  // product is positive only if the camera has rolled over with it.
  EXPECT_GT(glm::dot(t.Up(), target_->GetTransform().Up()), 0.0f) << "not upside down relative to the target";
}

}  // namespace
}  // namespace GameCore
