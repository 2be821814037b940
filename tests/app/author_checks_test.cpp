// The authoring tool and the game's command line as a user runs them: `check` reports what
// the game would refuse, the tool never writes after an error, and bad options are refused.

#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// A `code` of -1 means the command could not be started; an exit status is 0 to 255, so the two
// cannot be confused.
struct Outcome {
  int code = -1;
  std::string out;
};

// Runs `command` through the shell, with its output and errors together.
Outcome RunCommand(const std::string& command) {
  Outcome r;
  // fgets stores at most 4095 characters and a terminator, so a longer line arrives in pieces that
  // the loop joins again in `out`.
  std::array<char, 4096> buffer{};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) r.out += buffer.data();
  // pclose waits for the command to end and gives its status. It comes after the loop has read to
  // the end of the output, so the command is not cut off while still writing.
  const int status = pclose(pipe);
  // A command ended by a signal gets 128 plus the signal's number, as shells report it: signal 11
  // gives 139. A crash therefore differs from the tool's own failure code of 1.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Single quotes keep spaces and `$` in the path from being read by the shell. The path itself must
// hold no single quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Read as binary so that two readings can be compared byte for byte. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The game's first scene and first level, with a queue and a build list of just those, in a
// temporary folder that a test may damage.
class SmallContent {
 public:
  SmallContent() {
    // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
    // writable string and holds the folder's real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "shearball-author-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const fs::path from = SHEARBALL_CONTENT_DIR;
    fs::copy(from / "templates", root_ / "templates", fs::copy_options::recursive);
    fs::copy(from / "data", root_ / "data", fs::copy_options::recursive);      // the economy the levels name
    fs::copy(from / "images", root_ / "images", fs::copy_options::recursive);  // and its pictures
    fs::create_directories(root_ / "scenes");
    for (const char* scene : {"Preloader", "Level_01_Tutorial"})
      fs::copy_file(from / "scenes" / (std::string(scene) + ".json"), root_ / "scenes" / (std::string(scene) + ".json"));
    // Has to follow the copying of `data`: fs::copy without an overwrite option throws when the
    // target file already exists, while Write replaces whatever was copied.
    Write("data/levels_queue.json", Queue(R"({"sceneName": "Level_01_Tutorial", "isRepeatable": true})"));
    Write("build_list.json", BuildList(R"({"name": "Preloader", "file": "scenes/Preloader.json"},
      {"name": "Level_01_Tutorial", "file": "scenes/Level_01_Tutorial.json"})"));
  }
  ~SmallContent() {
    // The error_code overload reports a failed removal through `ec` where the plain one would
    // throw, and an exception leaving a destructor ends the program.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // `levels` is the inside of a JSON array: objects separated by commas, or an empty string for a
  // queue with no levels. Static, so the damage functions can call it without an object.
  static std::string Queue(const std::string& levels) {
    return R"({"format": "shearball-asset", "version": 1, "type": "Templates.LevelManagement.LevelsQueue",
      "fields": {"levels": [)" + levels + "]}}";
  }
  static std::string BuildList(const std::string& scenes) {
    return R"({"format": "shearball-build-list", "version": 1, "scenes": [)" + scenes + "]}";
  }
  void Write(const std::string& path, const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // tool started next reads it.
    std::ofstream(root_ / path, std::ios::binary) << text;
  }
  // Replaces the first `from` in `path` by `to`.
  void Replace(const std::string& path, const std::string& from, const std::string& to) const {
    std::string text = ReadFile(root_ / path);
    const size_t at = text.find(from);
    // Throwing when the text is absent keeps a damage case from running on undamaged content. The
    // match is exact, spaces included, so a change in how the content files are written shows up
    // here.
    if (at == std::string::npos) throw std::runtime_error("not in " + path + ": " + from);
    Write(path, text.replace(at, from.size(), to));
  }
  // The coat (hair unit template) the level's units are made from.
  std::string HairTemplateOfTheLevel() const {
    // The raw string needs the delimiter `re` because the pattern itself contains a parenthesis
    // followed by a quote, which would end a plain raw string. The group leaves out the JSON
    // quotes, so the result can be used as a path under the content root.
    static const std::regex coat(R"re("(templates/hair[A-Za-z0-9_-]*\.json)")re");
    const std::string text = ReadFile(root_ / "scenes/Level_01_Tutorial.json");
    std::smatch found;
    if (!std::regex_search(text, found, coat)) throw std::runtime_error("the level names no hair template");
    return found[1].str();
  }
  // The level's surface becomes a torus too thin for any mesh: its creation throws.
  void BreakTheSurface() const {
    // The three edits depend on the level's present values of 0, 9 and 4; if the level changes,
    // Replace throws and these must be updated. The new tube radius of 0.01 on a ring of 1000 is a
    // ratio of 1 to 100000.
    Replace("scenes/Level_01_Tutorial.json", "\"shape\": 0", "\"shape\": 5");
    Replace("scenes/Level_01_Tutorial.json", "\"majorRadius\": 9", "\"majorRadius\": 1000");
    Replace("scenes/Level_01_Tutorial.json", "\"minorRadius\": 4", "\"minorRadius\": 0.01");
  }

  // `args` reaches the shell as it stands, so callers quote what needs quoting. The content folder
  // is put before the command name.
  Outcome Author(const std::string& args) const {
    return RunCommand(std::string(SHEARBALL_AUTHOR) + " --content " + Quote(root_) + " " + args);
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

// The baseline for the damage cases below: the untouched copy passes, so a failure there comes
// from the damage.
TEST(AuthorCheck, TheGamesOwnLevelsPass) {
  SmallContent content;
  const Outcome r = content.Author("check");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Level_01_Tutorial"));
}

// Each case is content the game would refuse or could not play; check must say so and fail.
TEST(AuthorCheck, ReportsEverythingTheGameWouldRefuse) {
  // `damage` changes a fresh copy of the content, and `reported` is a part of the output that must
  // appear word for word.
  struct Case {
    const char* what;
    std::function<void(const SmallContent&)> damage;
    const char* reported;
  };
  const Case cases[] = {
      {"a roster without a human",
       [](const SmallContent& c) {
         c.Replace("scenes/Level_01_Tutorial.json", "\"_isMainPlayer\": true", "\"_isMainPlayer\": false");
       },
       "the roster marks no player as the human (_isMainPlayer); no result can be decided"},
      {"a queue entry naming a missing scene",
       [](const SmallContent& c) {
         // The missing scene is the second entry, and the message counts from zero, hence
         // levels[1]. The first entry stays valid, so the report has to pick out the right one.
         c.Write("data/levels_queue.json", SmallContent::Queue(R"({"sceneName": "Level_01_Tutorial"},
           {"sceneName": "Level_99_Missing"})"));
       },
       "levels[1] of the levels queue 'data/levels_queue.json' names the scene 'Level_99_Missing', which is not in "
       "the scene build list"},
      {"an empty levels queue",
       [](const SmallContent& c) { c.Write("data/levels_queue.json", SmallContent::Queue("")); },
       "the levels queue 'data/levels_queue.json' has no levels; the level sequence has nothing to play"},
      {"an empty build list", [](const SmallContent& c) { c.Write("build_list.json", SmallContent::BuildList("")); },
       "the build list lists no scene"},
      {"a scene without objects",
       [](const SmallContent& c) {
         c.Write("scenes/Empty.json", R"({"format": "shearball-scene", "version": 1, "objects": []})");
         c.Write("build_list.json", SmallContent::BuildList(R"({"name": "Preloader", "file": "scenes/Preloader.json"},
           {"name": "Level_01_Tutorial", "file": "scenes/Level_01_Tutorial.json"},
           {"name": "Empty", "file": "scenes/Empty.json"})"));
       },
       "the scene holds no objects"},
      {"a surface detail out of its range",
       [](const SmallContent& c) { c.Replace("scenes/Level_01_Tutorial.json", "\"detail\": 32", "\"detail\": 0"); },
       "component platform.ProceduralMesh, field 'detail': the value 0 is outside the range 2..1024"},
      {"a score per unit that would overflow",
       [](const SmallContent& c) {
         // 2147483647 is the largest 32-bit signed integer, so adding even 1 more to such a score
         // would overflow. The edit goes to the template the level itself names, so it reaches the
         // units in use.
         c.Replace(c.HairTemplateOfTheLevel(), "\"_countScore\": 1", "\"_countScore\": 2147483647");
       },
       "field '_countScore': the value 2147483647 is outside the range 0..1000"},
      {"a component that throws while it is created", [](const SmallContent& c) { c.BreakTheSurface(); },
       "Exception in platform.ProceduralMesh.OnCreated on 'Surface'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that one case's damage cannot cause the next one's report.
    SmallContent content;
    c.damage(content);
    const Outcome r = content.Author("check");
    // Exactly 1, not just non-zero: a crash gives 128 or more and a tool the shell cannot find
    // gives 127, and neither may pass as a report.
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.reported));
  }
}

TEST(AuthorWrites, NothingIsWrittenAfterAnError) {
  struct Case {
    const char* what;
    std::function<void(const SmallContent&)> damage;
    const char* args;
    const char* said;
  };
  // The errors sit in different places: in a template the new level uses, in a component that
  // throws on creation, and in the scene file itself, where `_speed` becomes a string. The first
  // case needs --force because the level's file already exists.
  const Case cases[] = {
      {"new-level --force while the hair template is broken",
       [](const SmallContent& c) { c.Replace("templates/hair_unit.json", "\"_countScore\": 1", "\"_countScore\": -3"); },
       "new-level Level_01_Tutorial --force", "field '_countScore': the value -3 is outside the range 0..1000"},
      {"bake over a surface whose mesh fails", [](const SmallContent& c) { c.BreakTheSurface(); },
       "bake --scene scenes/Level_01_Tutorial.json",
       "errors came first; the first: Exception in platform.ProceduralMesh.OnCreated on 'Surface'"},
      {"clear over a scene that does not load",
       [](const SmallContent& c) { c.Replace("scenes/Level_01_Tutorial.json", "\"_speed\": 4", "\"_speed\": \"x\""); },
       "clear --scene scenes/Level_01_Tutorial.json", "Cannot load scene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallContent content;
    c.damage(content);
    // Read after the damage, because two of the cases change this very file and the tool must
    // leave it as the damage left it.
    const std::string before = ReadFile(content.Root() / "scenes/Level_01_Tutorial.json");
    const Outcome r = content.Author(c.args);
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.said));
    EXPECT_EQ(ReadFile(content.Root() / "scenes/Level_01_Tutorial.json"), before) << "the level was replaced";
    // A write that goes through a temporary file could leave it behind after an error, so the
    // folder may hold nothing but .json files.
    for (const auto& e : fs::directory_iterator(content.Root() / "scenes"))
      EXPECT_EQ(e.path().extension(), ".json") << "a temporary file was left: " << e.path();
  }
}

TEST(AuthorOptions, OutOfRangeOptionsAreRefusedAndNothingIsWritten) {
  SmallContent content;
  // The nan entries matter because nan compares false with every number, so a test for "too small
  // or too large" alone lets it through. 1e40 is beyond the largest float, about 3.4e38.
  const char* bad[] = {"--detail 100000", "--detail 0", "--size -1", "--size nan",  "--size inf",
                       "--hair -5",       "--rivals 9", "--minor 1e40", "--match-length nan", "--rival-speed -2"};
  for (const char* option : bad) {
    SCOPED_TRACE(option);
    const Outcome r = content.Author(std::string("new-level Level_New ") + option);
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_FALSE(fs::exists(content.Root() / "scenes/Level_New.json"));
  }
  // The names would lead out of the scenes folder, into a subfolder, or hold a character special
  // to the shell. The quotes below deliver `x;y` to the tool whole; unquoted, the shell would
  // start a second command at the semicolon.
  for (const char* name : {"../Outside", "a/b", "x;y"}) {
    SCOPED_TRACE(name);
    const Outcome r = content.Author(std::string("new-level '") + name + "'");
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("a scene name is 1 to 100 letters, digits, '_' or '-'"));
  }
  // The seed has 23 digits, while the largest 64-bit unsigned number has 20, so it must be refused
  // and not wrapped or cut to fit.
  const Outcome seed = content.Author("bake --scene scenes/Level_01_Tutorial.json --seed 99999999999999999999999");
  EXPECT_NE(seed.code, 0) << seed.out;
  EXPECT_THAT(seed.out, HasSubstr("is not a whole number from 0 to 18446744073709551615"));
}

TEST(GameOptions, OutOfRangeOptionsAreRefused) {
  struct Case {
    const char* args;
    const char* said;
  };
  // The seeds lie just outside both ends of the range: -1, which C's strtoull would accept and
  // wrap to the largest value, and 18446744073709551616, one more than that value. The 0.5 is a
  // proper number, below the lower limit of 1.
  const Case cases[] = {
      {"--match-length nan", "'nan' is not a number from 1 to 600"},
      {"--match-length 0.5", "'0.5' is not a number from 1 to 600"},
      {"--seed -1", "'-1' is not a whole number from 0 to 18446744073709551615"},
      {"--seed 18446744073709551616", "is not a whole number from 0 to 18446744073709551615"},
      {"--levels 0", "--levels"},
      {"--frames -1", "--frames: Value -1 not in range 0 to 100000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The game is started as a program, so its own command line is under test; --headless keeps it
    // from opening a window.
    const Outcome r = RunCommand(std::string(SHEARBALL_GAME) + " --headless " + c.args);
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.said));
  }
}

}  // namespace
