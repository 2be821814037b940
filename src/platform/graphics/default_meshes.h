#pragma once
/// Stand-in shapes for the meshes a match names: "player", "blade" and "strand". The game
/// registers its own meshes under these names when it has them; until then (and in tests,
/// demos and benchmarks) these keep every object visible.
///
/// Sizes fit the match builder's defaults (a surface of radius 8, blades of radius 0.45):
/// the player stands on its origin with +y up and faces +z; the blade is a flat saw in
/// the xz plane around its origin; the strand rises from its origin along +y, its width
/// along x (the front end's hair shading turns that width towards the camera).

#include "platform/mesh/mesh.h"

#include <memory>

namespace platform {

class MeshLibrary;

/// A rounded body 0.95 high with two eye bumps on its front.
Mesh MakePlayerMesh();
/// A 12-tooth saw blade 0.9 across and 0.06 thick.
Mesh MakeBladeMesh();
/// A strand 0.42 long and 0.17 wide at the root, tapering to a point in three segments
/// (five triangles; the hair shading bends it).
Mesh MakeStrandMesh();
/// Two slimmer strands side by side, 0.1 apart across the unit (their z): a denser coat
/// for the same units.
Mesh MakeTuftMesh();

/// Adds the shapes under "player", "blade", "strand" and "tuft", leaving any mesh the
/// library already holds under one of those names. Allocates: call at load time.
void RegisterDefaultMeshes(MeshLibrary& library);

}  // namespace platform
