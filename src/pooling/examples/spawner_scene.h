#pragma once
/// The spawner example scene, as the authoring tool writes it: a camera looking at the
/// spawner's plane, an `ObjectPooler` over the example pools "1", "2", "3" and the group
/// "cubes" (content files under data/pools/examples/), the `Spawner`, and a screen with a
/// caption and a `PoolCounter`. Run it with `shearball --scene Example_Spawner`.

#include "platform/scene/scene.h"

#include <map>
#include <memory>
#include <string>

namespace ObjectPooling {

inline constexpr const char* kSpawnerExampleScene = "Example_Spawner";

/// The templates of the example's pools, by content path (a red rounded cube, a yellow
/// ball, a blue capsule).
std::map<std::string, std::unique_ptr<platform::SceneObject>> MakeSpawnerTemplates();

/// Fills `scene` (while it is being built); the pools and the group are loaded from the
/// content of the scene's runtime.
void BuildSpawnerExample(platform::Scene& scene);

}  // namespace ObjectPooling
