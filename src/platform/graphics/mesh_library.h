#pragma once
/// Meshes by name, shared by the renderers and colliders of a runtime. Content registers
/// its meshes (procedural surfaces, strands, blades) once; objects refer to them by name.

#include "platform/mesh/mesh.h"
#include "platform/runtime/runtime.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class MeshLibrary : public RuntimeService {
 public:
  explicit MeshLibrary(Runtime&) {}

  /// Adds or replaces the mesh called `name`.
  void Add(std::string name, std::shared_ptr<const Mesh> mesh);
  /// Makes the mesh on first use (meshes that are costly to build and may not be needed).
  void AddLazy(std::string name, std::function<std::shared_ptr<const Mesh>()> make);
  /// The mesh, or null when no mesh has that name.
  std::shared_ptr<const Mesh> Find(std::string_view name);
  bool Contains(std::string_view name) const;

 private:
  std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> meshes_;
  std::map<std::string, std::function<std::shared_ptr<const Mesh>()>, std::less<>> lazy_;
};

}  // namespace platform
