/*
 * Looks up three animation parameter names once through a start-up hook; until that hook has run,
 * all three hashes still read 0.
 */
#include "core/constants.h"

#include "platform/graphics/animator.h"
#include "platform/runtime/startup.h"

namespace Templates::Constants {

void AnimatorHashes::CacheHashes() {
  Idle = platform::Animator::StringToHash("Idle");
  FinishStarPopup = platform::Animator::StringToHash("FinishStarPopup");
  MoveSpeed = platform::Animator::StringToHash("MoveSpeed");
}

}  // namespace Templates::Constants

SHEARBALL_STARTUP_HOOK(Templates::Constants::AnimatorHashes::CacheHashes)
