// The example scenes as the game ships them: one block of the build list after the levels,
// loading without errors, buttons that link the menu and the examples, files that save back
// byte for byte, and the documented key sequences played headless through `--scene` and
// `--script` (in-process, and once through the real executable).

#include "app/headless.h"
#include "app/input_script.h"
#include "level_flow/levels_queue.h"
#include "progress_bars/examples/example_scenes.h"
#include "progress_bars/examples/small_components.h"

#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using ProgressBars::Examples::kExampleScenes;
using testing::HasSubstr;

// Binary mode keeps line ends as they are, which a comparison byte for byte needs. A file that
// cannot be opened yields an empty string, so the caller's comparison fails instead of an
// exception being thrown.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ExampleContent : public testing_support::RuntimeTest {
 protected:
  // The root is set before a test body runs, since the build list, the assets and the scenes are
  // all looked up through this library.
  ExampleContent() { platform::ContentLibrary::Of(runtime_).SetRoot(SHEARBALL_CONTENT_DIR); }
};

TEST_F(ExampleContent, TheBuildListHoldsTheExamplesInOneBlockAfterTheLevelsMenuFirst) {
  const auto entries = platform::RegisterBuildList(runtime_);
  // Gives the position in the build list, which is also the number the buttons store as
  // sceneIndex, or −1 for a name that is not listed.
  auto indexOf = [&](std::string_view name) {
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    return at == entries.end() ? -1 : static_cast<int>(at - entries.begin());
  };
  const int first = indexOf(kExampleScenes[0]);
  // The block check below adds to this index, so a missing menu stops the test here rather than
  // failing once per scene.
  ASSERT_GE(first, 0);
  for (size_t i = 0; i < kExampleScenes.size(); ++i)
    EXPECT_EQ(indexOf(kExampleScenes[i]), first + static_cast<int>(i)) << kExampleScenes[i];
  const auto queue =
      platform::ContentLibrary::Of(runtime_).Asset<Templates::LevelManagement::LevelsQueue>("data/levels_queue.json");
  for (const auto& level : queue->levels) EXPECT_LT(indexOf(level.sceneName), first) << level.sceneName;
}

TEST_F(ExampleContent, EveryExampleLoadsCleanlyAndItsButtonsLinkTheMenuAndTheExamples) {
  const auto entries = platform::RegisterBuildList(runtime_);
  // A set per scene, so two buttons leading to the same place count as one link.
  std::map<std::string, std::set<std::string>> links;
  for (std::string_view name : kExampleScenes) {
    SCOPED_TRACE(std::string(name));
    // Cleared per scene, so a warning is reported under the scene that caused it. The frame after
    // the load lets the first updates log theirs before the count.
    log_.Clear();
    runtime_.LoadSceneNow(name);
    Frame();
    EXPECT_EQ(log_.CountLevel(platform::log::Level::Error) + log_.CountLevel(platform::log::Level::Warning), 0)
        << testing::PrintToString(log_.Texts());
    for (auto* button : runtime_.FindAllActive<ProgressBars::Examples::NextExample>()) {
      // Both bounds are fatal, because the index is used on the entries two lines further down.
      ASSERT_GE(button->sceneIndex, 0);
      ASSERT_LT(button->sceneIndex, static_cast<int32_t>(entries.size()));
      links[std::string(name)].insert(entries[static_cast<size_t>(button->sceneIndex)].name);
    }
  }
  const std::string menu(kExampleScenes[0]);
  // A superset, since the menu has a further link, to the first scene of the build list, which is
  // checked on its own below.
  EXPECT_THAT(links[menu], testing::IsSupersetOf({std::string(kExampleScenes[1]), std::string(kExampleScenes[2]),
                                                  std::string(kExampleScenes[3])}));
  EXPECT_TRUE(links[menu].count(entries.front().name)) << "the menu also opens the game";
  for (size_t i = 1; i < kExampleScenes.size(); ++i) {
    const std::string name(kExampleScenes[i]);
    // The chain of examples wraps round without passing through the menu: with four scenes, i = 3
    // gives i + 1 = 4, which is out of range, so the last example leads to scene 1 and not to
    // scene 0.
    const std::string next(kExampleScenes[i + 1 < kExampleScenes.size() ? i + 1 : 1]);
    EXPECT_THAT(links[name], testing::UnorderedElementsAre(menu, next)) << name;
  }
}

// The same content root as the fixture above, but in authoring mode, for the test that builds the
// scenes from code and writes them out again.
class ExampleContentAuthoring : public testing_support::RuntimeTest {
 protected:
  ExampleContentAuthoring() : RuntimeTest(platform::RunMode::Authoring) {
    platform::ContentLibrary::Of(runtime_).SetRoot(SHEARBALL_CONTENT_DIR);
  }
};

TEST_F(ExampleContentAuthoring, TheFilesAreWhatTheBuilderWrites) {
  auto& library = platform::ContentLibrary::Of(runtime_);
  const auto entries = platform::ReadBuildList(library);
  const std::string point(ProgressBars::Examples::kStagePointTemplate);
  // The template is compared first because the scenes below are built with the copy read from the
  // library; once it matches, a difference in a scene is the scene's own.
  EXPECT_EQ(platform::SaveTemplate(library, *ProgressBars::Examples::MakeStagePointTemplate()),
            ReadFile(library.Resolve(point)));
  const platform::SceneObject& stagePoint = library.Template(point);
  // Throws for an unknown name instead of returning −1, so that a link to a missing scene breaks
  // off the build and does not end up as an index in the text.
  auto indexOf = [&](std::string_view name) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].name == name) return static_cast<int32_t>(i);
    throw std::invalid_argument(std::string(name));
  };
  for (std::string_view name : kExampleScenes) {
    SCOPED_TRACE(std::string(name));
    // Puts the builder's code behind the scene's name, so the load below runs the builder and not
    // the stored file. The lambda holds references to locals, so these have to be alive when the
    // scene is loaded, as they are inside this loop.
    runtime_.Catalog().Set(std::string(name), [&, name](platform::Scene& s) {
      ProgressBars::Examples::BuildExampleScene(s, name, indexOf, stagePoint);
    });
    const std::string file = "scenes/" + std::string(name) + ".json";
    EXPECT_EQ(platform::SaveScene(runtime_.LoadSceneNow(name)), ReadFile(library.Resolve(file)))
        << "regenerate the content with scripts/make-levels.sh";
  }
}

// ---------------------------------------------------------------------------
// Key sequences, headless
// ---------------------------------------------------------------------------

// A folder of the test's own for scripts and stored settings.
class TempFolder {
 public:
  // The process id and the test's name keep runs side by side out of each other's folders. It has
  // to be created while a test is running, because current_test_info() is null otherwise.
  TempFolder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("shearball-examples-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    // Removes what a broken-off run with the same process id may have left, so old settings or
    // scripts cannot influence this one.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  // The stream is a temporary that is closed at the end of its statement, so the file is complete
  // on disk before the path is returned.
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
    return path_ / name;
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// An empty script writes no file and leaves the option unset; such a run then ends by its frame
// limit or its default length.
shearball::Options SceneRun(const TempFolder& folder, std::string_view scene, const std::string& script) {
  shearball::Options o;
  o.headless = true;
  // A fixed seed makes random draws, such as the new stage count of the stage bar, come out alike
  // from run to run.
  o.seed = 9;
  o.content = SHEARBALL_CONTENT_DIR;
  o.scene = std::string(scene);
  // Keeps stored settings inside the test's folder, so a run neither reads nor changes those of
  // the person running the tests.
  o.dataDir = folder.Path() / "data";
  if (!script.empty()) o.script = folder.Write("keys.txt", script);
  return o;
}

struct KeySequence {
  const char* what;
  std::string_view scene;
  const char* script;
  // A count of 0 demands that the line is absent, which is how a sequence shows that the other bar
  // did not finish.
  std::vector<std::pair<const char*, int>> lines;  // log line, times
};

// Script times are seconds from the start, and a hold adds its length. Green progress and health
// move by 50 a second, so 2.0 s of D makes 100, and 2.1 s of Z would take 105 from a health of
// 100. In the sequence of ten presses the quit at 2.0 keeps the script going past the restart, due
// half a second after the press at 1.0. The last sequence has two presses of A and nine of D, one
// short of the ten stages.
const KeySequence kSequences[] = {
    {"holding D for two seconds fills the green bar, which finishes once",
     kExampleScenes[1],
     "0.1 hold d 2.0\n",
     {{"<color=green> Finish on green progressBar! </color>", 1},
      {"Finish was triggered in ProgressBars.Examples.FirstExampleProgressBar with CurrentProgress() == 1", 1},
      {"<color=red> Finish on red progressBar! </color>", 0}}},
    {"the red bar ends only when A brings it to 0",
     kExampleScenes[1],
     "0.1 hold a 1.5\n2.0 hold d 1\n3.5 hold a 2.2\n",
     {{"<color=red> Finish on red progressBar! </color>", 1},
      {"Finish was triggered in ProgressBars.Examples.SecondExampleProgressBar with CurrentProgress() == 0", 1},
      {"<color=green> Finish on green progressBar! </color>", 0}}},
    {"Q finishes the red bar; E afterwards finishes the green one but not the red one again",
     kExampleScenes[1],
     "0.1 hold q 0.3\n0.8 hold e 0.3\n1.5 hold q 0.3\n2.0 hold e 0.3\n",
     {{"<color=red> Finish on red progressBar! </color>", 1},
      {"<color=green> Finish on green progressBar! </color>", 1}}},
    {"holding Z for two seconds empties the health bar: Death once",
     kExampleScenes[2],
     "0.1 hold z 2.1\n",
     {{"<color=yellow> Finish in GO progress bar! </color>", 1},
      {"Finish was triggered on scene object 'HealthBar' with CurrentProgress() == 0", 1}}},
    {"health raised with C and emptied again does not die twice",
     kExampleScenes[2],
     "0.1 hold z 2.1\n2.5 hold c 1.0\n4.0 hold z 2.5\n",
     {{"<color=yellow> Finish in GO progress bar! </color>", 1}}},
    {"ten presses of D win; half a second later the bar starts again",
     kExampleScenes[3],
     "0.1 key d\n0.2 key d\n0.3 key d\n0.4 key d\n0.5 key d\n0.6 key d\n0.7 key d\n0.8 key d\n0.9 key d\n"
     "1.0 key d\n2.0 quit\n",
     {{"<color=green> Win! </color>", 1},
      {"Finish was triggered in ProgressBars.Examples.ExampleStageBar with CurrentProgress() >= 1", 1},
      {"Random reinitialization stagebar", 1}}},
    {"nine presses do not win, and A at the first stage changes nothing",
     kExampleScenes[3],
     "0.1 key a\n0.2 key a\n0.3 key d\n0.4 key d\n0.5 key d\n0.6 key d\n0.7 key d\n0.8 key d\n0.9 key d\n"
     "1.0 key d\n1.1 key d\n",
     {{"<color=green> Win! </color>", 0}}},
};

TEST(ExampleKeys, DocumentedSequencesPlayedHeadlessLogWhatTheScreenSays) {
  for (const KeySequence& k : kSequences) {
    SCOPED_TRACE(k.what);
    // Made anew in each round under the same path; the destructor of the last round has removed
    // the old script and settings by then.
    TempFolder folder;
    // Lives for one sequence, so the counts below start at zero each time.
    platform::log::LogCapture log;
    std::ostringstream out;
    EXPECT_EQ(shearball::RunHeadless(SceneRun(folder, k.scene, k.script), out), 0) << out.str();
    EXPECT_THAT(out.str(), HasSubstr("Ran scene '" + std::string(k.scene) + "' for"));
    EXPECT_THAT(out.str(), HasSubstr("to the end of the script."));
    for (const auto& [line, times] : k.lines) EXPECT_EQ(log.Count(line), times) << line;
    EXPECT_EQ(log.CountLevel(platform::log::Level::Error), 0) << testing::PrintToString(log.Texts());
  }
}

TEST(ExampleKeys, AHeadlessSceneRunEndsAtItsFrameLimitOrAfterTenSeconds) {
  TempFolder folder;
  std::ostringstream limited;
  shearball::Options o = SceneRun(folder, kExampleScenes[3], "");
  // At 60 frames a second, 30 frames are 0.5 s and the default length of 10 s is 600 frames. A
  // limit of 0, set further down, means no limit.
  o.frames = 30;
  EXPECT_EQ(shearball::RunHeadless(o, limited), 0);
  EXPECT_THAT(limited.str(), HasSubstr("Ran scene 'Example_StageBar' for 30 frames (0.5 s), to the frame limit."));
  std::ostringstream unlimited;
  o.frames = 0;
  EXPECT_EQ(shearball::RunHeadless(o, unlimited), 0);
  EXPECT_THAT(unlimited.str(), HasSubstr("for 600 frames (10.0 s), to the default length."));
  // A script longer than the frame limit stops at the limit.
  std::ostringstream cut;
  // The hold would last until 30.1 s, but 60 frames end the run after one second.
  o = SceneRun(folder, kExampleScenes[1], "0.1 hold d 30\n");
  o.frames = 60;
  EXPECT_EQ(shearball::RunHeadless(o, cut), 0);
  EXPECT_THAT(cut.str(), HasSubstr("for 60 frames (1.0 s), to the frame limit."));
}

TEST(ExampleKeys, ABrokenScriptNamesItsLineAndPlaysNothing) {
  TempFolder folder;
  std::ostringstream out;
  const shearball::Options o = SceneRun(folder, kExampleScenes[1], "0.1 hold d\n");
  try {
    shearball::RunHeadless(o, out);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("keys.txt:1: 'hold' needs a duration in seconds"));
  }
  // The script is parsed before the scene runs, so the line that sums up a run must not have been
  // printed.
  EXPECT_THAT(out.str(), testing::Not(HasSubstr("Ran scene")));
}

TEST(InputScriptKeys, HoldsPressesAndReleasesReachTheInputAtTheirTimes) {
  shearball::InputScript script = shearball::InputScript::Parse(
      "1.0 hold d 0.5\n1.2 press e\n1.3 release e\n2.0 hold a 0\n", "keys.txt");
  platform::InputState input;
  // One frame at a given time: Advance passes on the script events due by then, and BeginFrame
  // turns them into this frame's key state. Called the other way round, events would show up a
  // frame late.
  auto at = [&](double seconds) {
    script.Advance(seconds, input, {});
    input.BeginFrame();
  };
  at(0.9);
  EXPECT_FALSE(input.KeyHeld(platform::Key::D));
  at(1.0);
  EXPECT_TRUE(input.KeyPressedThisFrame(platform::Key::D));
  // Inside both spans: D is held from 1.0 to 1.5 and E from 1.2 to 1.3.
  at(1.25);
  EXPECT_TRUE(input.KeyHeld(platform::Key::D));
  EXPECT_TRUE(input.KeyHeld(platform::Key::E));
  at(1.35);
  EXPECT_TRUE(input.KeyReleasedThisFrame(platform::Key::E));
  // The release of a hold is not written in the script; it comes from the start plus the duration,
  // 1.0 + 0.5.
  at(1.5);
  EXPECT_TRUE(input.KeyReleasedThisFrame(platform::Key::D));
  // The hold of A at 2.0 is still to come, so a script is not finished merely because no key is
  // down.
  EXPECT_FALSE(script.Finished());
  at(2.0);
  EXPECT_TRUE(input.KeyPressedThisFrame(platform::Key::A)) << "a hold of 0 is a press within one frame";
  // Down and up arrive in the same frame, so the press is seen although the key is already up
  // again.
  EXPECT_FALSE(input.KeyHeld(platform::Key::A));
  EXPECT_TRUE(script.Finished());
}

TEST(InputScriptKeys, BadKeyLinesNameTheFileLineAndProblem) {
  // The second line number shows that blank lines count. The last case matters because a
  // comparison with NaN is false both ways, so a range test has to be written to refuse it; 1e9
  // reads as a number and fails on the range alone.
  const std::pair<const char*, const char*> cases[] = {
      {"1 hold d\n", "keys.txt:1: 'hold' needs a duration in seconds"},
      {"1 hold d -2\n", "keys.txt:1: '-2' is out of range (a duration in seconds, from 0 to 86400)"},
      {"\n1 press\n", "keys.txt:2: 'press' needs a key name"},
      {"1 release f13\n", "keys.txt:1: 'release' needs a key name"},
      {"-1 key d\n", "keys.txt:1: '-1' is out of range (a time in seconds, from 0 to 86400)"},
      {"1e9 key d\n", "keys.txt:1: '1e9' is out of range (a time in seconds, from 0 to 86400)"},
      {"1 hold d nan\n", "keys.txt:1: 'nan' is out of range (a duration in seconds, from 0 to 86400)"},
  };
  for (const auto& [text, message] : cases) {
    try {
      shearball::InputScript::Parse(text, "keys.txt");
      ADD_FAILURE() << "no error for " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(message)) << text;
    }
  }
}

// The executable as a developer runs it: exit code, printed line, the --log file.
TEST(ExampleKeys, TheGameBinaryDrivesAnExampleFromAScriptAndExitsZero) {
  TempFolder folder;
  const fs::path script = folder.Write("keys.txt", "0.1 hold z 2.1\n");
  const fs::path log = folder.Path() / "run.log";
  // The display variables are taken out of the environment so that the run cannot lean on a
  // desktop session. Both output streams go to one file, which is printed if the exit code is
  // wrong.
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + SHEARBALL_GAME +
                              " --headless --scene Example_WorldObjectBar --script " + script.string() + " --log " +
                              log.string() + " --data-dir " + (folder.Path() / "data").string() + " > " +
                              (folder.Path() / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  // The status from std::system holds an exit code only after a normal exit, so that is
  // established before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(folder.Path() / "out.txt");
  EXPECT_THAT(ReadFile(folder.Path() / "out.txt"), HasSubstr("Ran scene 'Example_WorldObjectBar'"));
  const std::string lines = ReadFile(log);
  // The line break is part of the search, so nothing may follow the message on its line in the log
  // file.
  EXPECT_THAT(lines, HasSubstr("<color=yellow> Finish in GO progress bar! </color>\n"));
}

}  // namespace
