// The headless game as a user runs it: what it prints, and how it treats bad content.

#include "app/game_setup.h"
#include "app/headless.h"
#include "level_flow/level_progress_bars.h"
#include "platform/ui/text.h"
#include "platform/log/log.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// A copy of the game's content in a temporary folder that a test may damage.
class ContentCopy {
 public:
  ContentCopy() : root_(fs::temp_directory_path() / ("shearball-content-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "scenes");
    fs::copy(fs::path(SHEARBALL_CONTENT_DIR) / "templates", root_ / "templates", fs::copy_options::recursive);
    fs::copy(fs::path(SHEARBALL_CONTENT_DIR) / "data", root_ / "data", fs::copy_options::recursive);
    fs::copy(fs::path(SHEARBALL_CONTENT_DIR) / "images", root_ / "images", fs::copy_options::recursive);
    fs::copy_file(fs::path(SHEARBALL_CONTENT_DIR) / "scenes" / "Level_01_Tutorial.json",
                  root_ / "scenes" / "Level_01_Tutorial.json");
    Write("build_list.json", R"({
  "format": "shearball-build-list",
  "version": 1,
  "scenes": [{"name": "Level_01_Tutorial", "file": "scenes/Level_01_Tutorial.json"}]
})");
  }
  ~ContentCopy() { fs::remove_all(root_); }
  void Write(const std::string& path, const std::string& text) { std::ofstream(root_ / path) << text; }
  void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(root_ / path);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    Write(path, text);
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

// One scene on its own (`--scene`), with a data folder of the test's.
shearball::Options Headless(const fs::path& content) {
  shearball::Options o;
  o.headless = true;
  o.seed = 5;
  o.content = content;
  o.scene = "Level_01_Tutorial";
  o.dataDir = content / "data-folder";
  return o;
}

TEST(HeadlessGame, PlaysTheSceneAndPrintsScoresAndTheResult) {
  ContentCopy content;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(Headless(content.Root()), out), 0);
  EXPECT_THAT(out.str(), HasSubstr("Shearball — Level_01_Tutorial, seed 5"));
  EXPECT_THAT(out.str(), HasSubstr("<- you"));
  EXPECT_THAT(out.str(), testing::ContainsRegex("Result: (won|lost) after 21.0 s"));
}

TEST(HeadlessGame, DamagedSceneFileGivesOneClearMessageAndNoCrash) {
  ContentCopy content;
  content.Replace("scenes/Level_01_Tutorial.json", "\"_speed\": 4", "\"_speed\": \"fast\"");
  platform::log::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(Headless(content.Root()), out), 1);
  EXPECT_THAT(out.str(), HasSubstr("Scene 'Level_01_Tutorial' holds no match to play"));
  EXPECT_EQ(log.CountContaining("Cannot load scene 'Level_01_Tutorial': scenes/Level_01_Tutorial.json: object 'You', "
                                "component GameCore.Player.PlayerMove, field '_speed'"),
            1)
      << testing::PrintToString(log.Texts());
}

TEST(HeadlessGame, LevelFlowOverABrokenLevelStopsWithAClearMessage) {
  ContentCopy content;
  content.Replace("scenes/Level_01_Tutorial.json", "\"_speed\": 4", "\"_speed\": \"fast\"");
  shearball::Options o = Headless(content.Root());
  o.scene.reset();
  o.levels = 2;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(o, out), 1);
  EXPECT_THAT(out.str(), HasSubstr("Stopped: scene 'Level_01_Tutorial' holds no match to play and loads no other"));
}

TEST(HeadlessGame, AScoreOutsideItsRangeInTheHairTemplateIsRefusedNamingTheTemplate) {
  ContentCopy content;
  content.Replace("templates/hair_unit.json", "\"_countScore\": 1", "\"_countScore\": 2147483647");
  platform::log::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(Headless(content.Root()), out), 1);
  EXPECT_EQ(log.CountContaining("templates/hair_unit.json: object 'HairUnit', component GameCore.Hairs.HairSlice, "
                                "field '_countScore': the value 2147483647 is outside the range 0..1000"),
            1)
      << testing::PrintToString(log.Texts());
}

TEST(HeadlessGame, UnknownSceneNamesTheScenesThereAre) {
  ContentCopy content;
  shearball::Options o = Headless(content.Root());
  o.scene = "Level_99";
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(o, out), 1);
  EXPECT_THAT(out.str(), HasSubstr("No scene named 'Level_99' in the build list (scenes: Level_01_Tutorial)"));
}

TEST(HeadlessGame, TemplatePathThatLeavesTheContentFolderIsRefused) {
  ContentCopy content;
  content.Replace("scenes/Level_01_Tutorial.json", "\"templates/hair_unit.json\"", "\"../../etc/passwd\"");
  platform::log::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(Headless(content.Root()), out), 1);
  EXPECT_EQ(log.CountContaining("Cannot load scene 'Level_01_Tutorial'"), 1);
  EXPECT_EQ(log.CountContaining("../../etc/passwd"), 1) << testing::PrintToString(log.Texts());
}

}  // namespace

namespace {

// A data folder of its own, removed afterwards.
struct DataFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("shearball-data-" + std::to_string(::getpid()));
  DataFolder() { std::filesystem::remove_all(path); }
  ~DataFolder() { std::filesystem::remove_all(path); }
};

shearball::Options Levels(int count, const std::filesystem::path& data) {
  shearball::Options o;
  o.headless = true;
  o.seed = 3;
  o.content = SHEARBALL_CONTENT_DIR;
  o.levels = count;
  o.matchLength = 2.0f;
  o.dataDir = data;
  o.printSettings = true;
  return o;
}

TEST(HeadlessLevels, SixLevelsTurnTheBlockOverAndTheNextRunResumes) {
  DataFolder data;
  std::ostringstream first;
  ASSERT_EQ(shearball::RunHeadless(Levels(6, data.path), first), 0) << first.str();
  const std::string text = first.str();
  EXPECT_THAT(text, HasSubstr("No stored progress in " + (data.path / "settings.db").string() +
                               " yet: starting at level 1 (Level_01_Tutorial).\n"));
  EXPECT_THAT(text, HasSubstr("Level 1   Level_01_Tutorial"));
  EXPECT_THAT(text, HasSubstr("Level 5   Level_05_Boss_Blob"));
  EXPECT_THAT(text, HasSubstr("Level 6   Level_06_Cube"));
  EXPECT_THAT(text, HasSubstr("Played 6 levels"));
  // After six levels: the seventh is next (index 6), the block turned over once.
  EXPECT_THAT(text, HasSubstr("CurrentLevelIndex int 6\n"));
  EXPECT_THAT(text, HasSubstr("CurrentDisplayLevelNumber int 7\n"));
  EXPECT_THAT(text, HasSubstr("PassedLevelsCount int 6\n"));
  EXPECT_THAT(text, HasSubstr("FirstDisplayLevelNumber int 6\n"));
  EXPECT_THAT(text, HasSubstr("UpdateBarProgress int 2\n"));

  std::ostringstream second;
  ASSERT_EQ(shearball::RunHeadless(Levels(1, data.path), second), 0) << second.str();
  EXPECT_THAT(second.str(), HasSubstr("Continuing from the stored progress: level 7 (Level_07_Bonus_Fuzz), stored in " +
                                      (data.path / "settings.db").string()));
  EXPECT_THAT(second.str(), HasSubstr("Level 7   Level_07_Bonus_Fuzz")) << second.str();
  EXPECT_THAT(second.str(), HasSubstr("Played 1 level: ")) << "one level, not one levels";
  // The bonus level does not count in the displayed number.
  EXPECT_THAT(second.str(), HasSubstr("CurrentDisplayLevelNumber int 7\n"));

  // The analytics recorder wrote a start and a finish line per level.
  std::ifstream events(data.path / "level_events.jsonl");
  int started = 0, finished = 0;
  for (std::string line; std::getline(events, line);) {
    started += line.find("\"event\":\"game_started\"") != std::string::npos;
    finished += line.find("\"event\":\"game_finished\"") != std::string::npos;
  }
  EXPECT_EQ(started, 7);
  EXPECT_EQ(finished, 7);
}

TEST(HeadlessLevels, RestartOnLossKeepsTheLevel) {
  DataFolder data;
  shearball::Options o = Levels(3, data.path);
  o.restartOnLoss = true;
  o.matchLength = 1.0f;
  std::ostringstream out;
  ASSERT_EQ(shearball::RunHeadless(o, out), 0) << out.str();
  // Whatever was lost was played again under the same number before the next one.
  std::istringstream lines(out.str());
  std::string previousNumber, previousResult;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Level ", 0) != 0) continue;
    const std::string number = line.substr(0, 10);
    if (previousResult == "lost") {
      EXPECT_EQ(number, previousNumber) << out.str();
    }
    previousNumber = number;
    previousResult = line.find(" lost ") != std::string::npos ? "lost" : "won";
  }
}

// A level played on its own shows the number it has on a first run through the queue, and
// leaves the stored progress alone.
TEST(HeadlessScene, ALevelPlayedOnItsOwnShowsItsOwnNumberAndStoresNothing) {
  DataFolder data;
  shearball::Options o;
  o.headless = true;
  o.content = SHEARBALL_CONTENT_DIR;
  o.scene = "Level_08_Pill";  // after the bonus level 7, which does not count
  o.dataDir = data.path;
  std::ostringstream out;
  shearball::GameSetup setup(o, /*virtualClocks=*/true);
  ASSERT_TRUE(setup.LoadFirstScene(out));
  EXPECT_THAT(out.str(), HasSubstr("Scene 'Level_08_Pill' is level 8 of the levels queue: played as level 7, progress "
                                   "kept in memory only.\n"));
  platform::Runtime& rt = setup.GetRuntime();
  rt.RunFrames(2);
  const auto bars = rt.FindAllActive<Templates::LevelManagement::LevelProgressBar>();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0]->levelNumber->text, "7");
  EXPECT_EQ(rt.GetSettings().GetInt("PassedLevelsCount"), 6) << "the level bar's second block";
  EXPECT_TRUE(rt.GetSettings().FilePath().empty());
  EXPECT_FALSE(std::filesystem::exists(data.path / "settings.db"));
}

// Levels played as independent seeded runs: the same lines in the same order whether one
// thread plays them or several (each thread has its own runtimes, objects and pools).
TEST(HeadlessLevels, IndependentLevelsPrintTheSameOnOneThreadAndOnSeveral) {
  auto run = [](int jobs) {
    shearball::Options o = Levels(5, {});
    o.dataDir.reset();
    o.printSettings = false;
    o.seed = 11;
    o.jobs = jobs;
    std::ostringstream out;
    EXPECT_EQ(shearball::RunHeadless(o, out), 0) << out.str();
    // Everything but the thread count and the timing.
    std::string kept;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Playing ", 0) != 0 && line.rfind("Simulated ", 0) != 0) kept += line + "\n";
    return std::make_pair(kept, out.str());
  };
  const auto [serial, serialText] = run(1);
  const auto [parallel, parallelText] = run(3);
  EXPECT_EQ(serial, parallel);
  EXPECT_THAT(serialText, HasSubstr("Playing 5 independent levels, seeds 11 to 15, on 1 thread.\n"));
  EXPECT_THAT(parallelText, HasSubstr("on 3 threads"));
  EXPECT_THAT(serial, HasSubstr("Level 1   Level_01_Tutorial"));
  EXPECT_THAT(serial, HasSubstr("Level 5   Level_05_Boss_Blob"));
  EXPECT_THAT(serial, HasSubstr("Played 5 levels"));
  EXPECT_THAT(parallelText, HasSubstr("x real time"));
}

}  // namespace

TEST(HeadlessGame, AnExampleSceneWithoutAMatchRunsForItsFrames) {
  shearball::Options o = Headless(SHEARBALL_CONTENT_DIR);
  o.scene = "Example_Spawner";
  o.frames = 120;
  std::string folder = (fs::temp_directory_path() / "shearball-example-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const fs::path data = folder;
  o.dataDir = data;
  platform::log::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(o, out), 0);
  fs::remove_all(data);
  EXPECT_THAT(out.str(), HasSubstr("Ran scene 'Example_Spawner' for 120 frames (2.0 s)"));
  EXPECT_EQ(log.Count("Spawned concrete object 1!"), 1);
  EXPECT_EQ(log.CountLevel(platform::log::Level::Error), 0);
}
