#pragma once
/// A mesh made from parameters when its object is created: the match surfaces of scene
/// files (a sphere, an ellipsoid, a lumpy blob, a rounded box, a capsule or a torus).
/// It gives the mesh to the MeshFilter on its object, so renderers, mesh colliders and
/// the hair placement tools all use the same surface. Runs while a scene is authored too.
///
/// Meshes are cached in the runtime's MeshLibrary by their parameters: reloading a level
/// does not build its surface again.

#include "platform/math/math.h"
#include "platform/mesh/mesh.h"
#include "platform/scene/component.h"

#include <memory>
#include <string>

namespace platform {

enum class SurfaceShape : int32_t { Sphere = 0, Ellipsoid = 1, Blob = 2, RoundedBox = 3, Capsule = 4, Torus = 5 };

/// Names files may use for the values.
inline std::span<const EnumName> EnumNamesOf(SurfaceShape) {
  using E = SurfaceShape;
  static constexpr EnumName kNames[] = {{"Sphere", E::Sphere},   {"Ellipsoid", E::Ellipsoid}, {"Blob", E::Blob},
                                        {"RoundedBox", E::RoundedBox}, {"Capsule", E::Capsule}, {"Torus", E::Torus}};
  return kNames;
}

class ProceduralMesh : public Component {
 public:
  static constexpr bool kRunsInAuthoring = true;

  SurfaceShape shape = SurfaceShape::Sphere;
  float radius = 8.0f;             ///< sphere, blob, capsule
  Vector3 radii{8.0f, 6.0f, 7.0f}; ///< ellipsoid
  Vector3 size{12.0f, 10.0f, 12.0f};  ///< rounded box
  float cornerRadius = 3.0f;       ///< rounded box
  float cylinderHeight = 6.0f;     ///< capsule
  float majorRadius = 9.0f;        ///< torus
  float minorRadius = 4.0f;        ///< torus
  float amplitude = 1.5f;          ///< blob
  float frequency = 1.2f;          ///< blob
  int32_t seed = 1;                ///< blob
  int32_t detail = 32;

  /// The mesh of these parameters (built or taken from the cache). Throws
  /// `std::invalid_argument` naming the object and the parameter when they cannot make a mesh.
  std::shared_ptr<const Mesh> Build() const;
  /// A key naming these parameters (the mesh's name in the library).
  std::string Key() const;

  void OnCreated() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace platform
