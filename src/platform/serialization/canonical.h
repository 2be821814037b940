#pragma once
/// Canonical content files: the text the saver writes for a file after loading it.
///
/// A file whose bytes are its canonical text stays the same through any number of loads
/// and saves, and the game's content is kept that way (a test compares every scene with
/// it). A file edited by hand is usually valid but not canonical (spacing, key order, an
/// `euler` instead of a `rotation`, an enumeration written by name); writing its canonical
/// text back makes it canonical again without changing what it holds.
///
///     std::string text = CanonicalText(root, "scenes/Level_03_Egg.json");
///     FirstDifference d = FindFirstDifference(onDisk, text);  // d.line == 0: canonical
///
/// The authoring tool's `format` command is built on these; another game's tools can use
/// them the same way (they must link every component and data asset type their files name).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class ContentLibrary;

/// What a content file holds, by its "format" key.
enum class ContentKind { Scene, Template, DataAsset, BuildList };

/// "scene", "template", "data asset", "build list".
std::string_view ContentKindName(ContentKind kind);

/// The kind of content file `path` (relative to the library's root). Throws `ContentError`
/// for a missing file, malformed JSON or a "format" that is none of the four.
ContentKind ReadContentKind(ContentLibrary& library, std::string_view path);

/// The canonical text of content file `path` under the content folder `root`: the file
/// loaded by a runtime of its own in authoring mode (as the authoring tools load it: only
/// components that run while authoring receive their moments) and saved again. Throws
/// `ContentError` with the loader's message when the file cannot be loaded (a scene's
/// runtime also logs it as "Cannot load scene ..."); nothing is written anywhere.
std::string CanonicalText(const std::filesystem::path& root, std::string_view path);

/// Where two texts first differ, line by line.
struct FirstDifference {
  size_t line = 0;     ///< 1-based line number; 0 when the texts are equal
  std::string was;     ///< that line of the first text (no newline; empty past its end)
  std::string becomes; ///< that line of the second text
};
FirstDifference FindFirstDifference(std::string_view was, std::string_view becomes);

}  // namespace platform
