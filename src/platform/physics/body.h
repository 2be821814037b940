#pragma once
/// Bodies of a physics world: their ids, how they are described, and what queries return.

#include "platform/math/math.h"
#include "platform/physics/shapes.h"

#include <compare>
#include <cstdint>

namespace platform::physics {

/// Names one body of one `World`. Generation checked: once the body is removed the id
/// stays invalid even when its slot is reused. The zero id is "no body".
struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;

  bool IsNull() const { return generation == 0; }
  friend bool operator==(const BodyId&, const BodyId&) = default;
  friend auto operator<=>(const BodyId&, const BodyId&) = default;
};

/// Bit i set: layer i takes part.
using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = ~0u;
inline constexpr int kLayerCount = 32;
inline constexpr LayerMask LayerBit(int layer) { return 1u << layer; }

/// Static bodies are placed once and never looked at by the step unless they move
/// (then they are re-filed in the grid at that moment). Moving bodies are tested every step.
/// Mesh bodies only take part in ray casts, whatever their motion.
enum class Motion : uint8_t { Static, Moving };

struct BodyDesc {
  Shape shape;
  Pose pose;
  Motion motion = Motion::Static;
  bool isTrigger = false;
  int layer = 0;            ///< 0..31
  uint64_t userValue = 0;   ///< returned with every hit and contact; the world never reads it
};

/// Whether a ray cast may hit trigger bodies.
enum class TriggerQuery : uint8_t { Collide, Ignore };

struct RayHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};  ///< unit; for meshes the interpolated vertex normal
  float distance = 0.0f;
  BodyId body;
  uint64_t userValue = 0;
  int32_t triangleIndex = -1;  ///< meshes only
};

/// Two bodies that started to overlap, at least one of them a trigger. `a.index < b.index`.
struct ContactPair {
  BodyId a;
  BodyId b;
  uint64_t userA = 0;
  uint64_t userB = 0;

  friend bool operator==(const ContactPair&, const ContactPair&) = default;
};

}  // namespace platform::physics
