// shearball-author as a level designer runs it: a scene edited by hand is named and fixed
// by one command; new levels are listed in the build list and the levels queue without
// hand edits, and levels listed before stay; mistakes on the command line are named.

#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/serialization/canonical.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"

#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::ElementsAre;
using testing::Not;

// Here -1 stands both for a tool that did not start and for one ended by a signal, so a check for
// code 1 or 0 fails in either case.
struct ToolRun {
  int code = -1;
  std::string out;  // stdout and stderr together
};

// A copy of the game's preloader, first level and their data, in a folder of its own.
class AuthorTool : public ::testing::Test {
 protected:
  // googletest makes a new fixture object for each test, so every test starts from its own copy
  // and may edit it freely without touching the game's content.
  AuthorTool() {
    std::string pattern = (fs::temp_directory_path() / "shearball-author-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const fs::path game = SHEARBALL_CONTENT_DIR;
    fs::copy(game / "templates", root_ / "templates", fs::copy_options::recursive);
    fs::copy(game / "data", root_ / "data", fs::copy_options::recursive);
    fs::copy(game / "images", root_ / "images", fs::copy_options::recursive);  // item pictures the data names
    fs::create_directories(root_ / "scenes");
    for (const char* scene : {"Preloader", "Level_01_Tutorial"})
      fs::copy_file(game / "scenes" / (std::string(scene) + ".json"), root_ / "scenes" / (std::string(scene) + ".json"));
    Write("build_list.json", R"({
  "format": "shearball-build-list",
  "version": 1,
  "scenes": [
    {"name": "Preloader", "file": "scenes/Preloader.json"},
    {"name": "Level_01_Tutorial", "file": "scenes/Level_01_Tutorial.json"}
  ]
}
)");
    // The one level is not repeatable, which Queue() shows as "Level_01_Tutorial (first circle)".
    // The expected lists in the tests below start from this.
    Write("data/levels_queue.json", R"({"format": "shearball-asset", "version": 1,
      "type": "Templates.LevelManagement.LevelsQueue",
      "fields": {"levels": [{"sceneName": "Level_01_Tutorial", "isRepeatable": false}]}})");
  }
  ~AuthorTool() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  ToolRun Author(const std::string& arguments) {
    const std::string command = std::string(SHEARBALL_AUTHOR) + " --content '" + root_.string() + "' " + arguments + " 2>&1";
    ToolRun r;
    // The pointer closes the pipe if reading throws. On the normal way out `release` gives it up
    // first, so that pclose runs once and its status can be kept.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) r.out += buffer.data();
    const int status = pclose(pipe.release());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  void Write(const std::string& path, const std::string& text) { std::ofstream(root_ / path, std::ios::binary) << text; }
  std::string Read(const std::string& path) const {
    std::ifstream in(root_ / path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A hand edit: `from` (which must occur) becomes `to`.
  void Edit(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = Read(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    Write(path, text.replace(at, from.size(), to));
  }
  // The levels of the queue, as "name" or "name (first circle)", in order.
  std::vector<std::string> Queue() const {
    std::vector<std::string> out;
    std::istringstream lines(Read("data/levels_queue.json"));
    std::string name;
    // Reads line by line without a JSON parser. It needs `sceneName` on the same line as its
    // `isRepeatable` or on an earlier one, and no more than one level on a line; an entry without
    // `isRepeatable` is not listed.
    for (std::string line; std::getline(lines, line);) {
      // 14 is the length of the text searched for, up to and including the quote that opens the
      // value. The name runs from there to the next quote, so `"sceneName": "Level_02"` gives
      // Level_02.
      if (const size_t at = line.find("\"sceneName\": \""); at != std::string::npos)
        name = line.substr(at + 14, line.find('"', at + 14) - at - 14);
      if (line.find("\"isRepeatable\": false") != std::string::npos) out.push_back(name + " (first circle)");
      if (line.find("\"isRepeatable\": true") != std::string::npos) out.push_back(name);
    }
    return out;
  }

  fs::path root_;
};

constexpr const char* kLevel = "scenes/Level_01_Tutorial.json";

TEST_F(AuthorTool, AHandEditedSceneIsNamedByCheckAndMadeCanonicalByFormatKeepingTheEdit) {
  // A designer's edit: a rival made faster, written loosely, with a priority by name.
  Edit(kLevel, "\"_speed\": 3\n", "\"_speed\":3.5\n");
  // The priority is written as a name where the file had the number 250; after formatting, the
  // name must be gone again.
  Edit(kLevel, "\"_priority\": 250,", "\"_priority\": \"Medium\",");
  // Kept to show that a check leaves the loose spelling alone, including the missing space before
  // 3.5.
  const std::string edited = Read(kLevel);

  const ToolRun check = Author("format --check");
  EXPECT_EQ(check.code, 1) << check.out;
  EXPECT_THAT(check.out, HasSubstr("not canonical: scenes/Level_01_Tutorial.json (first difference at line "));
  EXPECT_THAT(check.out, Not(HasSubstr("Preloader.json"))) << "canonical files are not named";
  EXPECT_EQ(Read(kLevel), edited) << "--check writes nothing";

  const ToolRun format = Author("format");
  EXPECT_EQ(format.code, 0) << format.out;
  EXPECT_THAT(format.out, HasSubstr("formatted scenes/Level_01_Tutorial.json"));
  // Asked for after the tool has run, so the written file must already equal its own canonical
  // text; formatting it once more would change nothing.
  EXPECT_EQ(Read(kLevel), platform::CanonicalText(root_, kLevel));
  EXPECT_THAT(Read(kLevel), HasSubstr("\"_speed\": 3.5\n")) << "the edit is kept";
  EXPECT_THAT(Read(kLevel), Not(HasSubstr("\"Medium\"")));

  // The file is named by its full path this time, while the messages above use paths relative to
  // the content folder. With one file named, the summary counts one.
  const ToolRun again = Author("format --check " + (root_ / kLevel).string());
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_THAT(again.out, HasSubstr("1 file: 0 not canonical, 1 already canonical."));
}

// The level could be formatted and the preloader, with a misspelt field name, cannot be loaded.
// The level must still keep its loose text: formatting covers all the files or none.
TEST_F(AuthorTool, FormatWritesNothingWhenOneFileCannotBeLoaded) {
  Edit(kLevel, "\"_speed\": 3\n", "\"_speed\":3.5\n");
  const std::string edited = Read(kLevel);
  Edit("scenes/Preloader.json", "\"levelManager\"", "\"levelManagr\"");
  const ToolRun r = Author("format");
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.out, HasSubstr("scenes/Preloader.json: object 'LevelFlow', component "
                               "Templates.LevelManagement.Preloader, field 'levelManagr': unknown field"));
  EXPECT_THAT(r.out, HasSubstr("Nothing was written: 1 problem to fix first."));
  EXPECT_EQ(Read(kLevel), edited);
}

TEST_F(AuthorTool, NewLevelRegistersItselfAndLevelsListedBeforeStay) {
  // The build index counts from zero, so after Preloader (0) and Level_01_Tutorial (1) the new
  // level gets 2. The queue's "level 2 of 2" counts from one.
  const ToolRun made = Author(
      "new-level Level_02_Spiky --shape blob --hair 300 --rivals 1 --register --after Level_01_Tutorial");
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_THAT(made.out, HasSubstr("build_list.json: added 'Level_02_Spiky' (build index 2)"));
  EXPECT_THAT(made.out, HasSubstr("data/levels_queue.json: 'Level_02_Spiky' added (level 2 of 2)"));
  EXPECT_THAT(Read("build_list.json"), HasSubstr("{\"name\": \"Level_02_Spiky\", \"file\": \"scenes/Level_02_Spiky.json\"}"));
  EXPECT_THAT(Queue(), testing::ElementsAre("Level_01_Tutorial (first circle)", "Level_02_Spiky"));

  // A level added by hand before keeps its place when another is registered.
  Author("new-level Bonus_Hand --hair 300 --rivals 0");
  // Inserted straight after the tutorial, so it goes ahead of Level_02_Spiky, which was registered
  // earlier.
  ASSERT_EQ(Author("register Bonus_Hand --after Level_01_Tutorial").code, 0);
  // Registering again without --after keeps the level in its third place and at build index 2;
  // what changes is the flag, which --not-repeatable turns to "first circle".
  const ToolRun again = Author("new-level Level_02_Spiky --force --hair 300 --register --not-repeatable");
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_THAT(again.out, HasSubstr("build_list.json: 'Level_02_Spiky' already listed (build index 2)"));
  EXPECT_THAT(Queue(), testing::ElementsAre("Level_01_Tutorial (first circle)", "Bonus_Hand",
                                            "Level_02_Spiky (first circle)"));
  for (const char* file : {"build_list.json", "data/levels_queue.json"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Read(file), platform::CanonicalText(root_, file)) << "written canonically";
  }
  EXPECT_EQ(Author("check").code, 0);

  // Without a queue, registering starts one.
  fs::remove(root_ / "data/levels_queue.json");
  // The new queue holds the level just registered and nothing else, although the build list still
  // names the others.
  const ToolRun fresh = Author("register Level_02_Spiky");
  EXPECT_THAT(fresh.out, HasSubstr("data/levels_queue.json: a new levels queue"));
  EXPECT_THAT(Queue(), testing::ElementsAre("Level_02_Spiky"));
}

TEST_F(AuthorTool, ARegistrationThatCannotBeDoneLeavesEveryFileAsItWas) {
  // Taken before any command runs. The cases share one folder, so comparing once at the end covers
  // the three of them.
  const std::string list = Read("build_list.json"), queue = Read("data/levels_queue.json");
  struct Case {
    const char* arguments;
    const char* message;
  };
  // The errors are of different kinds: a place in the queue that does not exist, a scene without a
  // file, and a file that contradicts the one already listed. The first must be found before
  // new-level saves its scene, which the check on Level_03.json shows.
  const Case cases[] = {
      {"new-level Level_03 --hair 300 --register --after Level_99",
       "--after Level_99: the levels queue data/levels_queue.json has no such level (levels: Level_01_Tutorial)"},
      {"register Level_04", "scenes/Level_04.json: file not found (the scene 'Level_04' must have its file first)"},
      {"register Level_01_Tutorial --file scenes/Preloader.json",
       "build_list.json lists the scene 'Level_01_Tutorial' with the file scenes/Level_01_Tutorial.json, not "
       "scenes/Preloader.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun r = Author(c.arguments);
    EXPECT_NE(r.code, 0);
    EXPECT_THAT(r.out, HasSubstr(c.message));
  }
  EXPECT_FALSE(fs::exists(root_ / "scenes/Level_03.json")) << "new-level wrote its scene despite the error";
  EXPECT_EQ(Read("build_list.json"), list);
  EXPECT_EQ(Read("data/levels_queue.json"), queue);
}

// A level names the levels queue, so a scene built without one cannot be saved; the first
// registered level makes the queue.
TEST_F(AuthorTool, WithoutAQueueABuildFailsWritingNothingAndTheFirstRegisteredLevelMakesIt) {
  fs::remove(root_ / "data/levels_queue.json");
  const std::string list = Read("build_list.json");
  // Neither command makes a queue: new-level runs here without --register, and the preloader is
  // registered as a scene, not as a level.
  for (const char* arguments : {"new-level Level_02 --hair 300", "preloader --register"}) {
    SCOPED_TRACE(arguments);
    const ToolRun r = Author(arguments);
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.out, HasSubstr("cannot be built: data/levels_queue.json: file not found; nothing was written"));
  }
  EXPECT_FALSE(fs::exists(root_ / "scenes/Level_02.json"));
  EXPECT_EQ(Read("build_list.json"), list);

  // The same command as the one that failed, now with --register. The queue it makes has to be
  // there for the level that names it to be saved, so this also tests that order.
  const ToolRun made = Author("new-level Level_02 --hair 300 --register");
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_THAT(Queue(), ElementsAre("Level_02"));
  EXPECT_EQ(Author("check").code, 0);
}

// A coat, a level wearing it, and the bake: the units lie on the body facing out, as many
// just above the equator as just below it (fresh units used to snap along world up, which
// moved a belt above the equator to its mirror image below), packed one row each, carrying
// neither snap.
TEST_F(AuthorTool, ACoatAndABakedLevelLieOnTheBodyLikeTheirTemplate) {
  // The colour is quoted because the shell takes an unquoted # at the start of a word as a comment
  // and would drop the rest of the line. Width goes to the x and z scale and length to y, hence
  // [1.2, 1.4, 1.2] below.
  const ToolRun coat = Author("hair-template spiky --color \"#6e4128\" --width 1.2 --length 1.4 --mesh tuft");
  ASSERT_EQ(coat.code, 0) << coat.out;
  const std::string unit = Read("templates/hair_spiky.json");
  EXPECT_THAT(unit, HasSubstr("\"scale\": [1.2, 1.4, 1.2]"));
  EXPECT_THAT(unit, HasSubstr("\"mesh\": \"tuft\""));
  EXPECT_THAT(unit, HasSubstr("\"gravity\": 9"));
  EXPECT_THAT(unit, Not(HasSubstr("Positioning")));
  EXPECT_EQ(unit, platform::CanonicalText(root_, "templates/hair_spiky.json"));

  const ToolRun level = Author("new-level Level_02_Spiky --shape sphere --size 6 --hair 3000 --rivals 1 "
                               "--hair-template templates/hair_spiky.json --skin \"#f3b8a2\"");
  ASSERT_EQ(level.code, 0) << level.out;
  const ToolRun bake = Author("bake --scene scenes/Level_02_Spiky.json --seed 3");
  ASSERT_EQ(bake.code, 0) << bake.out;
  const std::string scene = Read("scenes/Level_02_Spiky.json");
  EXPECT_THAT(scene, HasSubstr("\"template\": \"templates/hair_spiky.json\""));
  EXPECT_THAT(scene, HasSubstr("\"packed\": ["));
  EXPECT_THAT(scene, Not(HasSubstr("GameCore.Hairs.HairGroupPositioning\"}")));
  // The hex colour is divided by 255 with no other conversion: f3 is 243 and gives 0.9529412, b8
  // is 184 and gives 0.72156864, a2 is 162 and gives 0.63529414. Alpha is 1.
  EXPECT_THAT(scene, HasSubstr("\"color\": [0.9529412, 0.72156864, 0.63529414, 1]")) << "the skin";

  platform::RuntimeOptions options;
  options.mode = platform::RunMode::Authoring;  // nothing moves the units while they are looked at
  platform::Runtime runtime(options);
  // Set before the scene is loaded, so that the scene and the template it names are found in the
  // test's folder.
  platform::ContentLibrary::Of(runtime).SetRoot(root_);
  runtime.Catalog().Add("Spiky", platform::SceneFileBuilder("scenes/Level_02_Spiky.json"));
  // The object belongs to the scene held by `runtime`, which therefore has to live until the loop
  // below is done.
  platform::SceneObject* hairs = runtime.LoadSceneNow("Spiky").Find("Hairs");
  ASSERT_NE(hairs, nullptr);
  // 3000 units were asked for; the limit leaves room for a somewhat smaller number while making
  // sure that the loop has plenty to check.
  ASSERT_GT(hairs->ChildCount(), 2500u);
  int above = 0, below = 0;
  for (size_t i = 0; i < hairs->ChildCount(); ++i) {
    const platform::Transform& t = hairs->ChildAt(i).GetTransform();
    const platform::Vector3 p = t.Position();
    // The body is a sphere of radius 6 around the origin, from --size 6, so a unit's distance from
    // the origin tells whether it lies on the surface.
    ASSERT_NEAR(glm::length(p), 6.0f, 0.05f) << "unit " << i << " is on the body";
    // On a sphere around the origin the outward direction is the normalized position. A dot
    // product above 0.99 allows a tilt of about 8 degrees.
    ASSERT_GT(glm::dot(t.Up(), glm::normalize(p)), 0.99f) << "unit " << i << " faces out";
    // Counts the units in a band one unit high on either side of the equator; a unit at exactly
    // zero falls in neither. Bands of equal height on a sphere have equal area, so each should
    // hold about a twelfth of an even spread, some 250 of 3000.
    above += p.y > 0.0f && p.y < 1.0f;
    below += p.y < 0.0f && p.y > -1.0f;
  }
  // The two checks together keep the counts within about a tenth of each other: with 250 below,
  // more than 225 are needed above. They also fail when both bands are empty, as 0 is not greater
  // than 0.
  EXPECT_GT(above, below * 9 / 10);
  EXPECT_GT(below, above * 9 / 10);

  const ToolRun bad = Author("hair-template x --color brown");
  EXPECT_NE(bad.code, 0);
  EXPECT_THAT(bad.out, HasSubstr("--color: expected a colour \"#rrggbb\", found \"brown\""));
}

TEST_F(AuthorTool, CommandLineMistakesAreNamed) {
  // Author puts --content and its folder in front, so the empty string is a run with options and
  // no command, and `--scene x` is an option met before any command. The last case asks just that
  // the unknown option be named.
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"frob", "shearball-author: unknown command 'frob' (commands: templates, new-level, "},
      {"--scene x", "shearball-author: unknown option '--scene'"},
      {"", "shearball-author: a command is needed (commands: "},
      {"check --bogus", "--bogus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun r = Author(c.arguments);
    EXPECT_NE(r.code, 0);
    EXPECT_THAT(r.out, HasSubstr(c.message));
  }
}

}  // namespace
