/*
 * Turns a component's shape parameters into a mesh and hands it to the MeshFilter on the same
 * object. On creation, Build makes a text key from the parameters, asks the runtime's MeshLibrary
 * for it and generates a mesh only on a miss, storing the result under that key. Components with
 * equal parameters in one runtime therefore share one mesh. The parameters must be in place before
 * OnCreated, since changing a field afterwards does not rebuild anything here.
 */
#include "platform/graphics/procedural_mesh.h"

#include "platform/graphics/mesh_library.h"
#include "platform/graphics/renderer.h"
#include "platform/log/log.h"
#include "platform/mesh/procedural.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

#include <fmt/format.h>

#include <stdexcept>

namespace platform {

SHEARBALL_COMPONENT(platform::ProceduralMesh)

std::string ProceduralMesh::Key() const {
  // Only the parameters that the shape uses go into its key, so two spheres that differ just in
  // their torus radii share a mesh. A parameter that Build newly passes to a generator must be
  // added here too, or different surfaces would get the same cached mesh.
  switch (shape) {
    case SurfaceShape::Sphere: return fmt::format("sphere r{} d{}", radius, detail);
    case SurfaceShape::Ellipsoid: return fmt::format("ellipsoid {} {} {} d{}", radii.x, radii.y, radii.z, detail);
    case SurfaceShape::Blob:
      return fmt::format("blob r{} a{} f{} s{} d{}", radius, amplitude, frequency, seed, detail);
    case SurfaceShape::RoundedBox:
      return fmt::format("box {} {} {} c{} d{}", size.x, size.y, size.z, cornerRadius, detail);
    case SurfaceShape::Capsule: return fmt::format("capsule r{} h{} d{}", radius, cylinderHeight, detail);
    case SurfaceShape::Torus: return fmt::format("torus R{} r{} d{}", majorRadius, minorRadius, detail);
  }
  return "unknown";
}

std::shared_ptr<const Mesh> ProceduralMesh::Build() const {
  // Wrapped in a lambda so that no geometry is generated until the cache lookup has missed.
  auto make = [&]() -> Mesh {
    switch (shape) {
      case SurfaceShape::Sphere: return meshes::Sphere({.radius = radius, .detail = detail});
      case SurfaceShape::Ellipsoid: return meshes::Ellipsoid({.radii = radii, .detail = detail});
      case SurfaceShape::Blob:
        return meshes::Blob({.radius = radius, .amplitude = amplitude, .frequency = frequency,
                             .seed = static_cast<uint64_t>(seed), .detail = detail});
      case SurfaceShape::RoundedBox:
        return meshes::RoundedBox({.size = size, .cornerRadius = cornerRadius, .detail = detail});
      case SurfaceShape::Capsule:
        return meshes::Capsule({.radius = radius, .cylinderHeight = cylinderHeight, .detail = detail});
      case SurfaceShape::Torus:
        return meshes::Torus({.majorRadius = majorRadius, .minorRadius = minorRadius, .detail = detail});
    }
    throw std::invalid_argument("unknown surface shape " + std::to_string(static_cast<int>(shape)));
  };
  const std::string key = Key();
  Runtime* rt = GetRuntime();
  // Without a runtime there is no cache, and each call builds a new mesh.
  if (rt)
    if (auto cached = rt->Service<MeshLibrary>().Find(key)) return cached;
  std::shared_ptr<const Mesh> mesh;
  try {
    mesh = std::make_shared<const Mesh>(make());
  } catch (const std::invalid_argument& e) {
    // The generator knows only its parameters, so the object's name is added here. Nothing has
    // been cached at this point, and other exception types pass through unchanged.
    throw std::invalid_argument(fmt::format("ProceduralMesh on '{}': {}", GetSceneObject().GetName().View(), e.what()));
  }
  if (rt) rt->Service<MeshLibrary>().Add(key, mesh);
  return mesh;
}

void ProceduralMesh::OnCreated() {
  auto* filter = GetComponent<MeshFilter>();
  if (!filter) {
    log::Error("ProceduralMesh on '{}': the object has no MeshFilter to give its mesh to",
               GetSceneObject().GetName().View());
    return;
  }
  filter->SetMesh(Build());
}

void ProceduralMesh::VisitFields(FieldVisitor& v) {
  // The bounds rely on Sphere and Torus being the first and last enum values.
  v.Field("shape", shape, Range{SurfaceShape::Sphere, SurfaceShape::Torus});
  v.Field("radius", radius, Range{0.01f, 1000.0f});
  v.Field("radii", radii, Range{0.01f, 1000.0f});
  v.Field("size", size, Range{0.01f, 2000.0f});
  v.Field("cornerRadius", cornerRadius, Range{0.0f, 1000.0f});
  v.Field("cylinderHeight", cylinderHeight, Range{0.0f, 2000.0f});
  v.Field("majorRadius", majorRadius, Range{0.01f, 1000.0f});
  v.Field("minorRadius", minorRadius, Range{0.01f, 1000.0f});
  v.Field("amplitude", amplitude, Range{0.0f, 1000.0f});
  v.Field("frequency", frequency, Range{0.0f, 100.0f});
  v.Field("seed", seed);
  // As fine as the generators go: a coat's hair sites mesh has a vertex for every unit.
  v.Field("detail", detail, Range{2, meshes::kMaxGeodesicDetail});
}

}  // namespace platform
