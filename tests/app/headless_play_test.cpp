// The game played headless by its own executable, as a user runs it, over the simulated
// ads network: after each win the player answers the reward multiplier and the gift
// screen through their buttons. The coins stored add up to the rewards the game logged,
// each reward is paid once, and a second run (another process) goes on with the coins
// and items of the first.

#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

struct GameRun {
  std::string out;
  int code = -1;
};

GameRun Play(const std::string& arguments) {
  GameRun run;
  std::array<char, 4096> buffer{};
  FILE* pipe = popen((std::string(SHEARBALL_GAME) + " --headless --quiet " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) run.out += buffer.data();
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A data folder of the test's own, removed afterwards.
class Folder {
 public:
  Folder() {
    std::string name = (fs::temp_directory_path() / "shearball-play-XXXXXX").string();
    if (::mkdtemp(name.data())) path_ = name;
  }
  ~Folder() {
    if (!path_.empty()) fs::remove_all(path_);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<std::smatch> All(const std::string& text, const std::regex& pattern) {
  std::vector<std::smatch> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    found.push_back(*it);
  return found;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The final `--print-settings` listing: key -> value.
std::map<std::string, std::string> Settings(const std::string& out) {
  std::map<std::string, std::string> settings;
  for (const auto& m : All(out, std::regex(R"(\n([A-Za-z]+) (?:int|float|string) ([^\n]*))"))) settings[m[1]] = m[2];
  return settings;
}

// Quick levels and a quick network: the flow is the same, the waits are shorter.
const std::string kQuick = " --seed 7 --match-length 2 --ads simulated --ads-video 0.5 --ads-latency 0.1,0.3 ";

TEST(HeadlessPlay, TwentyLevelsEndWithTheCoinsOfTheRewardsLoggedEachPaidOnce) {
  Folder data;
  ASSERT_FALSE(data.Path().empty());
  const fs::path log = data.Path() / "run.log";
  const GameRun run = Play("--levels 20 --print-settings" + kQuick + "--data-dir " + data.Path().string() + " --log " +
                       log.string());
  ASSERT_EQ(run.code, 0) << run.out;
  SCOPED_TRACE(run.out);
  const std::string text = ReadFile(log);
  const std::string lines = "\n" + run.out;
  const auto won = All(lines, std::regex(R"(\nLevel \d+ +\S+ +won )"));
  const auto answered = All(run.out, std::regex(R"(\n  Reward: [^\n]*: ([+-]\d+) coins \((\d+) -> (\d+)\))"));
  const auto paid = All(text, std::regex(R"(Reward paid: (\d+) coins)"));
  ASSERT_GE(won.size(), 3u) << "the autopilot wins some levels";
  EXPECT_EQ(answered.size(), won.size()) << "one reward screen per won level";
  ASSERT_EQ(paid.size(), won.size()) << "one payout per won level, never two";
  int64_t sum = 0;
  for (size_t i = 0; i < paid.size(); ++i) {
    const int64_t coins = std::stoll(paid[i][1]);
    EXPECT_TRUE(coins == 125 || coins == 250 || coins == 375 || coins == 500 || coins == 625) << coins;
    EXPECT_EQ(std::stoll(answered[i][1]), coins) << "the counter shows what was paid";
    sum += coins;
  }
  const auto settings = Settings(run.out);
  ASSERT_TRUE(settings.count("CoinAmount"));
  EXPECT_EQ(std::stoll(settings.at("CoinAmount")), 100 + sum) << "the coins of a new player and every reward";
  EXPECT_EQ(std::stoll(answered.back()[3]), 100 + sum);
  // Some of each answer over twenty levels, and the gifts moved on.
  EXPECT_THAT(run.out, HasSubstr("Reward: watched the video for "));
  EXPECT_THAT(run.out, HasSubstr("Reward: no, thanks: +125 coins"));
  EXPECT_THAT(run.out, HasSubstr("  Gift BladeFrost: 0% -> "));
  EXPECT_EQ(settings.count("BladeFrostIsReceived") ? settings.at("BladeFrostIsReceived") : "", "1");
  EXPECT_EQ(settings.count("BladeFrostIsUnlockedToUse") ? settings.at("BladeFrostIsUnlockedToUse") : "", "1");
  EXPECT_THAT(run.out, testing::ContainsRegex("stored: [^\n]*CoinAmount \\(none\\) -> "));

  // A second process goes on from there: the same coins, the same items, the next level.
  const GameRun next = Play("--levels 2 --print-settings" + kQuick + "--data-dir " + data.Path().string());
  ASSERT_EQ(next.code, 0) << next.out;
  const auto again = Settings(next.out);
  EXPECT_GE(std::stoll(again.at("CoinAmount")), 100 + sum) << next.out;
  EXPECT_EQ(again.at("BladeFrostIsUnlockedToUse"), "1");
  EXPECT_EQ(again.at("CurrentDisplayLevelNumber"), std::to_string(std::stoi(settings.at("CurrentDisplayLevelNumber")) + 2))
      << next.out;
  const auto firstAnswer = All(next.out, std::regex(R"(\n  Reward: [^\n]*\((\d+) -> )"));
  if (!firstAnswer.empty()) {
    EXPECT_EQ(std::stoll(firstAnswer.front()[1]), 100 + sum) << "the counter starts there";
  }
}

struct AnswerCase {
  const char* name;
  const char* options;
  const char* everyReward;  // what every reward line says
  bool videosForGifts;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class HeadlessAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(HeadlessAnswers, ThePlayerAnswersTheScreensAsAsked) {
  const AnswerCase& c = GetParam();
  Folder data;
  const fs::path log = data.Path() / "run.log";
  const GameRun run = Play(std::string("--levels 3 ") + c.options + kQuick + "--data-dir " + data.Path().string() +
                       " --log " + log.string());
  ASSERT_EQ(run.code, 0) << run.out;
  const auto rewards = All(run.out, std::regex(R"(\n  Reward: ([^\n]*))"));
  ASSERT_FALSE(rewards.empty()) << run.out;
  for (const auto& r : rewards) EXPECT_THAT(r[1].str(), HasSubstr(c.everyReward)) << run.out;
  const std::string text = ReadFile(log);
  EXPECT_EQ(text.find("Gift Progress) for") != std::string::npos, c.videosForGifts) << "boost videos";
}

INSTANTIATE_TEST_SUITE_P(
    HeadlessPlay, HeadlessAnswers,
    testing::Values(AnswerCase{"DeclineBoth", "--on-multiplier decline --on-gift decline", "no, thanks: +125 coins", false},
                    AnswerCase{"WatchBoth", "--on-multiplier watch --on-gift watch", "watched the video for ", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessPlay, AnAnswerThatIsNoneOfTheChoicesIsRefusedNamingTheOption) {
  const GameRun run = Play("--levels 1 --on-gift maybe");
  EXPECT_NE(run.code, 0);
  EXPECT_THAT(run.out, HasSubstr("--on-gift"));
  EXPECT_THAT(run.out, HasSubstr("maybe"));
}

}  // namespace
