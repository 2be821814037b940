// The game's content: every scene of the build list loads and plays; files saved after
// loading are byte-identical to what is on disk.

#include "core/observer.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/match/timer_panel.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/canonical.h"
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

TEST_F(GameContent, EverySceneOfTheBuildListLoadsAndPlaysToAResult) {
  const auto scenes = platform::RegisterBuildList(runtime_);
  ASSERT_GE(scenes.size(), 8u);
  int boss = 0, bonus = 0;
  for (const auto& entry : scenes) {
    SCOPED_TRACE(entry.name);
    boss += entry.name.find("Boss") != std::string::npos;
    bonus += entry.name.find("Bonus") != std::string::npos;
    log_.Clear();
    runtime_.LoadSceneNow(entry.name);
    EXPECT_EQ(log_.CountLevel(platform::log::Level::Error), 0) << testing::PrintToString(log_.Texts());
    if (!GameCore::GameManager::Exists()) continue;  // not a match scene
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

// A file that is not what the saver writes (a hand edit) is named with its first differing
// line and the command that fixes it, instead of a diff of megabytes.
TEST_F(GameContentAuthoring, SavingAfterLoadingGivesTheSameBytes) {
  auto& library = platform::ContentLibrary::Of(runtime_);
  std::vector<std::string> files;
  for (const auto& entry : platform::ReadBuildList(library)) files.push_back(entry.file);
  files.insert(files.end(), {"templates/hair_unit.json", "templates/score_row.json"});
  for (const std::string& file : files) {
    const std::string canonical = platform::CanonicalText(SHEARBALL_CONTENT_DIR, file);
    const platform::FirstDifference d = platform::FindFirstDifference(ReadFile(library.Resolve(file)), canonical);
    if (d.line == 0) continue;
    ADD_FAILURE() << file << " is not what the saver writes (edited by hand?); first difference at line " << d.line
                  << ":\n  file:  " << d.was.substr(0, 160) << "\n  saver: " << d.becomes.substr(0, 160)
                  << "\nFix it with: " << SHEARBALL_AUTHOR << " format " << file
                  << "\n(or `format` alone for every content file; docs/content-format.md, \"Editing by hand\")";
  }
}

}  // namespace
