#pragma once
// The game in a window: SDL2, OpenGL and the UI painter over the same frame loop.

#include "app/options.h"

#include <iosfwd>

namespace shearball {

/// Opens the window and plays until it is closed (or the script or frame count ends).
/// Returns -1, having printed why, when no window can be opened (the caller plays headless).
int RunWindow(const Options& options, std::ostream& out);

}  // namespace shearball
