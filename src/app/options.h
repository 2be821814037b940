#pragma once
// Command-line options of the game.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace shearball {

struct Options {
  bool headless = false;
  std::optional<uint64_t> seed;
  int hair = 6000;
  int frames = 0;  ///< 0: play until the result
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::filesystem::path> logFile;
  bool quiet = false;
};

}  // namespace shearball
