#pragma once
/// Pictures from content files for the UI painter: an image whose sprite names a PNG under
/// the content root ("images/items/BladeGold.png") is painted with that picture.
///
/// Each file is read and decoded once (stb_image), flipped so that texture row 0 is the
/// picture's bottom (like the UI model's y), and kept as a mipmapped GL texture until the
/// painter goes. Paths follow the content rules (relative to the root, no way out of it).
/// A file that is missing, too large or not a picture is logged once, with its path, and
/// then painted as a plain shape; it is not read again. Needs the GL context current.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform {
class ContentLibrary;
}

namespace frontend {

struct SpriteTexture {
  unsigned int texture = 0;  ///< 0: the file could not be used
  int width = 0;
  int height = 0;
};

class SpriteTextures {
 public:
  /// Larger pictures are refused (a UI sprite never needs more).
  static constexpr int kLargestSide = 4096;
  static constexpr std::uintmax_t kLargestFile = 32u << 20;

  SpriteTextures() = default;
  ~SpriteTextures();
  SpriteTextures(const SpriteTextures&) = delete;
  SpriteTextures& operator=(const SpriteTextures&) = delete;

  /// True for sprite names that name a picture file (they end in ".png").
  static bool IsPictureFile(std::string_view sprite);

  /// The texture of `path` in `library`'s content, loaded on first use; null when it cannot
  /// be used (reported once). A different content root empties the cache first. Allocates
  /// only the first time a path is asked for.
  const SpriteTexture* Find(std::string_view path, const platform::ContentLibrary* library);

  size_t Loaded() const { return cache_.size(); }

 private:
  SpriteTexture Load(std::string_view path, const platform::ContentLibrary* library);
  void Clear();

  std::map<std::string, SpriteTexture, std::less<>> cache_;
  std::filesystem::path root_;
};

}  // namespace frontend
