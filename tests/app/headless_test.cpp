// The headless game as a user runs it: what it prints, and how it treats bad content.

#include "app/headless.h"
#include "platform/log/log.h"

#include <gmock/gmock.h>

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

shearball::Options Headless(const fs::path& content) {
  shearball::Options o;
  o.headless = true;
  o.seed = 5;
  o.content = content;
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
