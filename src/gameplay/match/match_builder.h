#pragma once
/// Builds a complete match scene in code: the surface, the players with their blades, the
/// hair units generated over the surface mesh, the hub, the clock, the score board and the
/// camera. Used by the headless game until scenes come from content files, and by tests
/// and benchmarks that need a real match.

#include "core/entity_system/entity.h"
#include "platform/graphics/procedural_mesh.h"
#include "platform/math/math.h"
#include "platform/mesh/mesh.h"
#include "platform/scene/scene.h"

#include <memory>
#include <string>
#include <vector>

namespace GameCore {

struct PlayerSpec {
  std::string name;
  platform::Color color = platform::Color::White();
  bool human = false;
  float speed = 4.0f;
};

/// The parameters of a procedural match surface (see platform/graphics/procedural_mesh.h).
struct SurfaceSpec {
  platform::SurfaceShape shape = platform::SurfaceShape::Sphere;
  float radius = 8.0f;
  platform::Vector3 radii{8.0f, 6.0f, 7.0f};
  platform::Vector3 size{12.0f, 10.0f, 12.0f};
  float cornerRadius = 3.0f;
  float cylinderHeight = 6.0f;
  float majorRadius = 9.0f;
  float minorRadius = 4.0f;
  float amplitude = 1.5f;
  float frequency = 1.2f;
  int32_t seed = 1;
  int32_t detail = 32;

  void ApplyTo(platform::ProceduralMesh& mesh) const;
};

struct MatchConfig {
  SurfaceSpec surface;
  /// Hair units wanted: one per vertex of a placement mesh of the surface's shape whose
  /// vertex count is nearest to this (see `HairSites`), so the units cover the whole surface.
  int hairCount = 6000;
  /// Generate the hair while the scene is built (code-built matches); content levels bake
  /// their hair with the authoring tool instead.
  bool generateHair = true;
  /// Give the human the autopilot (headless runs) instead of waiting for a finger.
  bool autopilot = true;
  int autopilotSkill = 6;
  float hairRadius = 0.18f;
  float bladeRadius = 0.45f;
  float matchLength = 20.0f;
  /// Camera offset from the human's body (its local frame), looking at it.
  platform::Vector3 cameraOffset{0.0f, 11.0f, -8.0f};
  std::vector<PlayerSpec> players = DefaultPlayers();

  static std::vector<PlayerSpec> DefaultPlayers();

  /// A sphere of this radius (tests and benchmarks).
  static MatchConfig Sphere(float radius, int hairCount);
};

/// The placement mesh for `hairCount` units on `surface`: same shape, detail chosen so its
/// vertex count is nearest to the count (never below the smallest detail).
SurfaceSpec HairSites(const SurfaceSpec& surface, int hairCount);
/// Vertices of that placement mesh: the number of units a match with `hairCount` gets.
int HairSiteCount(const SurfaceSpec& surface, int hairCount);
/// The same for a sphere (geodesic detail and vertex count nearest to `hairCount`).
int HairSiteDetail(int hairCount);
int HairSiteCount(int hairCount);

/// The surface mesh of `config` (built now, not cached).
std::shared_ptr<const platform::Mesh> MakeSurfaceMesh(const MatchConfig& config);

/// A hair unit template: entity, hair components, trigger, cut effect and its strand.
/// `forAuthoring` adds the snap that runs while a level is authored (and removes itself
/// on the first frame of play). The authoring tool's bake gives that snap to freshly
/// generated units itself; content templates and matches built in code go without.
std::unique_ptr<platform::SceneObject> MakeHairTemplate(float triggerRadius, bool forAuthoring = false);
/// A score board row template: background, name-and-score label, crown.
std::unique_ptr<platform::SceneObject> MakeScoreRowTemplate();

/// The object templates a match is built from. Either made in code (owned here) or taken
/// from content files (the content library owns them); they must outlive the match.
struct MatchTemplates {
  const platform::SceneObject* hair = nullptr;
  const platform::SceneObject* scoreRow = nullptr;
  std::unique_ptr<platform::SceneObject> ownedHair;
  std::unique_ptr<platform::SceneObject> ownedScoreRow;

  static MatchTemplates Make(const MatchConfig& config);
};

struct BuiltMatch {
  platform::Ref<platform::SceneObject> surface;
  platform::Ref<platform::SceneObject> hairs;
  std::vector<platform::Ref<Templates::EntitySystem::Entity>> players;  // roster order
  platform::Ref<platform::SceneObject> camera;
  platform::Ref<platform::SceneObject> canvas;
  platform::Ref<platform::SceneObject> joystick;
};

/// Fills `scene` with a match (units and rows are copies of the templates).
BuiltMatch BuildMatch(platform::Scene& scene, const MatchConfig& config, const MatchTemplates& templates);

/// Gives the human player in `scene` the autopilot (headless runs). False when the scene
/// has no human with a joystick.
bool AttachAutopilot(platform::Scene& scene, int skill);

/// One player entity on the surface at `position`, facing along the surface.
Templates::EntitySystem::Entity& BuildPlayer(platform::Scene& scene, const PlayerSpec& spec,
                                             platform::SceneObject& center, const platform::Vector3& position,
                                             float bladeRadius);

}  // namespace GameCore
