// The headless game as a user runs it: what it prints, and how it treats bad content.

#include "app/game_setup.h"
#include "app/headless.h"
#include "level_flow/level_progress_bars.h"
#include "platform/ui/text.h"
#include "app/level_run.h"
#include "platform/settings/settings.h"
#include "platform/log/log.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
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
  // The folder is named after the process id, so every copy in one process uses the same path and
  // only one may be alive at a time. Clearing it first drops what an earlier process with the same
  // id left behind.
  ContentCopy() : root_(fs::temp_directory_path() / ("shearball-content-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    // copy_file creates no parent folders, so the scenes folder has to exist before the one scene
    // goes in. The other folders are made by their recursive copies.
    fs::create_directories(root_ / "scenes");
    fs::copy(fs::path(SHEARBALL_CONTENT_DIR) / "templates", root_ / "templates", fs::copy_options::recursive);
    fs::copy(fs::path(SHEARBALL_CONTENT_DIR) / "data", root_ / "data", fs::copy_options::recursive);
    fs::copy(fs::path(SHEARBALL_CONTENT_DIR) / "images", root_ / "images", fs::copy_options::recursive);
    fs::copy_file(fs::path(SHEARBALL_CONTENT_DIR) / "scenes" / "Level_01_Tutorial.json",
                  root_ / "scenes" / "Level_01_Tutorial.json");
    // With a single scene listed, a test can expect the exact list of scene names in a refusal.
    Write("build_list.json", R"({
  "format": "shearball-build-list",
  "version": 1,
  "scenes": [{"name": "Level_01_Tutorial", "file": "scenes/Level_01_Tutorial.json"}]
})");
    // The queue names only the scene the list has (any other would be refused).
    Write("data/levels_queue.json", R"({
  "format": "shearball-asset",
  "version": 1,
  "type": "Templates.LevelManagement.LevelsQueue",
  "fields": {"levels": [{"sceneName": "Level_01_Tutorial", "isRepeatable": true}]}
})");
  }
  // Takes the data folder along too, as Headless() places it under this root.
  ~ContentCopy() { fs::remove_all(root_); }
  // Overwrites the whole file. The parent folder must already exist, since ofstream creates none;
  // the queue can be written only because data was copied before it.
  void Write(const std::string& path, const std::string& text) { std::ofstream(root_ / path) << text; }
  // Changes the first occurrence only and matches the text literally, spacing included. The file
  // is read whole before Write() truncates it.
  void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(root_ / path);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const size_t at = text.find(from);
    // Without this check, a changed content file would leave the copy undamaged and the test would
    // play good content. The assertion returns from Replace() alone: the calling test is marked as
    // failed but runs on.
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
  // Fixed so that runs repeat; the heading that the first test looks for prints this number.
  o.seed = 5;
  o.content = content;
  o.scene = "Level_01_Tutorial";
  // Inside the content copy, so each test starts with an empty store and the copy's destructor
  // removes it. A caller that passes the real content folder must set another dataDir, as the
  // example scene test does.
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
  // The file stays valid JSON and only the type of one value is wrong, so the refusal has to come
  // from reading the field, which is why the message can name object, component and field.
  content.Replace("scenes/Level_01_Tutorial.json", "\"_speed\": 4", "\"_speed\": \"fast\"");
  platform::log::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(Headless(content.Root()), out), 1);
  EXPECT_THAT(out.str(), HasSubstr("Scene 'Level_01_Tutorial' holds no match to play"));
  // Exactly one matching entry is expected: the path down to the field must be there, and the same
  // failure must not be logged twice.
  EXPECT_EQ(log.CountContaining("Cannot load scene 'Level_01_Tutorial': scenes/Level_01_Tutorial.json: object 'You', "
                                "component GameCore.Player.PlayerMove, field '_speed'"),
            1)
      << testing::PrintToString(log.Texts());
}

TEST(HeadlessGame, LevelFlowOverABrokenLevelStopsWithAClearMessage) {
  ContentCopy content;
  content.Replace("scenes/Level_01_Tutorial.json", "\"_speed\": 4", "\"_speed\": \"fast\"");
  shearball::Options o = Headless(content.Root());
  // Without a scene of its own the run goes through the levels queue. The copy's queue holds just
  // the broken level, so the flow has no other scene to move on to.
  o.scene.reset();
  o.levels = 2;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(o, out), 1);
  EXPECT_THAT(out.str(), HasSubstr("Stopped: scene 'Level_01_Tutorial' holds no match to play and loads no other"));
}

TEST(HeadlessGame, AScoreOutsideItsRangeInTheHairTemplateIsRefusedNamingTheTemplate) {
  ContentCopy content;
  // The first tutorial's coat (scripts/make-levels.sh).
  content.Replace("templates/hair_golden.json", "\"_countScore\": 1", "\"_countScore\": 2147483647");
  platform::log::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(Headless(content.Root()), out), 1);
  // 2147483647 is the largest int32_t, so it fits the field's type and only the declared range
  // 0..1000 can refuse it. The message names the template, although the load began with the scene.
  EXPECT_EQ(log.CountContaining("templates/hair_golden.json: object 'HairUnit', component GameCore.Hairs.HairSlice, "
                                "field '_countScore': the value 2147483647 is outside the range 0..1000"),
            1)
      << testing::PrintToString(log.Texts());
}

// Content the game cannot play stops the run at the start with exit code 1, instead of
// playing a match that can never end or that is not the level.
TEST(HeadlessGame, ASceneThatCannotBePlayedStopsAtTheStart) {
  // Each case makes one replacement in the scene file and gives the text the run must print;
  // "what" labels the case in failure output and also selects the extra edits below.
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* said;
  };
  const Case cases[] = {
      {"a roster without a human", "\"_isMainPlayer\": true", "\"_isMainPlayer\": false",
       "Scene 'Level_01_Tutorial' did not start cleanly: GameManager on 'Services': the roster marks no player as the "
       "human (_isMainPlayer); no result can be decided"},
      {"a surface that throws while it is created", "\"minorRadius\": 4", "\"minorRadius\": 0.01",
       "Scene 'Level_01_Tutorial' did not start cleanly: Exception in platform.ProceduralMesh.OnCreated on 'Surface'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew in each round, so the damage of one case does not reach the next. The previous
    // copy is destroyed at the end of its round, before this one takes the same path.
    ContentCopy content;
    content.Replace("scenes/Level_01_Tutorial.json", c.from, c.to);
    // The surface case needs three values changed together: minorRadius 0.01 from the table, then
    // shape 5 and majorRadius 1000 here. The choice hangs on the word "surface" in the label, so
    // rewording the label would drop these two edits.
    if (std::string(c.what).find("surface") != std::string::npos) {
      content.Replace("scenes/Level_01_Tutorial.json", "\"shape\": 0", "\"shape\": 5");
      content.Replace("scenes/Level_01_Tutorial.json", "\"majorRadius\": 9", "\"majorRadius\": 1000");
    }
    std::ostringstream out;
    EXPECT_EQ(shearball::RunHeadless(Headless(content.Root()), out), 1);
    EXPECT_THAT(out.str(), HasSubstr(c.said));
    // Exit code 1 alone could also follow a match that was played; the absent result line shows
    // that none reached its end.
    EXPECT_THAT(out.str(), testing::Not(HasSubstr("Result:")));
  }
}

TEST(HeadlessGame, TheMatchLengthOptionAppliesToASceneOnItsOwn) {
  ContentCopy content;
  shearball::Options o = Headless(content.Root());
  o.matchLength = 3.0f;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(o, out), 0) << out.str();
  // A match length of 3 gives a result at 4.0 s: the reported time runs one second past the clock.
  EXPECT_THAT(out.str(), testing::ContainsRegex("Result: (won|lost) after 4.0 s"));
}

// Asking for the stored settings alone plays nothing, so nothing stored changes.
TEST(HeadlessGame, PrintSettingsAloneReadsWithoutPlaying) {
  ContentCopy content;
  shearball::Options o = Headless(content.Root());
  {
    std::ostringstream out;
    ASSERT_EQ(shearball::RunHeadless(o, out), 0) << out.str();  // a store with something in it
  }
  // With neither a scene nor a level count set, printing the settings is all that is left to do.
  // The data folder stays the same, so the store filled above is the one read.
  o.scene.reset();
  o.printSettings = true;
  for (int run = 0; run < 2; ++run) {
    std::ostringstream out;
    EXPECT_EQ(shearball::RunHeadless(o, out), 0) << out.str();
    EXPECT_THAT(out.str(), testing::Not(HasSubstr("Level ")));
    // Nothing deletes this file between the runs, so the check also covers the scene played on its
    // own above: that run must not have written level events either.
    EXPECT_FALSE(std::filesystem::exists(content.Root() / "data-folder" / "level_events.jsonl"))
        << "no level was started";
  }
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
  // The scene refers to a template by a path relative to the content folder; two steps up would
  // lead out of it.
  content.Replace("scenes/Level_01_Tutorial.json", "\"templates/score_row.json\"", "\"../../etc/passwd\"");
  platform::log::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(Headless(content.Root()), out), 1);
  EXPECT_EQ(log.CountContaining("Cannot load scene 'Level_01_Tutorial'"), 1);
  // The log must quote the refused path once, so that whoever edits the scene can find the
  // reference.
  EXPECT_EQ(log.CountContaining("../../etc/passwd"), 1) << testing::PrintToString(log.Texts());
}

}  // namespace

namespace {

// A data folder of its own, removed afterwards.
struct DataFolder {
  // Initialized before the constructor body runs, so the body can already clear it. The name
  // depends on the process id alone: tests in one process reuse the path one after another, and
  // two of these must not be alive together.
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
  // The tests read progress from the printed "key type value" lines, such as "CurrentLevelIndex
  // int 6".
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
  // The displayed number counts from one and the index from zero, so the seventh level has index 6
  // and number 7.
  EXPECT_THAT(text, HasSubstr("CurrentDisplayLevelNumber int 7\n"));
  EXPECT_THAT(text, HasSubstr("PassedLevelsCount int 6\n"));
  EXPECT_THAT(text, HasSubstr("FirstDisplayLevelNumber int 6\n"));
  EXPECT_THAT(text, HasSubstr("UpdateBarProgress int 2\n"));

  // The second run is built from fresh options and shares only the folder with the first, so what
  // it knows about progress must come from settings.db.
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
  // Six levels of the first run and one of the second: the recorder has to append to the file
  // across runs, not start it again.
  EXPECT_EQ(started, 7);
  EXPECT_EQ(finished, 7);
}

// A store that stops taking writes mid-game (a full disk): the flow plays on from memory,
// says so once, and does not loop on the next-level button.
TEST(HeadlessLevels, AStoreThatStopsTakingWritesPlaysOnFromMemoryAndSaysSoOnce) {
  DataFolder data;
  shearball::Options o = Levels(3, data.path);
  // Built by hand instead of through RunHeadless, because the test must reach the store after it
  // is opened and before the levels are played.
  shearball::GameSetup setup(o, /*virtualClocks=*/true);
  platform::Settings& store = setup.GetRuntime().GetSettings();
  store.SetInt("probe", 1);  // the log file now holds one page; writes past it fail
  const auto wal = store.FilePath().string() + "-wal";
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // A write past the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write fails with an error the store can report.
  const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit full = old;
  // The limit equals the log's present size, so the log cannot grow by a single byte. Only the
  // soft limit is lowered; the hard limit stays, which lets the old value be set again without
  // privileges.
  full.rlim_cur = std::filesystem::file_size(wal);
  setrlimit(RLIMIT_FSIZE, &full);

  std::ostringstream out;
  ASSERT_TRUE(setup.LoadFirstScene(out));
  const int code = shearball::PlayLevels(setup, {.levels = 3, .matchLength = 2.0f}, out);
  // The limit holds for the whole process and every file it writes, so it is lifted before the
  // checks below and before later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(code, 0) << out.str();
  EXPECT_THAT(out.str(), HasSubstr("Played 3 levels"));
  EXPECT_THAT(out.str(), HasSubstr("Level 3   Level_03_Egg")) << "the levels advanced";
  // Progress changes with each of the three levels, yet the failure may be recorded only once.
  EXPECT_EQ(setup.Errors().Count(), 1) << setup.Errors().First();
  EXPECT_THAT(setup.Errors().First(), HasSubstr("settings: cannot write '" + store.FilePath().string() + "'"));
  EXPECT_EQ(store.GetInt("CurrentLevelIndex"), 3) << "memory holds the progress";
  std::ostringstream report;
  // PlayLevels itself returned 0; it is Report() returning true that tells the caller there were
  // errors.
  EXPECT_TRUE(setup.Errors().Report(report)) << "the run does not end as a success";
}

// The watchdog gives a match its own length on top: a long match is not "stuck".
TEST(HeadlessLevels, AMatchLongerThanTheWatchdogPlaysToItsResult) {
  DataFolder data;
  shearball::Options o = Levels(1, data.path);
  o.matchLength = 130.0f;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(o, out), 0) << out.str();
  EXPECT_THAT(out.str(), HasSubstr("Played 1 level:"));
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
    // The first ten characters are "Level " and the number padded to four places, as in "Level 1
    // ", so the comparison leaves out the scene name that follows.
    const std::string number = line.substr(0, 10);
    // Empty before the first level line, so that line is compared with nothing. After a win the
    // number is free to change.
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
  // Two countings meet here: the scene is eighth in the queue, but the bonus level before it does
  // not count, which makes its displayed number 7.
  EXPECT_THAT(out.str(), HasSubstr("Scene 'Level_08_Pill' is level 8 of the levels queue: played as level 7, progress "
                                   "kept in memory only.\n"));
  platform::Runtime& rt = setup.GetRuntime();
  rt.RunFrames(2);
  const auto bars = rt.FindAllActive<Templates::LevelManagement::LevelProgressBar>();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0]->levelNumber->text, "7");
  // Seven levels precede it in the queue; less the bonus level, six count as passed.
  EXPECT_EQ(rt.GetSettings().GetInt("PassedLevelsCount"), 6) << "the level bar's second block";
  // An empty path marks a store without a file: the numbers set up for this scene live in memory,
  // and no settings.db may appear in the data folder.
  EXPECT_TRUE(rt.GetSettings().FilePath().empty());
  EXPECT_FALSE(std::filesystem::exists(data.path / "settings.db"));
}

// Levels played as independent seeded runs: the same lines in the same order whether one
// thread plays them or several (each thread has its own runtimes, objects and pools).
TEST(HeadlessLevels, IndependentLevelsPrintTheSameOnOneThreadAndOnSeveral) {
  auto run = [](int jobs) {
    shearball::Options o = Levels(5, {});
    // Runs without a data folder, so the levels share no stored progress and each depends on its
    // seed alone.
    o.dataDir.reset();
    o.printSettings = false;
    o.seed = 11;
    o.jobs = jobs;
    std::ostringstream out;
    EXPECT_EQ(shearball::RunHeadless(o, out), 0) << out.str();
    // Everything but the thread count and the timing.
    std::string kept;
    std::istringstream lines(out.str());
    // Drops the "Playing" line, which names the thread count, and the "Simulated" line, which
    // holds the timing; both differ between equal runs. The full text is returned as well, for the
    // checks on those lines.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Playing ", 0) != 0 && line.rfind("Simulated ", 0) != 0) kept += line + "\n";
    return std::make_pair(kept, out.str());
  };
  const auto [serial, serialText] = run(1);
  // Three threads share five levels, so levels may finish out of order; equal text shows the lines
  // are still printed in queue order.
  const auto [parallel, parallelText] = run(3);
  EXPECT_EQ(serial, parallel);
  // Each level gets the base seed plus its position, so five levels from seed 11 use 11 to 15.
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
  // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer; the length stays the same
  // and the string then holds the real folder name.
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const fs::path data = folder;
  // Replaces the default from Headless(), which would lie inside the real content folder here.
  o.dataDir = data;
  platform::log::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(shearball::RunHeadless(o, out), 0);
  fs::remove_all(data);
  // 120 frames at 60 per second make the 2.0 s.
  EXPECT_THAT(out.str(), HasSubstr("Ran scene 'Example_Spawner' for 120 frames (2.0 s)"));
  EXPECT_EQ(log.Count("Spawned concrete object 1!"), 1);
  EXPECT_EQ(log.CountLevel(platform::log::Level::Error), 0);
}
