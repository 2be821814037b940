#pragma once
// Private to src/platform/serialization/*.cpp: the library's caches and the identity the
// saver needs (file ids of loaded objects, which objects are placed template copies).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/serialization/content_library.h"

namespace platform {

namespace content_internal {

/// The id an object has in its file: a string or an integer (kept as written).
struct FileId {
  bool isNumber = false;
  int64_t number = 0;
  std::string text;

  /// Unique per id, and different for 12 and "12".
  std::string Key() const {
    std::string key(1, isNumber ? '#' : '$');
    key += isNumber ? std::to_string(number) : text;
    return key;
  }
};

inline uint64_t Pack(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

}  // namespace content_internal

struct ContentLibrary::State {
  std::unordered_map<std::string, std::unique_ptr<SceneObject>> templates;  // path → root
  std::unordered_map<uint64_t, const std::string*> templateRoots;           // root → its path (a key above)
  std::unordered_map<std::string, std::shared_ptr<DataAsset>> assets;
  /// Files being loaded, outermost first: a file that reaches itself is a cycle.
  std::vector<std::string> loading;

  std::unordered_map<uint64_t, content_internal::FileId> fileIds;  // loaded or saved object → its id
  std::unordered_map<uint64_t, const std::string*> instances;      // placed copy → template path

  size_t filesRead = 0;
  mutable std::optional<std::filesystem::path> canonicalRoot;

  void Clear() {
    instances.clear();
    fileIds.clear();
    templateRoots.clear();
    templates.clear();
    assets.clear();
    canonicalRoot.reset();
  }
};

namespace content_internal {

/// The problem `PathProblem` names for a safe path to a file that does not exist.
inline constexpr std::string_view kFileNotFound = "file not found";

/// Why `path` cannot name a content file of `library`, or an empty text when it can. Sets
/// `normalized` (the cache key) and, when `resolved` is given, the file on disk.
std::string PathProblem(const ContentLibrary& library, std::string_view path, std::string& normalized,
                        std::filesystem::path* resolved = nullptr);

/// True when `path` (canonical) is `root` (canonical) or below it.
bool InsideRoot(const std::filesystem::path& root, const std::filesystem::path& path);

/// The largest content file read: a level of 200,000 placed hair units is about 16 MB.
inline constexpr uintmax_t kMaxContentFileBytes = uintmax_t{64} << 20;

/// Text of content file `path` (normalized, already checked); throws `ContentError`,
/// also for a file larger than `kMaxContentFileBytes` (before reading it).
std::string ReadContentFile(ContentLibrary& library, const std::string& path);

/// Loaders of the files the library caches (scene_reader.cpp, asset_file.cpp).
std::unique_ptr<SceneObject> LoadTemplateFile(ContentLibrary& library, const std::string& path);
std::shared_ptr<DataAsset> LoadAssetFile(ContentLibrary& library, const std::string& path, const DataAssetType*& type);

}  // namespace content_internal
}  // namespace platform
