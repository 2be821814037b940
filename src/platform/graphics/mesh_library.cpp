/*
 * Holds a name either as a finished mesh or as a function that makes one: adding either kind drops
 * the other, and the first Find turns a function into a stored mesh.
 */
#include "platform/graphics/mesh_library.h"

namespace platform {

void MeshLibrary::Add(std::string name, std::shared_ptr<const Mesh> mesh) {
  lazy_.erase(name);
  meshes_[std::move(name)] = std::move(mesh);
}

void MeshLibrary::AddLazy(std::string name, std::function<std::shared_ptr<const Mesh>()> make) {
  meshes_.erase(name);
  lazy_[std::move(name)] = std::move(make);
}

std::shared_ptr<const Mesh> MeshLibrary::Find(std::string_view name) {
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  if (auto it = lazy_.find(name); it != lazy_.end()) {
    auto mesh = it->second();
    // Erased only after the maker returned, so one that throws stays registered.
    lazy_.erase(it);
    auto& slot = meshes_[std::string(name)];
    slot = std::move(mesh);
    return slot;
  }
  return nullptr;
}

bool MeshLibrary::Contains(std::string_view name) const { return meshes_.count(name) || lazy_.count(name); }

}  // namespace platform
