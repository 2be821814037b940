/*
 * Turns a sprite path into a GL texture and keeps the outcome, good or bad, in a map keyed by
 * path. Find compares the library's root with the one the cache was filled from, clears on a
 * change, and calls Load for a path it has not met. Load goes from cheap checks to costly ones
 * (path, file size, picture header, full decode) and makes the GL texture last, so a refusal
 * leaves no GL object behind. The destructor deletes textures as well, so it too needs the GL
 * context current.
 */
#include "frontend/sprite_textures.h"

#include "platform/log/log.h"
#include "platform/serialization/content_library.h"

#include <GL/glew.h>
#include <stb_image.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace frontend {

SpriteTextures::~SpriteTextures() { Clear(); }

void SpriteTextures::Clear() {
  for (auto& [path, t] : cache_)
    if (t.texture) glDeleteTextures(1, &t.texture);
  cache_.clear();
}

bool SpriteTextures::IsPictureFile(std::string_view sprite) {
  return sprite.size() > 4 && sprite.substr(sprite.size() - 4) == ".png";
}

const SpriteTexture* SpriteTextures::Find(std::string_view path, const platform::ContentLibrary* library) {
  static const std::filesystem::path kNoRoot;
  const std::filesystem::path& root = library ? library->Root() : kNoRoot;  // no copy: painted every frame
  if (root != root_) {
    Clear();
    root_ = root;
  }
  auto it = cache_.find(path);
  // A refused file is stored too, with texture 0, so the next call returns null without reading or
  // logging again. Map nodes do not move: the returned pointer survives later inserts, but not a
  // Clear.
  if (it == cache_.end()) it = cache_.emplace(std::string(path), Load(path, library)).first;
  return it->second.texture ? &it->second : nullptr;
}

SpriteTexture SpriteTextures::Load(std::string_view path, const platform::ContentLibrary* library) {
  std::string file(path);
  // Captures file by reference: the message shows the path as asked for until it is resolved, and
  // the full path after that.
  auto refuse = [&](const std::string& why) {
    platform::log::Warning("UI sprite '{}': cannot use {} ({}): painted as a plain shape", path, file, why);
    return SpriteTexture{};
  };
  if (!library) return refuse("no content folder is known to this game");
  std::filesystem::path resolved;
  try {
    resolved = library->Resolve(path);
  } catch (const std::exception& e) {
    return refuse(e.what());
  }
  file = resolved.string();
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(resolved, ec);
  if (ec) return refuse("file not found");
  if (bytes > kLargestFile) return refuse("the file is larger than " + std::to_string(kLargestFile >> 20) + " MB");
  int width = 0, height = 0, channels = 0;
  // Reads only the header, so an oversized picture is turned away before decoding allocates its
  // pixels; 4096 × 4096 at four bytes is already 64 MB.
  if (!stbi_info(file.c_str(), &width, &height, &channels))
    return refuse(std::string("not a picture stb_image can read: ") + stbi_failure_reason());
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
    return refuse(std::to_string(width) + "×" + std::to_string(height) + " pixels; at most " +
                  std::to_string(kLargestSide) + " a side");
  unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (!pixels) return refuse(std::string("the picture cannot be decoded: ") + stbi_failure_reason());
  // Row 0 becomes the bottom, like the UI model's y and the built-in sprites.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> flipped(row * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(&flipped[static_cast<size_t>(height - 1 - y) * row], pixels + static_cast<size_t>(y) * row, row);
  stbi_image_free(pixels);

  SpriteTexture t{0, width, height};
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return t;
}

}  // namespace frontend
