#pragma once
// Command-line options of the game.

#include "app/ads_options.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace shearball {

/// How the headless player answers an offer of a rewarded video (the multiplier screen,
/// the gift screen's offers): it watches, declines, or tosses a seeded coin each time.
enum class ScreenChoice { Watch, Decline, Random };

struct Options {
  bool headless = false;
  std::optional<uint64_t> seed;
  /// Play a match built in code with this many hair units instead of a content scene.
  std::optional<int> hair;
  /// Play this scene of the build list.
  std::optional<std::string> scene;
  int frames = 0;  ///< 0: play until the result
  /// Headless: play this many levels through the level flow, from the preloader.
  std::optional<int> levels;
  /// Headless `--levels`: play the levels as independent seeded runs on this many threads.
  std::optional<int> jobs;
  /// Headless: press restart instead of next after a lost level.
  bool restartOnLoss = false;
  /// Headless: every match clock runs this many seconds instead of its level's length.
  std::optional<float> matchLength;
  /// Print every stored setting (key, type, value) at the end.
  bool printSettings = false;
  std::filesystem::path content;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::filesystem::path> logFile;
  bool quiet = false;
  /// Window only: save the frame after `frames` frames as PNG.
  std::optional<std::filesystem::path> screenshot;
  /// Timed pointer and key events to replay (window, and headless `--scene` runs).
  std::optional<std::filesystem::path> script;
  /// Headless: a visit to the shop to play on the first level's start screen (shop_script.h).
  std::optional<std::filesystem::path> shopScript;
  /// The ads network and its knobs.
  AdsChoice ads;
  /// Headless: the player's answer to the reward multiplier and to the gift screen's offers.
  ScreenChoice onMultiplier = ScreenChoice::Random;
  ScreenChoice onGift = ScreenChoice::Random;
  /// The human is steered by the autopilot in the window too (headless runs always are).
  bool autopilot = false;
};

}  // namespace shearball
