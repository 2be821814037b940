#pragma once
/// Easing curves for tweens: how the share of the way covered grows with the share of the
/// duration elapsed. Every curve maps 0 to 0 and 1 to 1 and stays inside 0..1 (none
/// overshoots, so a jump's arc never runs past its landing point).

#include <cstdint>

namespace platform {

enum class Ease : int32_t {
  Linear = 0,
  InSine = 1,
  OutSine = 2,
  InOutSine = 3,
  InQuad = 4,
  OutQuad = 5,
  InOutQuad = 6,
  InCubic = 7,
  OutCubic = 8,
  InOutCubic = 9,
};

/// The curve a tween uses unless told otherwise: out-quad, fast at first and landing
/// softly (a camera flight settles into place instead of stopping dead).
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// The eased share for the elapsed share `t`; `t` is clamped to 0..1 first (NaN reads as 0).
/// An unknown enumeration value (bad content) eases linearly.
float EaseValue(Ease ease, float t);

}  // namespace platform
