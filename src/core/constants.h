#pragma once
/// Names that gameplay and screens agree on: tags, layers and animation parameters.

#include <cstdint>

namespace Templates::Constants {

struct Tags {
  /// Colliders that act for a player (the blades); hair units and finish triggers react only to them.
  static constexpr const char* Player = "Player";
  static constexpr const char* FinishTrigger = "Finish";
};

struct Layers {
  /// Layer of the match surface.
  static constexpr int Ground = 3;
  /// Layer mask of ray casts onto the surface (only the ground layer).
  static constexpr uint32_t GroundMask = 1u << Ground;
};

/// Animation parameter hashes, computed once at start-up by `CacheHashes`.
struct AnimatorHashes {
  static inline int32_t Idle = 0;
  static inline int32_t FinishStarPopup = 0;
  static inline int32_t MoveSpeed = 0;
  /// Fills the three hashes; the platform calls it once when the application starts.
  static void CacheHashes();
};

}  // namespace Templates::Constants
