#pragma once
// The offscreen window the GL tests share (SDL and GL set-up is the slow part), and
// pixel helpers for pictures read back from it.

#include "frontend/image.h"
#include "frontend/window.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace frontend::test {

inline constexpr int kWidth = 270, kHeight = 480;

struct Gl {
  std::unique_ptr<Window> window;
  std::string error;
};

/// Opened on first use, kept for the whole test program.
inline Gl& SharedGl() {
  static Gl gl = [] {
    Gl g;
    WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.hidden = true;
    o.vsync = false;
    o.msaaSamples = 0;  // exact pixel colours for the checks
    g.window = Window::Open(o, g.error);
    return g;
  }();
  return gl;
}

using Predicate = std::function<bool(const uint8_t*)>;
inline bool Warm(const uint8_t* p) { return p[0] > p[2] + 20; }
inline bool Magenta(const uint8_t* p) { return p[0] > 200 && p[2] > 200 && p[1] < 60; }
inline bool Greenish(const uint8_t* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; }
inline bool Reddish(const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; }
inline bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

/// Pixels of `image` (rows counted from the top) for which `is` holds.
inline int CountPixels(const Image& image, const Predicate& is, int rowFrom = 0, int rowTo = -1) {
  int n = 0;
  for (int y = rowFrom; y < (rowTo < 0 ? image.height : rowTo); ++y)
    for (int x = 0; x < image.width; ++x) n += is(image.At(x, y)) ? 1 : 0;
  return n;
}

/// Bounds of the pixels for which `is` holds, in screen pixels from the bottom-left
/// (like the UI model): min inclusive, max exclusive; all zero when there are none.
struct PixelBox {
  int minX = 0, minY = 0, maxX = 0, maxY = 0, count = 0;
};
inline PixelBox FindPixels(const Image& image, const Predicate& is) {
  PixelBox b{image.width, image.height, 0, 0, 0};
  for (int row = 0; row < image.height; ++row)
    for (int x = 0; x < image.width; ++x) {
      if (!is(image.At(x, row))) continue;
      const int y = image.height - 1 - row;
      b.minX = std::min(b.minX, x);
      b.minY = std::min(b.minY, y);
      b.maxX = std::max(b.maxX, x + 1);
      b.maxY = std::max(b.maxY, y + 1);
      ++b.count;
    }
  return b.count ? b : PixelBox{};
}

}  // namespace frontend::test
