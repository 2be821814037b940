#pragma once
/// Physics of the loaded scenes: one collision world per scene, ray casts across them,
/// and the trigger contacts of each physics step.

#include "platform/math/math.h"
#include "platform/mesh/mesh.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"
#include "platform/runtime/runtime.h"

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class Collider;
class Scene;

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};  ///< unit; smooth (interpolated) on meshes
  float distance = 0.0f;
  Collider* collider = nullptr;  ///< valid during the frame of the query
  int32_t triangleIndex = -1;
};

/// What the collision steps took, summed over the steps since it was handed to
/// `PhysicsService::MeasureSteps` (for benchmarks: it splits a frame's physics into
/// finding the contacts and delivering them).
struct PhysicsStepTimes {
  double syncSeconds = 0.0;     ///< moved colliders' poses into their worlds
  double detectSeconds = 0.0;   ///< the worlds' steps: the contacts that began
  double deliverSeconds = 0.0;  ///< their reads ahead and the handlers they reached
  uint64_t steps = 0;
  uint64_t contacts = 0;  ///< contacts delivered (a pair counts once)
};

class PhysicsService final : public RuntimeService {
 public:
  explicit PhysicsService(Runtime& runtime) : runtime_(&runtime) {}
  ~PhysicsService() override;

  /// Closest hit along `direction` (any length but zero) up to `maxDistance`, on
  /// colliders whose object's layer is in `layerMask`, in every loaded scene.
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                    uint32_t layerMask = physics::kAllLayers,
                                    physics::TriggerQuery triggers = physics::TriggerQuery::Collide);

  /// The world of a scene (made on first use).
  physics::World& WorldOf(Scene& scene);
  physics::WorldSettings& Settings() { return settings_; }

  void CollisionStep(Runtime& runtime, float fixedDeltaTime) override;
  void SceneUnloadBegins(Runtime& runtime, Scene& scene) override;
  void SceneUnloading(Runtime& runtime, Scene& scene) override;

  /// Adds each later step's times to `into` (null: no clock is read).
  void MeasureSteps(PhysicsStepTimes* into) { stepTimes_ = into; }

  // Called by colliders.
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void MarkMoved(Collider& collider);

 private:
  void SyncMoved();
  /// Delivers the contacts in `begun_` (both sides of each pair).
  void Deliver(Runtime& runtime, const physics::World& world);
  void MeasuredCollisionStep(Runtime& runtime);
  physics::Pose PoseOf(const Collider& c) const;
  physics::MeshShapeRef MeshShapeFor(const std::shared_ptr<const Mesh>& mesh, const std::string& name);

  Runtime* runtime_;
  physics::WorldSettings settings_;
  std::map<Scene*, std::unique_ptr<physics::World>> worlds_;
  std::vector<Ref<Collider>> moved_;
  std::vector<physics::ContactPair> begun_;
  PhysicsStepTimes* stepTimes_ = nullptr;
  std::unordered_map<const Mesh*, std::pair<std::weak_ptr<const Mesh>, physics::MeshShapeRef>> meshShapes_;
};

/// The usual entry point for game code: ray casts in the current runtime.
struct Physics {
  static std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           uint32_t layerMask = physics::kAllLayers);
};

}  // namespace platform
