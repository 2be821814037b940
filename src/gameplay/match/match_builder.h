#pragma once
/// Builds a complete match scene in code: the surface, the players with their blades, the
/// hair units generated over the surface mesh, the hub, the clock, the score board and the
/// camera. Used by the headless game until scenes come from content files, and by tests
/// and benchmarks that need a real match.

#include "core/entity_system/entity.h"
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

struct MatchConfig {
  float surfaceRadius = 8.0f;
  /// Geodesic detail of the surface mesh (vertices = 10·detail² + 2).
  int surfaceDetail = 32;
  /// Hair units wanted: one per vertex of a placement sphere whose vertex count is the
  /// nearest 10·d² + 2 (see `HairSiteDetail`), so the units cover the whole surface.
  int hairCount = 6000;
  /// Whether the human is steered by the autopilot (headless runs) instead of a finger.
  bool autopilot = true;
  int autopilotSkill = 6;
  float hairRadius = 0.18f;
  float bladeRadius = 0.45f;
  float matchLength = 20.0f;
  std::vector<PlayerSpec> players = DefaultPlayers();

  static std::vector<PlayerSpec> DefaultPlayers();
};

/// Geodesic detail whose vertex count is nearest to `hairCount`.
int HairSiteDetail(int hairCount);
/// The number of units a match with `hairCount` gets.
int HairSiteCount(int hairCount);

/// The surface mesh the config asks for (a geodesic sphere).
std::shared_ptr<const platform::Mesh> MakeSurfaceMesh(const MatchConfig& config);

/// A hair unit template: entity, hair components, trigger, cut effect, one strand child.
std::unique_ptr<platform::SceneObject> MakeHairTemplate(float triggerRadius);
/// A score board row template: background, name-and-score label, crown.
std::unique_ptr<platform::SceneObject> MakeScoreRowTemplate();

/// The object templates a match is built from; they must outlive the build.
struct MatchTemplates {
  std::unique_ptr<platform::SceneObject> hair;
  std::unique_ptr<platform::SceneObject> scoreRow;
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

/// One player entity on the surface at `position`, facing along the surface.
Templates::EntitySystem::Entity& BuildPlayer(platform::Scene& scene, const PlayerSpec& spec,
                                             platform::SceneObject& center, const platform::Vector3& position,
                                             float bladeRadius);

}  // namespace GameCore
