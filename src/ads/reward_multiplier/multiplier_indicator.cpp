/*
 * Swings a slider back and forth, turns its position into a reward multiplier and shows that
 * position as a needle angle. Each active frame moves the slider by one step, reads the value
 * back, reverses the direction at a turning point and reports the multiplier when the zone has
 * changed. `RewardedMultiplierIndicator` starts and stops this swing for its caller.
 * `DirectionalIndicator_Arc` does not depend on the swing: it reads whatever slider it is given
 * and turns the needle from that.
 */
#include "ads/reward_multiplier/multiplier_indicator.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cmath>

namespace Templates::Ads {

SHEARBALL_COMPONENT(Templates::Ads::MultiplierIndicator_Slider)
SHEARBALL_COMPONENT(Templates::Ads::RewardedMultiplierIndicator)
SHEARBALL_COMPONENT(Templates::Ads::DirectionalIndicator_Arc)
SHEARBALL_COMPONENT(Templates::Ads::DirectionalIndicator_Slider)

int32_t MultiplierForValue(float value) {
  // Neighbouring zones share their bounds, so the order of the tests decides: 50 also fits the
  // second test but returns 5 here, and 100 returns 4. 101 falls through to 3, 141 to 2.
  if (value >= -50.0f && value <= 50.0f) return 5;
  if ((value >= -100.0f && value <= -50.0f) || (value >= 50.0f && value <= 100.0f)) return 4;
  if ((value >= -140.0f && value <= -100.0f) || (value >= 100.0f && value <= 140.0f)) return 3;
  return 2;
}

// ---------------------------------------------------------------------------
// MultiplierIndicator_Slider
// ---------------------------------------------------------------------------

void MultiplierIndicator_Slider::VisitFields(platform::FieldVisitor& v) {
  // The minimum of 1 matters: with 0, |value| >= `_maxAngle` would hold in every frame and the
  // step would change sign each time.
  v.Field("_maxAngle", _maxAngle, platform::Range{1, 100000});
  v.Field("_angleStep", _angleStep, platform::Range{-100000, 100000});
  v.Field("_angleSlider", _angleSlider);
}

void MultiplierIndicator_Slider::OnStart() {
  const platform::ui::Slider* slider = _angleSlider.Get();
  // A missing slider is passed over quietly here; `OnUpdate` reports it once the swing is active.
  if (!slider) return;
  // A turning point the slider cannot reach would pin the needle to the slider's end.
  const float reach = std::max(std::abs(slider->MinValue()), std::abs(slider->MaxValue()));
  if (static_cast<float>(_maxAngle) > reach)
    platform::log::Error("{} on '{}': the field '_maxAngle' ({}) lies beyond the slider's range {}..{}; the needle "
                         "stops at the slider's end",
                         Type().name, GetSceneObject().GetName().View(), _maxAngle, slider->MinValue(),
                         slider->MaxValue());
}

void MultiplierIndicator_Slider::OnUpdate() {
  if (!_isActive) return;
  platform::ui::Slider* slider = _angleSlider.Get();
  if (!slider) {
    // This branch is reached in every active frame, so the flag keeps the error to one log line
    // per component.
    if (!_warnedNoSlider) {
      _warnedNoSlider = true;
      platform::log::Error("{} on '{}': the field '_angleSlider' names no slider; the needle does not swing",
                           Type().name, GetSceneObject().GetName().View());
    }
    return;
  }
  slider->SetValue(slider->Value() + static_cast<float>(_angleStep));
  // Read back instead of computed, so the turn and the zone follow the value the slider really
  // holds. With a limit of 180 and a step of 4, a swing from 0 reaches 180 after 45 frames, the
  // step becomes -4 and the next frame gives 176.
  const float value = slider->Value();
  if (std::abs(value) >= static_cast<float>(_maxAngle)) _angleStep = -_angleStep;
  const int32_t m = MultiplierForValue(value);
  _multiplierValue = m;
  // The previous value begins at 0, which no zone yields, so the very first active frame reports
  // its multiplier even though nothing has moved between zones.
  if (m != _prevMultiplierValue) OnMultiplierValueChanged.Invoke(m);
  _prevMultiplierValue = m;
}

// ---------------------------------------------------------------------------
// RewardedMultiplierIndicator
// ---------------------------------------------------------------------------

void RewardedMultiplierIndicator::VisitFields(platform::FieldVisitor& v) { v.Field("indicatorSlider", indicatorSlider); }

void RewardedMultiplierIndicator::StartCount(platform::Delegate<int32_t> onMultiplierValueChanged) {
  MultiplierIndicator_Slider* slider = indicatorSlider.Get();
  if (!slider) {
    platform::log::Error("{} on '{}': the field 'indicatorSlider' names no multiplier slider", Type().name,
                         GetSceneObject().GetName().View());
    return;
  }
  slider->StartCount();
  slider->OnMultiplierValueChanged.Remove(onMultiplierValueChanged);
  slider->OnMultiplierValueChanged.Add(std::move(onMultiplierValueChanged));
}

void RewardedMultiplierIndicator::StopCount() {
  // The callback stays attached to the slider. It is silent while stopped because `OnUpdate`
  // returns before it can invoke anything.
  if (MultiplierIndicator_Slider* slider = indicatorSlider.Get()) slider->StopCount();
}

// ---------------------------------------------------------------------------
// Directional indicators
// ---------------------------------------------------------------------------

void DirectionalIndicator_Arc::VisitFields(platform::FieldVisitor& v) {
  v.Field("rollBar", rollBar);
  v.Field("pinContainer", pinContainer);
  v.Field("step", step, platform::Range{-3600.0f, 3600.0f});
  v.Field("smoothStep", smoothStep, platform::Range{0.0f, 10000.0f});
}

void DirectionalIndicator_Arc::OnUpdate() {
  const platform::ui::Slider* bar = rollBar.Get();
  if (!bar) return;
  float amount = bar->Value();
  if (smoothStep != 0.0f) {
    // The fixed step, not the frame time, although this runs every frame.
    const float factor = platform::Clamp01(GetRuntime()->Time().fixedDeltaTime * smoothStep);
    // Moves part of the way from the last shown amount to the slider's value. With a factor of 0.1
    // and a target of 100, the amount goes 0, 10, 19. The clamp keeps a large `smoothStep` from
    // overshooting the target.
    amount = smoothedAmount + (amount - smoothedAmount) * factor;
  }
  // Stored without smoothing too, so that switching `smoothStep` on later continues from the
  // current position.
  smoothedAmount = amount;
  const float maximum = bar->MaxValue();
  // A slider whose maximum is 0 has no scale to turn by: the needle stays upright.
  resultRotation.z = maximum != 0.0f ? amount / maximum * step : 0.0f;
  if (platform::ui::RectTransform* pin = pinContainer.Get())
    pin->GetTransform().SetLocalRotation(platform::Euler({0.0f, 0.0f, resultRotation.z}));
}

void DirectionalIndicator_Slider::VisitFields(platform::FieldVisitor& v) {
  v.Field("slider", slider);
  v.Field("toIncrease", toIncrease);
}

void DirectionalIndicator_Slider::SetValue(int32_t value) {
  // Negated in 64 bits because the lowest `int32_t` has no positive counterpart in 32 bits.
  if (platform::ui::Slider* s = slider.Get()) s->SetValue(static_cast<float>(toIncrease ? int64_t{value} : -int64_t{value}));
}

}  // namespace Templates::Ads
