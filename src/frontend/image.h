#pragma once
/// RGBA8 pictures read back from the screen, and saving them as PNG files.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace frontend {

/// Rows top to bottom (as image files store them), four bytes per pixel: r, g, b, a.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  /// The pixel at column `x`, row `y` counted from the top; four bytes.
  const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

/// Writes `image` as a PNG. Throws std::runtime_error naming the file when the image is
/// empty or the file cannot be written (the folder must exist).
void WritePng(const Image& image, const std::filesystem::path& path);

}  // namespace frontend
