/*
 * Polls the Animator on the same object every frame and turns its state time into a scale.
 * OnCreated first brings the fields into range and stores the state's hash, and OnUpdate relies on
 * both.
 */
#include "progress_bars/examples/pop_animation.h"

#include "platform/graphics/animator.h"
#include "platform/log/log.h"
#include "platform/scene/scene_object.h"

#include <cmath>
#include <numbers>

namespace ProgressBars::Examples {

SHEARBALL_COMPONENT(ProgressBars::Examples::PopAnimation)

void PopAnimation::VisitFields(platform::FieldVisitor& v) {
  v.Field("stateName", stateName);
  v.Field("duration", duration);
  v.Field("growth", growth);
}

void PopAnimation::OnCreated() {
  const std::string where = Type().name + " on '" + GetSceneObject().GetName().Str() + "'";
  // Written as a negated range test so that NaN, which fails every comparison, is caught too.
  // OnUpdate divides by `duration`, so 0 must not pass.
  if (!(duration > 0.0f && duration <= 60.0f)) {
    platform::log::Error("{}: duration {} is not from 0 to 60 seconds; 0.35 is used", where, duration);
    duration = 0.35f;
  }
  if (!(growth >= 0.0f && growth <= 4.0f)) {
    platform::log::Error("{}: growth {} is not from 0 to 4; 0.5 is used", where, growth);
    growth = 0.5f;
  }
  stateHash_ = platform::Animator::StringToHash(stateName);
}

void PopAnimation::OnUpdate() {
  const platform::Animator* animator = GetComponent<platform::Animator>();
  float scale = 1.0f;
  // Half a sine wave: with the defaults the scale is 1 at 0 s, 1.5 at 0.175 s and back to 1 at
  // 0.35 s.
  if (animator && animator->CurrentState() == stateHash_ && animator->StateTime() < duration)
    scale = 1.0f + growth * std::sin(std::numbers::pi_v<float> * animator->StateTime() / duration);
  platform::Transform& t = GetTransform();
  // Skips the write while the scale is unchanged, as it is at rest; comparing x is enough because
  // x and y are set together.
  if (t.LocalScale().x != scale) t.SetLocalScale({scale, scale, 1.0f});
}

}  // namespace ProgressBars::Examples
