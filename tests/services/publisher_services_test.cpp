// The publisher services facade and its local recorder: the lines written for each level
// notification, where they go, and how one facade lives across scene loads.

#include "services/level_event_recorder.h"
#include "services/publisher_services.h"

#include "platform/runtime/runtime.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdlib.h>
#include <sys/stat.h>

namespace Services {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Gives each test a folder of its own and deletes it with all its contents when the object goes
// out of scope.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "shearball-services-XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer it is given, so the pattern must be a writable
    // string and holds the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, which matters in a
    // destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened gives an empty vector, not an error. A newline at the end adds no
// empty line, so the size is the number of events written.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// 2025-03-14 10:15:02.123 UTC.
const system_clock::time_point kMoment = system_clock::time_point(milliseconds(1741947302123));

TEST(LevelEventRecorder, OneJsonObjectPerNotificationWithItsUtcTime) {
  system_clock::time_point now = kMoment;
  // The clock captures now by reference, so moving the variable moves the recorder's time.
  LevelEventRecorder recorder({}, [&now] { return now; });
  recorder.GameStarted(7);
  // 02.123 s plus 29.747 s is 31.870 s; the trailing zero in the expected text shows that
  // milliseconds keep three digits.
  now += milliseconds(29747);
  recorder.GameFinished(true, 0.0f);
  recorder.GameFinished(false, 12.5f);
  // JSON has no NaN, so the score is expected as null and the line stays parseable.
  recorder.GameFinished(false, std::nanf(""));
  EXPECT_THAT(recorder.Lines(),
              testing::ElementsAre(R"({"time":"2025-03-14T10:15:02.123Z","event":"game_started","levelNumber":7})",
                                   R"({"time":"2025-03-14T10:15:31.870Z","event":"game_finished","levelCompleted":true,"score":0})",
                                   R"({"time":"2025-03-14T10:15:31.870Z","event":"game_finished","levelCompleted":false,"score":12.5})",
                                   R"({"time":"2025-03-14T10:15:31.870Z","event":"game_finished","levelCompleted":false,"score":null})"));
  EXPECT_TRUE(recorder.FilePath().empty()) << "no folder: memory only";
  EXPECT_EQ(LevelEventRecorder::FormatTime(system_clock::time_point()), "1970-01-01T00:00:00.000Z");
}

TEST(LevelEventRecorder, LinesAreAppendedToTheFileAcrossRuns) {
  TempFolder temp;
  const fs::path folder = temp.Path() / "data";  // made on the first write
  {
    // The inner scope destroys the first recorder before the second is made, which stands for two
    // runs of the game over one file.
    LevelEventRecorder first(folder, [] { return kMoment; });
    first.GameStarted(1);
    first.GameFinished(true, 0);
  }
  LevelEventRecorder second(folder, [] { return kMoment; });
  second.GameStarted(2);
  EXPECT_EQ(second.FilePath(), folder / "level_events.jsonl");
  const auto lines = ReadLines(second.FilePath());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], testing::HasSubstr(R"("levelNumber":1)"));
  EXPECT_THAT(lines[1], testing::HasSubstr(R"("levelCompleted":true)"));
  EXPECT_THAT(lines[2], testing::HasSubstr(R"("levelNumber":2)"));
  EXPECT_EQ(second.Lines().size(), 1u) << "memory holds this run only";
  // The folder is removed while the recorder is alive. The next event has to create it again, and
  // the new file holds that one line.
  fs::remove_all(folder);
  second.GameStarted(3);
  EXPECT_EQ(ReadLines(second.FilePath()).size(), 1u) << "a vanished folder comes back";
}

TEST(LevelEventRecorder, AFileThatCannotBeWrittenIsReportedOnceAndNothingIsLost) {
  TempFolder temp;
  // A directory at the file's path makes every attempt to write fail. Both events must stay in
  // memory, and the two failures must give one log message between them.
  fs::create_directories(temp.Path() / "level_events.jsonl");  // a folder where the file should be
  platform::log::LogCapture log;
  LevelEventRecorder recorder(temp.Path(), [] { return kMoment; });
  recorder.GameStarted(1);
  recorder.GameStarted(2);
  EXPECT_EQ(recorder.Lines().size(), 2u);
  EXPECT_EQ(log.CountContaining("Cannot write the level events file '" + (temp.Path() / "level_events.jsonl").string() +
                                "'"),
            1);
}

// A crash in the middle of a write leaves a last line without its end: the next event
// starts on a fresh line instead of being glued onto the torn one.
TEST(LevelEventRecorder, ATornLastLineIsEndedBeforeTheNextEvent) {
  TempFolder temp;
  // The temporary stream closes at the end of this statement, so the fragment is on disk before
  // the recorder looks at the file. It has no newline, which is what marks it as torn.
  std::ofstream(temp.Path() / "level_events.jsonl", std::ios::binary) << "{\"time\":\"2025-03-14T10:15:02.123Z\",\"ev";
  LevelEventRecorder recorder(temp.Path(), [] { return kMoment; });
  recorder.GameStarted(4);
  recorder.GameStarted(5);
  const auto lines = ReadLines(temp.Path() / "level_events.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], R"({"time":"2025-03-14T10:15:02.123Z","event":"game_started","levelNumber":4})");
  EXPECT_THAT(lines[2], testing::HasSubstr(R"("levelNumber":5)"));
}

// The data folder is the player's: whatever stands at the file's path that is not a plain
// file (a link to somewhere else, a pipe nobody reads) is not written through, and says so.
TEST(LevelEventRecorder, ALinkOrAPipeAtThePathIsNotWrittenThrough) {
  struct Case {
    const char* what;
    // Puts the obstacle at the first path; the second is a file the obstacle may lead to. The
    // lambdas capture nothing, so they convert to this plain function pointer.
    void (*make)(const fs::path& at, const fs::path& elsewhere);
    const char* reason;
  };
  // For the pipe just the opening bracket of the reason is compared, so its wording is left open.
  // Opening a pipe for writing normally blocks until someone reads it, so a recorder that did so
  // would hang here.
  const Case cases[] = {
      {"a symbolic link", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere, at); },
       "(it is a symbolic link, which is not followed)"},
      {"a dangling symbolic link",
       [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere.string() + ".none", at); },
       "(it is a symbolic link, which is not followed)"},
      {"a pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path elsewhere = temp.Path() / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep\n";
    c.make(temp.Path() / "level_events.jsonl", elsewhere);
    platform::log::LogCapture log;
    LevelEventRecorder recorder(temp.Path(), [] { return kMoment; });
    recorder.GameStarted(1);
    recorder.GameStarted(2);
    EXPECT_EQ(recorder.Lines().size(), 2u) << "kept in memory";
    // A write through the first link would have added lines to this file.
    EXPECT_EQ(ReadLines(elsewhere), std::vector<std::string>{"keep"});
    EXPECT_EQ(log.CountContaining("Cannot write the level events file '" +
                                  (temp.Path() / "level_events.jsonl").string() + "' " + c.reason),
              1)
        << testing::PrintToString(log.Texts());
    // Opening the dangling link for writing could have created its target, so the target must
    // still not exist.
    EXPECT_FALSE(fs::exists(temp.Path() / "elsewhere.txt.none"));
  }
}

// Registers two plain scenes without loading either, so a test decides when the first one starts.
class Facade : public testing_support::RuntimeTest {
 protected:
  Facade() {
    runtime_.Catalog().Set("First", [](platform::Scene& s) { s.CreateObject("Stage"); });
    runtime_.Catalog().Set("Second", [](platform::Scene& s) { s.CreateObject("Stage"); });
  }
};

TEST_F(Facade, AbsentUntilMadeThenKeptAcrossSceneLoads) {
  runtime_.LoadSceneNow("First");
  EXPECT_EQ(PublisherServices::Instance(), nullptr);
  PublisherServices& facade = PublisherServices::Create(runtime_);
  EXPECT_EQ(PublisherServices::Instance(), &facade);
  // A second Create returns the facade that already exists instead of making another.
  EXPECT_EQ(&PublisherServices::Create(runtime_), &facade) << "one facade";
  facade.GameStarted(3);
  runtime_.LoadScene("Second");
  Frame();
  ASSERT_EQ(PublisherServices::Instance(), &facade);
  ASSERT_NE(facade.Recorder(), nullptr);
  // The line recorded before the load is still there, so the recorder was kept along with the
  // facade.
  EXPECT_EQ(facade.Recorder()->Lines().size(), 1u);
  EXPECT_TRUE(facade.Recorder()->FilePath().empty()) << "in-memory settings: in-memory recording";
}

TEST_F(Facade, PlacedInTheFirstSceneItOutlivesItAndASecondCopyRemovesItself) {
  runtime_.Catalog().Set("Preloader", [](platform::Scene& s) {
    s.CreateObject("Publisher SDK").AddComponent<PublisherServices>();
  });
  runtime_.LoadSceneNow("Preloader");
  Frame();  // kept from its first frame on
  PublisherServices* first = PublisherServices::Instance();
  ASSERT_NE(first, nullptr);
  // Loading the same scene again builds a second facade while the first is still alive, which is
  // the case under test. Both objects come from the same builder, so the expected message shows
  // one name twice.
  runtime_.LoadScene("Preloader");
  Frame();
  Frame();
  EXPECT_EQ(PublisherServices::Instance(), first);
  EXPECT_EQ(log_.Count("The publisher services facade already runs on 'Publisher SDK'; the one on 'Publisher SDK' "
                       "removes itself"),
            1);
  int facades = 0;
  // Searches every loaded scene, because the kept facade need not be in the scene that was loaded
  // last.
  for (platform::Scene* s : runtime_.LoadedScenes())
    s->ForEachObject([&](platform::SceneObject& o) { facades += o.GetComponent<PublisherServices>() ? 1 : 0; });
  EXPECT_EQ(facades, 1);
}

// Same component, but under a parent. It works while its scene lasts and warns once; after the
// next load Instance() must be null again, not a pointer to the destroyed facade.
TEST_F(Facade, OnANonRootObjectItLivesOnlyWithItsScene) {
  runtime_.Catalog().Set("Level", [](platform::Scene& s) {
    platform::SceneObject& parent = s.CreateObject("Systems");
    s.CreateObject("Publisher SDK", &parent.GetTransform()).AddComponent<PublisherServices>();
  });
  runtime_.LoadSceneNow("Level");
  Frame();
  EXPECT_NE(PublisherServices::Instance(), nullptr);
  EXPECT_EQ(log_.CountContaining("is not on a root object, so it cannot outlive its scene"), 1);
  runtime_.LoadScene("First");
  Frame();
  EXPECT_EQ(PublisherServices::Instance(), nullptr);
}

// Builds its own runtime, because the fixture's settings are in memory and give the recorder no
// file.
TEST(FacadeFolder, RecordsIntoTheRuntimesDataFolder) {
  TempFolder temp;
  platform::RuntimeOptions options;
  options.dataFolder = temp.Path() / "data";
  platform::Runtime runtime(options);
  runtime.CreateScene("Level");
  PublisherServices& facade = PublisherServices::Create(runtime);
  facade.GameStarted(4);
  facade.GameFinished(false, 0);
  const auto lines = ReadLines(temp.Path() / "data" / "level_events.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  // The facade runs on the real clock here, so the time is matched by its shape and the rest of
  // the line exactly.
  const std::regex started(R"(\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","event":"game_started","levelNumber":4\})");
  EXPECT_TRUE(std::regex_match(lines[0], started)) << lines[0];
  EXPECT_THAT(lines[1], testing::EndsWith(R"("event":"game_finished","levelCompleted":false,"score":0})"));
}

}  // namespace
}  // namespace Services
