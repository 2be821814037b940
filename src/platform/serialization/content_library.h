#pragma once
/// The content library of one runtime: where content files live, and the object templates
/// and data assets loaded from them, each loaded once and shared.
///
/// Every content path is relative to the content root (`content/` by default, or the folder
/// given on the command line), uses '/' between folders and may not leave the root: absolute
/// paths, '..' that climbs above the root and symbolic links that resolve outside it are
/// refused. The formats are described in docs/content-format.md.
///
/// Templates are detached scene objects (no scene, no lifecycle moments) owned by the library
/// until it is destroyed with its runtime; `Runtime::Instantiate` copies them. Data assets are
/// shared by the library and every `AssetRef` bound to them. Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"
#include "platform/serialization/content_error.h"
#include "platform/serialization/data_asset.h"

namespace platform {

class ContentLibrary final : public RuntimeService {
 public:
  /// The content root when none is set: `content` under the working folder.
  static constexpr std::string_view kDefaultRoot = "content";

  explicit ContentLibrary(Runtime& runtime);
  ~ContentLibrary() override;

  /// The library of `runtime`, made on first use.
  static ContentLibrary& Of(Runtime& runtime) { return runtime.Service<ContentLibrary>(); }

  /// Changes the content root. Call before anything is loaded: the cached templates and
  /// assets are dropped (references to old templates read as absent).
  void SetRoot(std::filesystem::path root);
  const std::filesystem::path& Root() const { return root_; }

  /// The lexically normal form of a content path ("a/./b.json" → "a/b.json"), the form the
  /// caches and the saver use. Throws `ContentError` for an empty or absolute path, a
  /// backslash, or '..' that climbs above the root.
  static std::string NormalizePath(std::string_view path);
  /// The file `path` names on disk, after following symbolic links. Throws `ContentError`
  /// when the path is refused (see above), resolves outside the root, or the root is missing.
  std::filesystem::path Resolve(std::string_view path) const;

  /// The template stored in `path` (a root object with its subtree), loaded on first use.
  /// Throws `ContentError` when the file is missing or bad.
  const SceneObject& Template(std::string_view path);
  /// The data asset stored in `path`, loaded on first use and shared afterwards.
  std::shared_ptr<DataAsset> Asset(std::string_view path);
  /// The same, checked to be a T (or derived); throws `ContentError` when it is another type.
  template <class T>
  std::shared_ptr<T> Asset(std::string_view path) {
    std::shared_ptr<DataAsset> a = Asset(path);
    if (auto t = std::dynamic_pointer_cast<T>(a)) return t;
    ThrowWrongAssetType(path, *a, typeid(T));
  }

  /// Copies template `templateRoot` like `Runtime::Instantiate` and remembers the copy as an
  /// instance, so the scene saver writes it as one row of a placement table.
  SceneObject& Instantiate(const SceneObject& templateRoot, Transform* parent);
  /// Remembers `copy` (made by `Runtime::Instantiate` from `templateRoot`) as an instance of it.
  /// Throws `std::invalid_argument` when `templateRoot` is not a template of this library.
  void RememberInstance(const SceneObject& copy, const SceneObject& templateRoot);

  /// Path of the template whose root is `object`; null when it is not one.
  const std::string* TemplatePathOf(const SceneObject& object) const;
  /// Path of the template `object` is a remembered copy of; null when it is none.
  const std::string* InstanceTemplateOf(const SceneObject& object) const;

  /// Content files read from disk so far (a shared asset or a template counts once).
  size_t FilesRead() const;

  /// Whether loading a scene remembers what saving it again needs: each object's id in
  /// its file and which placed copy came from which template. On by default (the tools
  /// save what they load); a runtime that never saves a loaded scene (the game) turns it
  /// off, and a level of 200,000 units keeps no entry per unit. Saving a scene loaded
  /// without it writes fresh ids and every copy as an object of its own.
  void SetRememberForSaving(bool remember) { rememberForSaving_ = remember; }
  bool RemembersForSaving() const { return rememberForSaving_; }

  void SceneUnloading(Runtime& runtime, Scene& scene) override;

  /// Loader and saver state (opaque outside platform/serialization).
  struct State;
  State& Internal() { return *state_; }
  const State& Internal() const { return *state_; }
  Runtime& GetRuntime() const { return *runtime_; }

 private:
  [[noreturn]] static void ThrowWrongAssetType(std::string_view path, const DataAsset& asset,
                                               const std::type_info& wanted);

  Runtime* runtime_;
  std::filesystem::path root_;
  std::unique_ptr<State> state_;
  bool rememberForSaving_ = true;
};

}  // namespace platform
