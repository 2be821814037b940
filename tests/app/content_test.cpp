// The game's content: every scene of the build list loads and plays; files saved after
// loading are byte-identical to what is on disk.

#include "core/observer.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/match/timer_panel.h"
#include "level_flow/levels_queue.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class GameContent : public testing_support::RuntimeTest {
 protected:
  GameContent() { platform::ContentLibrary::Of(runtime_).SetRoot(SHEARBALL_CONTENT_DIR); }
};

// The levels are the scenes of the levels queue (the build list also holds the preloader
// and the progress bar examples, tested on their own).
TEST_F(GameContent, EveryLevelOfTheLevelsQueueLoadsAndPlaysToAResult) {
  platform::RegisterBuildList(runtime_);
  const auto queue =
      platform::ContentLibrary::Of(runtime_).Asset<Templates::LevelManagement::LevelsQueue>("data/levels_queue.json");
  ASSERT_GE(queue->levels.size(), 8u);
  int boss = 0, bonus = 0;
  for (const auto& level : queue->levels) {
    const std::string& name = level.sceneName;
    SCOPED_TRACE(name);
    boss += name.find("Boss") != std::string::npos;
    bonus += name.find("Bonus") != std::string::npos;
    log_.Clear();
    ASSERT_NE(runtime_.Catalog().Find(name), nullptr) << "a level the build list does not name";
    runtime_.LoadSceneNow(name);
    EXPECT_EQ(log_.CountLevel(platform::log::Level::Error), 0) << testing::PrintToString(log_.Texts());
    ASSERT_TRUE(GameCore::GameManager::Exists()) << "a level holds a match";
    // A short clock keeps the test quick; everything else plays as in the game.
    for (auto* clock : runtime_.FindAllActive<GameCore::UI::TimerPanel>()) clock->_time = 2.0f;
    ASSERT_TRUE(GameCore::AttachAutopilot(*runtime_.ActiveScene(), 6));
    std::string result;
    auto& hub = Templates::Observer::Instance();
    hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [&] { result = "won"; });
    hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [&] { result = "lost"; });
    Frames(5);
    hub.OnStartGame.Invoke();
    for (int i = 0; i < 60 * 5 && result.empty(); ++i) Frame();
    EXPECT_FALSE(result.empty());
    int cut = 0;
    for (const auto& p : GameCore::GameManager::Instance().GetPlayersDatas()) cut += p.GetScore();
    EXPECT_GT(cut, 0) << "players cut hair";
  }
  EXPECT_GE(boss, 1);
  EXPECT_GE(bonus, 1);
}

// Files are saved the way the authoring tools save them: loaded in authoring mode, where
// the game's own moments (a camera taken to its start viewpoint, labels filled) do not run.
class GameContentAuthoring : public testing_support::RuntimeTest {
 protected:
  GameContentAuthoring() : RuntimeTest(platform::RunMode::Authoring) {
    platform::ContentLibrary::Of(runtime_).SetRoot(SHEARBALL_CONTENT_DIR);
  }
};

TEST_F(GameContentAuthoring, SavingAfterLoadingGivesTheSameBytes) {
  auto& library = platform::ContentLibrary::Of(runtime_);
  const auto scenes = platform::RegisterBuildList(runtime_);
  for (const auto& entry : scenes) {
    SCOPED_TRACE(entry.file);
    platform::Scene& scene = runtime_.LoadSceneNow(entry.name);
    EXPECT_EQ(platform::SaveScene(scene), ReadFile(library.Resolve(entry.file)));
  }
  for (const char* path : {"templates/hair_unit.json", "templates/score_row.json"}) {
    SCOPED_TRACE(path);
    auto& root = const_cast<platform::SceneObject&>(library.Template(path));
    EXPECT_EQ(platform::SaveTemplate(library, root), ReadFile(library.Resolve(path)));
  }
}

}  // namespace
