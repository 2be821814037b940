#pragma once
// What the fuzz targets share: a private copy of the game's content (so inputs can name the
// real templates and data assets), a quiet log, and a runtime per input.

#include "platform/runtime/runtime.h"
#include "platform/time/clocks.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace fuzz {

/// A temporary folder holding a copy of content/ (templates, data, and with `withScenes` the
/// scenes and the build list), made on first use and removed at exit.
class Workspace {
 public:
  static Workspace& Get(bool withScenes = false);

  const std::filesystem::path& ContentRoot() const { return content_; }
  /// A folder of its own for stored settings, emptied on every call.
  const std::filesystem::path& FreshDataFolder();
  /// Writes the input as content file `path`.
  void WriteContent(std::string_view path, const uint8_t* data, size_t size);

  ~Workspace();

 private:
  explicit Workspace(bool withScenes);
  std::filesystem::path base_;
  std::filesystem::path content_;
  std::filesystem::path data_;
};

/// A runtime on a virtual wall clock with an in-memory store (or the store in `dataFolder`),
/// content root set to the workspace.
class FuzzRuntime {
 public:
  explicit FuzzRuntime(const std::filesystem::path* dataFolder = nullptr,
                       platform::RunMode mode = platform::RunMode::Play);
  platform::Runtime& Get() { return *runtime_; }
  /// `n` frames of 1/60 s.
  void Frames(int n);

 private:
  platform::ManualWallClock wall_;
  std::unique_ptr<platform::Runtime> runtime_;
};

}  // namespace fuzz
