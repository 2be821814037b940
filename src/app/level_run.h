#pragma once
// Headless play through the real level flow: the preloader resumes the stored level; on
// each level the player waits for the prompt, taps, plays (the autopilot steers) and then
// answers the screens a player meets, by tapping their buttons: after a win the reward
// multiplier (watch the video or take the plain reward) and the gift screen (its boost
// and unlock offers), after a loss the finish screen's button.

#include "app/game_setup.h"
#include "app/options.h"

#include <cstdint>
#include <iosfwd>
#include <optional>

namespace shearball {

struct LevelRunOptions {
  int levels = 1;
  /// Press restart instead of next after a lost level.
  bool restartOnLoss = false;
  /// Replaces every match clock's length.
  std::optional<float> matchLength;
  ScreenChoice onMultiplier = ScreenChoice::Random;
  ScreenChoice onGift = ScreenChoice::Random;
  /// Seed of the player's choices (the random answers and how long it reads a screen).
  uint64_t choiceSeed = 1;
  /// After each level, print the stored settings that changed during it.
  bool printChanges = false;

  static LevelRunOptions From(const Options& options);
};

/// Plays `options.levels` levels and prints one line per finished level, with what the
/// player saw on the screens after it. Returns the exit code.
int PlayLevels(GameSetup& setup, const LevelRunOptions& options, std::ostream& out);

/// Plays `levels` levels as independent seeded runs on `jobs` threads: level k (from 0) is
/// the level the linear order reaches as its (k + 1)-th, played from the preloader in a
/// runtime of its own (one per thread at a time) with in-memory settings and the seed
/// `seed + k` (a seed is drawn and printed when none is given). The lines printed are the
/// same, in the same order, whatever `jobs` is; the throughput follows. Returns the exit code.
int PlayIndependentLevels(const Options& options, int levels, int jobs, std::ostream& out);

/// Prints every stored setting, one per line, sorted by key: key, type, value.
void PrintSettings(platform::Runtime& runtime, std::ostream& out);

/// Readies a level scene just loaded for a player who is not there: with `steer` the
/// autopilot steers the human, and every match clock runs `matchLength` seconds when given.
/// True when the scene holds a match and (with `steer`) the autopilot took the human.
/// The window's `--autopilot` and `--match-length` use it too.
bool PrepareUnattendedLevel(platform::Runtime& runtime, std::optional<float> matchLength, bool steer = true);

}  // namespace shearball
