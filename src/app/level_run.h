#pragma once
// Headless play through the real level flow: the preloader resumes the stored level; on
// each level the player waits for the prompt, taps, plays (the autopilot steers) and, on
// the finish screen, presses the button a player would.

#include "app/game_setup.h"

#include <iosfwd>
#include <optional>

namespace shearball {

/// Plays `levels` levels and prints one line per finished level. Returns the exit code.
/// `matchLength`, when given, replaces every match clock's length.
int PlayLevels(GameSetup& setup, int levels, bool restartOnLoss, std::optional<float> matchLength, std::ostream& out);

/// Plays `levels` levels as independent seeded runs on `jobs` threads: level k (from 0) is
/// the level the linear order reaches as its (k + 1)-th, played from the preloader in a
/// runtime of its own (one per thread at a time) with in-memory settings and the seed
/// `seed + k` (a seed is drawn and printed when none is given). The lines printed are the
/// same, in the same order, whatever `jobs` is; the throughput follows. Returns the exit code.
int PlayIndependentLevels(const Options& options, int levels, int jobs, std::ostream& out);

/// Prints every stored setting, one per line, sorted by key: key, type, value.
void PrintSettings(platform::Runtime& runtime, std::ostream& out);

}  // namespace shearball
