#pragma once
/// Scenes: a tree of scene objects loaded by the runtime, and the build list of scenes.

#include "platform/scene/scene_object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Runtime;

class Scene {
 public:
  Scene(Runtime& runtime, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& GetName() const { return name_; }
  /// Position in the build list; -1 for scenes made outside it.
  int BuildIndex() const { return buildIndex_; }
  Runtime& GetRuntime() const { return *runtime_; }

  /// A new root object (or a child of `parent`, which must belong to this scene).
  /// While the scene is being built its components wait for the end of the build;
  /// afterwards they are created and enabled inside this call.
  SceneObject& CreateObject(Name name, Transform* parent = nullptr);

  size_t RootCount() const { return roots_.size(); }
  SceneObject& Root(size_t index) const { return *roots_[index]; }
  /// Object by path of names from a root ("Canvas/ScorePanel"); null when absent.
  SceneObject* Find(std::string_view path) const;

  /// True while its builder runs (components wait for their lifecycle moments).
  bool IsBuilding() const { return building_; }

  /// The content file the scene was loaded from, for messages; empty when built in code.
  const std::string& Source() const { return source_; }
  void SetSource(std::string file) { source_ = std::move(file); }

  template <class F>
  void ForEachObject(F&& f) const {
    for (const auto& root : roots_) root->ForEachInTree(f);
  }

 private:
  friend class Runtime;
  friend class SceneObject;
  friend class Transform;

  Runtime* runtime_;
  std::string name_;
  std::string source_;
  int buildIndex_;
  bool building_ = false;
  SparsePoolVector<std::unique_ptr<SceneObject>> roots_;  // the type of an object's children
};

/// Names from the root down to `object`, joined by '/'.
std::string ObjectPathOf(const SceneObject& object);
/// Where a component is, for error messages: "scene 'Level 1' (scenes/level_1.json), object
/// 'Players/Rival 1', component GameCore.Player.PlayerMove" (the file only when the scene
/// was loaded from one; "not in a scene" for template objects).
std::string DescribePlace(const Component& component);

/// Fills a new, empty scene with its objects.
using SceneBuilder = std::function<void(Scene&)>;

/// The scene build list: names and build indices, each with the builder that makes it.
class SceneCatalog {
 public:
  struct Entry {
    std::string name;
    int buildIndex;
    SceneBuilder builder;
  };

  /// Appends a scene; returns its build index. Throws `std::invalid_argument` when the
  /// name is empty or already listed.
  int Add(std::string name, SceneBuilder builder);

  /// Replaces the builder of a listed scene, or appends the scene; returns its build index.
  int Set(std::string name, SceneBuilder builder);

  const Entry* Find(std::string_view name) const;
  const Entry* At(int buildIndex) const;
  size_t Count() const { return entries_.size(); }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace platform
