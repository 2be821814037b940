#pragma once
// Headless play: the same scenes on virtual clocks, frame by frame, with the autopilot
// steering the human player.

#include "app/options.h"

#include <iosfwd>

namespace shearball {

/// Plays what the options ask for and prints what a player would have seen. Returns the
/// process exit code.
int RunHeadless(const Options& options, std::ostream& out);

}  // namespace shearball
