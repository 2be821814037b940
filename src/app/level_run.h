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

/// Prints every stored setting, one per line, sorted by key: key, type, value.
void PrintSettings(platform::Runtime& runtime, std::ostream& out);

}  // namespace shearball
