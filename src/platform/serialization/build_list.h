#pragma once
/// The scene build list: the game's scenes by name, in build order, each with its file.
///
///     {
///       "format": "shearball-build-list",
///       "version": 1,
///       "scenes": [
///         {"name": "Preloader", "file": "scenes/preloader.json"},
///         {"name": "Level 1", "file": "scenes/level_1.json"}
///       ]
///     }

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/serialization/content_library.h"

namespace platform {

struct BuildListEntry {
  std::string name;  ///< the scene's name (what `Runtime::LoadScene` takes)
  std::string file;  ///< its scene file, relative to the content root (normalized)
};

/// The default build list file, relative to the content root.
inline constexpr std::string_view kBuildListFile = "build_list.json";

/// Whether the scene files of a build list must exist when it is read.
enum class BuildListFiles {
  MustExist,     ///< the game's reading: every scene can be loaded
  MayBeMissing,  ///< a tool's reading before it writes the scenes the list names
};

/// Reads and checks a build list: names unique and not empty, every file a safe content
/// path that exists (or, with `MayBeMissing`, would be a safe path if it is missing).
/// Throws `ContentError` naming the file and the entry.
std::vector<BuildListEntry> ReadBuildList(ContentLibrary& library, std::string_view path = kBuildListFile,
                                          BuildListFiles files = BuildListFiles::MustExist);

/// The text of a build list file for `entries`: one entry a line, in the order given.
/// Throws `ContentError` for a name that is empty, twice or not UTF-8.
std::string SaveBuildList(const std::vector<BuildListEntry>& entries, std::string_view path = kBuildListFile);

/// Reads the build list and registers its scenes in `runtime.Catalog()`, in list order, each
/// with a builder that loads its file. A name the catalog already has keeps its build index
/// and gets the file's builder. Nothing is registered when the list has a problem. Returns
/// the entries. With `MayBeMissing` a scene whose file is missing is registered all the same
/// (its file arrives later: the browser build's later levels).
std::vector<BuildListEntry> RegisterBuildList(Runtime& runtime, std::string_view path = kBuildListFile,
                                              BuildListFiles files = BuildListFiles::MustExist);

}  // namespace platform
