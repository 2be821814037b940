// The game in a window as a player meets it: the flight, a tap, steering with the
// joystick; the screenshots show a picture that moves, and the human's score rises. After
// a win: the reward multiplier, the simulated video that pays the multiplied coins, the
// gift screen, the next level; and what was earned and equipped after a restart.

#include "platform/settings/settings.h"

#include <gmock/gmock.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  static Picture Load(const fs::path& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
  }
  // Distinct colours, quantised to 4 bits a channel.
  size_t Colours() const {
    std::set<int> seen;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) seen.insert((rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4));
    return seen.size();
  }
  // Fraction of pixels of a purple hue, however lit: blue and red well above green,
  // blue above red (the game's sky, blues, reds and golds are none of these).
  double PurpleShare() const {
    size_t purple = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
      purple += r > g + 30 && b > g + 50 && b > r;
    }
    return rgb.empty() ? 0.0 : static_cast<double>(purple) / (rgb.size() / 3);
  }
  // Fraction of pixels that differ noticeably from `other`.
  double Changed(const Picture& other) const {
    if (other.rgb.size() != rgb.size() || rgb.empty()) return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int d = std::abs(rgb[i] - other.rgb[i]) + std::abs(rgb[i + 1] - other.rgb[i + 1]) +
                    std::abs(rgb[i + 2] - other.rgb[i + 2]);
      changed += d > 30;
    }
    return static_cast<double>(changed) / (rgb.size() / 3);
  }
};

std::string RunCommand(const std::string& command) {
  std::array<char, 4096> buffer{};
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) out += buffer.data();
  return out;
}

TEST(WindowGame, TapSteerCutAndTheScreenChanges) {
  const fs::path dir = fs::temp_directory_path() / ("shearball-window-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The flight lands at 2.6 s; the prompt shows; a touch on the joystick's region starts the
  // match and goes on steering for five seconds.
  std::ofstream(dir / "play.txt") << "3.2 down 0.5 0.25\n"
                                     "3.3 drag 0.5 0.25 0.62 0.33 5\n"
                                     "4.5 screenshot " << (dir / "early.png").string() << "\n"
                                  << "8.0 screenshot " << (dir / "late.png").string() << "\n"
                                  << "8.4 up 0.62 0.33\n"
                                     "8.6 quit\n";
  const std::string out = RunCommand(std::string(SHEARBALL_GAME) + " --data-dir " + (dir / "data").string() +
                              " --seed 4 --quiet --script " + (dir / "play.txt").string() + " 2>&1");
  SCOPED_TRACE(out);
  const Picture early = Picture::Load(dir / "early.png");
  const Picture late = Picture::Load(dir / "late.png");
  ASSERT_GT(early.width, 0) << "no screenshot was written";
  ASSERT_GT(late.width, 0);
  EXPECT_GT(early.Colours(), 40u) << "the picture is not blank";
  EXPECT_GT(late.Changed(early), 0.02) << "the picture moved between the two shots";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("You +([0-9]+) +<- you")));
  EXPECT_GT(std::stoi(m[1].str()), 0) << "the human cut hair";
  fs::remove_all(dir);
}

// The stored value of `key` in a `--print-settings` listing; empty when absent.
std::string Stored(const std::string& out, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\n" + key + " int (-?[0-9]+)"))) return "";
  return m[1].str();
}

// Whether the human tops the final score board: its first score line is theirs.
bool HumanWon(const std::string& out) {
  std::istringstream lines(out);
  const std::regex score("^  .+ +-?[0-9]+( +<- you)?$");
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, score)) return line.find("<- you") != std::string::npos;
  return false;
}

TEST(WindowGame, AWonLevelPaysTheWatchedVideoFillsTheGiftBarAndTheNextRunKeepsItAll) {
  const fs::path dir = fs::temp_directory_path() / ("shearball-window-chain-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string game = std::string(SHEARBALL_GAME) + " --data-dir " + (dir / "data").string() +
                           " --seed 4 --quiet --print-settings --autopilot --match-length 3 --ads simulated"
                           " --ads-video 2 --ads-auto-close 0.5 --ads-latency 0.1 --ads-show-fail 0 --ads-fill 1";
  // The prompt shows at 1.6 s; the match ends at about 6.2 s and the result comes a second
  // later with the multiplier screen. "Watch video" at 8.5 s; the video ends at 10.5 s and
  // closes itself half a second later, paying the coins, which fly to the counter; the gift
  // screen opens 2 s after; "No, thanks" of its boost offer at 15.2 s; level 2 loads.
  std::ofstream(dir / "chain.txt") << "3.2 tap 0.5 0.25\n"
                                   << "8.0 screenshot " << (dir / "multiplier.png").string() << "\n"
                                   << "8.5 tap 0.5 0.35\n"
                                   << "9.6 screenshot " << (dir / "video.png").string() << "\n"
                                   << "14.0 screenshot " << (dir / "gift.png").string() << "\n"
                                   << "15.2 tap 0.5 0.219\n"
                                   << "19.0 screenshot " << (dir / "level2.png").string() << "\n"
                                   << "19.5 quit\n";
  // The window plays in real time: on a machine busy with other tests the autopilot can
  // lose the three-second match, and a lost level opens no chain. A lost level is played
  // again from a fresh store, three times at most.
  std::string out;
  for (int attempt = 0; attempt < 3; ++attempt) {
    fs::remove_all(dir / "data");
    out = RunCommand(game + " --script " + (dir / "chain.txt").string() + " 2>&1");
    if (HumanWon(out)) break;
  }
  SCOPED_TRACE(out);
  const int coins = std::atoi(Stored(out, "CoinAmount").c_str());
  EXPECT_TRUE(coins == 350 || coins == 475 || coins == 600 || coins == 725) << "100 and the reward times 2..5";
  EXPECT_EQ(Stored(out, "BladeFrostReceiveProgress"), "35") << "the gift bar grew by the level's step";
  EXPECT_EQ(Stored(out, "CurrentLevelIndex"), "1") << "level 2 came next";
  const Picture multiplier = Picture::Load(dir / "multiplier.png");
  const Picture video = Picture::Load(dir / "video.png");
  const Picture gift = Picture::Load(dir / "gift.png");
  const Picture level2 = Picture::Load(dir / "level2.png");
  ASSERT_GT(multiplier.width, 0);
  EXPECT_GT(video.Changed(multiplier), 0.2) << "the video covers the screen";
  EXPECT_GT(gift.Changed(multiplier), 0.05) << "another screen";
  EXPECT_GT(level2.Changed(gift), 0.2) << "the next level";

  // The player equips a colour (as the shop does) and starts the game again: the coins and
  // the gift's progress are still there, and the human wears the colour in the match.
  {
    platform::Settings settings(dir / "data");
    settings.SetInt("ColorGrapeIsEquipped", 1);
  }
  std::ofstream(dir / "again.txt") << "3.2 tap 0.5 0.25\n"
                                   << "5.0 screenshot " << (dir / "again.png").string() << "\n"
                                   << "5.2 quit\n";
  const std::string again = RunCommand(game + " --script " + (dir / "again.txt").string() + " 2>&1");
  EXPECT_EQ(std::atoi(Stored(again, "CoinAmount").c_str()), coins) << again;
  EXPECT_EQ(Stored(again, "BladeFrostReceiveProgress"), "35") << again;
  const Picture equipped = Picture::Load(dir / "again.png");
  ASSERT_GT(equipped.width, 0) << again;
  // The grape colour (154, 88, 232), lit and shaded, on the human's body.
  EXPECT_GT(equipped.PurpleShare(), 0.001) << "the human is purple";
  EXPECT_LT(level2.PurpleShare(), 0.0001) << "and was not before";
  fs::remove_all(dir);
}

// A DISPLAY that names no X server made SDL fall back to its offscreen driver: an invisible
// window that played for ever. The game says so and plays headless instead.
TEST(WindowGame, ADisplayWithNoServerIsSaidAndTheGamePlaysHeadless) {
  const fs::path dir = fs::temp_directory_path() / ("shearball-nodisplay-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string out = RunCommand("env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:7345 " +
                                     std::string(SHEARBALL_GAME) + " --data-dir " + (dir / "data").string() +
                                     " --hair 200 --frames 40 --seed 2 2>&1");
  EXPECT_THAT(out, testing::HasSubstr("No window can be shown: DISPLAY ':7345' names no display that can be opened "
                                      "(SDL fell back to its 'offscreen' driver, which shows nothing): playing "
                                      "headless instead."));
  EXPECT_THAT(out, testing::HasSubstr("Stopped after 40 frames")) << "the headless game played";
  fs::remove_all(dir);
}

}  // namespace
