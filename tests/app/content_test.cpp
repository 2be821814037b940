// The game's content: every scene of the build list loads and plays; files saved after
// loading are byte-identical to what is on disk.

#include "core/observer.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/match/timer_panel.h"
#include "level_flow/levels_queue.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/canonical.h"
#include "platform/serialization/data_asset.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <filesystem>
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

// A file that is not what the saver writes (a hand edit) is named with its first differing
// line and the command that fixes it, instead of a diff of megabytes.
TEST_F(GameContentAuthoring, SavingAfterLoadingGivesTheSameBytes) {
  auto& library = platform::ContentLibrary::Of(runtime_);
  std::vector<std::string> files;
  for (const auto& entry : platform::ReadBuildList(library)) files.push_back(entry.file);
  // Every template: the coats, the score row, the examples' and the pools'.
  size_t templates = 0;
  const std::filesystem::path root = std::filesystem::path(SHEARBALL_CONTENT_DIR);
  for (const auto& file : std::filesystem::recursive_directory_iterator(root / "templates")) {
    if (!file.is_regular_file() || file.path().extension() != ".json") continue;
    files.push_back(std::filesystem::relative(file.path(), root).generic_string());
    ++templates;
  }
  for (const std::string& file : files) {
    const std::string canonical = platform::CanonicalText(SHEARBALL_CONTENT_DIR, file);
    const platform::FirstDifference d = platform::FindFirstDifference(ReadFile(library.Resolve(file)), canonical);
    if (d.line == 0) continue;
    ADD_FAILURE() << file << " is not what the saver writes (edited by hand?); first difference at line " << d.line
                  << ":\n  file:  " << d.was.substr(0, 160) << "\n  saver: " << d.becomes.substr(0, 160)
                  << "\nFix it with: " << SHEARBALL_AUTHOR << " format " << file
                  << "\n(or `format` alone for every content file; docs/content-format.md, \"Editing by hand\")";
  }
  EXPECT_GE(templates, 2u) << "at least the hair units and the score row";
}

// Reads every number with a declared range and notes the ones outside it.
class RangeAudit final : public platform::FieldVisitor {
 public:
  std::vector<std::string> outside;
  std::string owner;

  void Field(std::string_view, bool&) override {}
  void Field(std::string_view, int32_t&) override {}
  void Field(std::string_view, float&) override {}
  void Field(std::string_view, std::string&) override {}
  void Field(std::string_view, platform::Vector2&) override {}
  void Field(std::string_view, platform::Vector3&) override {}
  void Field(std::string_view, platform::Quaternion&) override {}
  void Field(std::string_view, platform::Color&) override {}
  void Field(std::string_view, platform::RefField) override {}
  void Field(std::string_view, platform::AssetPath&) override {}
  void Field(std::string_view, platform::AssetField) override {}
  void Field(std::string_view name, int32_t& value, platform::Range<int32_t> range) override {
    if (range.min > range.max || !range.Contains(value)) Note(name, std::to_string(value));
  }
  void Field(std::string_view name, float& value, platform::Range<float> range) override {
    if (!(range.min <= range.max) || !range.Contains(value)) Note(name, std::to_string(value));
  }
  void Field(std::string_view name, platform::Vector2& value, platform::Range<float> range) override {
    for (int i = 0; i < 2; ++i) Field(name, value[i], range);
  }
  void Field(std::string_view name, platform::Vector3& value, platform::Range<float> range) override {
    for (int i = 0; i < 3; ++i) Field(name, value[i], range);
  }
  bool BeginList(std::string_view, size_t&) override { return true; }
  void EndList() override {}
  bool BeginRecord(std::string_view) override { return true; }
  void EndRecord() override {}
  using platform::FieldVisitor::Field;

 private:
  void Note(std::string_view name, const std::string& value) {
    outside.push_back(owner + "." + std::string(name) + " = " + value);
  }
};

// A field missing from a file keeps its constructor's value, which loading does not check:
// every registered type must start inside its own ranges.
TEST(ContentRangesOfTheGame, EveryRegisteredTypeStartsInsideItsRanges) {
  RangeAudit audit;
  int types = 0;
  for (const platform::ComponentType* type : platform::RegisteredComponentTypes()) {
    if (!type->create) continue;
    std::unique_ptr<platform::Component> c(type->create());
    audit.owner = type->name;
    c->VisitFields(audit);
    ++types;
  }
  for (const platform::DataAssetType* type : platform::RegisteredDataAssetTypes()) {
    if (!type->create) continue;
    std::unique_ptr<platform::DataAsset> a(type->create());
    audit.owner = type->name;
    a->VisitFields(audit);
    ++types;
  }
  EXPECT_GT(types, 40);
  EXPECT_THAT(audit.outside, testing::IsEmpty());
}

}  // namespace
