/*
 * Saves a picture as a PNG file after checking that its buffer matches its size.
 */
#include "frontend/image.h"

#include <stb_image_write.h>

#include <stdexcept>

namespace frontend {

void WritePng(const Image& image, const std::filesystem::path& path) {
  // The PNG writer gets no buffer length and would read past the end of a short one. A 2 by 2
  // image needs exactly 16 bytes.
  if (image.Empty() || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
    throw std::runtime_error("cannot write '" + path.string() + "': the image is empty or its pixel buffer has the wrong size");
  if (!stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4))
    throw std::runtime_error("cannot write '" + path.string() + "': the file could not be created (does the folder exist?)");
}

}  // namespace frontend
