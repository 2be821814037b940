#pragma once
/// Scene files, template files and data asset files: loading into the runtime's scenes and
/// writing them back (formats: docs/content-format.md).
///
/// Loading fills a scene while it is being built (inside a `SceneBuilder`), so the runtime
/// runs the lifecycle moments afterwards exactly as for scenes built in code: every field
/// is set before any component's OnCreated. Fields are read and written through the
/// components' `VisitFields` only; component types are found by their registered names.
///
/// Saving is deterministic: keys in a fixed order, fields in registration order, every
/// field written (also at its default), object properties written only when they differ
/// from a new object's (tag "Untagged", layer 0, active, zero position, identity rotation,
/// unit scale, enabled). Loading a file the saver wrote and saving it again gives the
/// same bytes.
///
/// Every failure throws `ContentError` with one message naming the file, the object path,
/// the component and the field.

#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/scene.h"
#include "platform/serialization/content_library.h"

namespace platform {

/// A scene file read and parsed, not yet built: `Build` can fill any number of scenes.
/// (Loading is the two steps in a row; they are apart so tools and benchmarks can tell
/// reading time from building time.)
class SceneFile {
 public:
  /// Reads and parses content file `path` (relative to the library's root) and checks its
  /// top level. Throws `ContentError` for a missing file, malformed JSON or another format.
  static SceneFile Read(ContentLibrary& library, std::string_view path);

  SceneFile(SceneFile&&) noexcept;
  SceneFile& operator=(SceneFile&&) noexcept;
  ~SceneFile();

  /// The normalized content path.
  const std::string& Path() const;

  /// Creates the file's objects, components and placed template copies in `scene`, which
  /// must be being built (else `std::logic_error`), with the library of the scene's
  /// runtime. Throws `ContentError`; the runtime then drops the half-built scene.
  void Build(Scene& scene) const;

 private:
  struct Parsed;
  explicit SceneFile(std::unique_ptr<Parsed> parsed);
  std::unique_ptr<Parsed> parsed_;
};

/// Reads content file `path` and builds it into `scene` (which must be being built).
void LoadSceneFile(Scene& scene, std::string_view path);

/// A builder for `SceneCatalog` that loads content file `path` with the library of the
/// runtime that builds the scene.
SceneBuilder SceneFileBuilder(std::string path);

/// The text of a scene file for `scene`. Objects keep the ids they were loaded with (new
/// objects get ids from their paths, remembered for the next save); remembered template
/// copies (placement rows, `ContentLibrary::Instantiate`) at the end of their parent's
/// children are written as placement tables, one row per copy, with the fields in which a
/// copy differs from its template as overrides. Throws `ContentError` for a field that
/// cannot be written (a reference to an object outside the scene, a value that is not finite).
std::string SaveScene(Scene& scene);

/// The text of a template file for the detached object `root` and its subtree.
std::string SaveTemplate(ContentLibrary& library, SceneObject& root);

/// The text of a data asset file for `asset` (its type must be registered).
std::string SaveDataAsset(ContentLibrary& library, DataAsset& asset);

/// Writes `text` to content file `path` (folders made as needed) through a temporary file
/// and a rename, so a crash never leaves half a file. Throws `ContentError` for a refused
/// path or a failed write.
void WriteContentFile(ContentLibrary& library, std::string_view path, std::string_view text);

}  // namespace platform
