#pragma once
/// Hair placement: generating units over a mesh's vertices while a level is authored,
/// and snapping units onto the surface by double ray casts.

#include "core/entity_system/entity_component.h"
#include "platform/graphics/renderer.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_object.h"

#include <optional>

namespace GameCore::Hairs {

/// Two casts along `direction` through `position`: from 2 units behind it to `distance`
/// in front, then from 2 units in front to `distance` behind. Ground layer only.
std::optional<platform::RaycastHit> DoubleRaycast(const platform::Vector3& position, const platform::Vector3& direction,
                                                  float distance);

/// An authoring tool: fills its object with units of `_hairTemplate`, one per chosen
/// vertex of `_meshFilter`'s mesh. Its operations are called by the authoring tools.
class HairsGenerate : public platform::Component {
 public:
  static constexpr bool kRunsInAuthoring = true;

  void OnGenerate();
  void OnDestroyChilds();
  void OnDestroyPositioningComponents();
  void VisitFields(platform::FieldVisitor& v) override;

  platform::Ref<platform::MeshFilter> _meshFilter;
  platform::Ref<platform::SceneObject> _hairTemplate;
  float _count = 0.0f;
  bool _randomIndex = false;
  float _randomPosRad = 0.0f;
};

/// Snaps a freshly generated unit onto the surface while the scene is authored and
/// removes itself on its first frame of play.
class HairGroupPositioning : public platform::Component {
 public:
  static constexpr bool kRunsInAuthoring = true;

  void OnUpdate() override;
  /// Snap, then move by `addedPos` turned by the unit's local rotation.
  void AddPosFromRotate(const platform::Vector3& addedPos);
  /// Tries the unit's own up, right and forward axes (2 units each); true on a hit.
  bool SetPosition();
};

/// Snaps its unit onto the surface once when the match scene starts (world up 5 units,
/// then forward and right 0.5).
class HairPositioning : public Templates::EntitySystem::EntityComponent {
 public:
  void OnStart() override { SetPosition(); }
  bool SetPosition();
};

}  // namespace GameCore::Hairs
