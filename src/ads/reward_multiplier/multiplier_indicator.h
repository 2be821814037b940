#pragma once
/// The swinging multiplier of the reward screen and the components that show it.
///
/// `MultiplierIndicator_Slider` swings a slider's value back and forth while active, by
/// `_angleStep` slider units every frame (per frame, not per second: the speed follows
/// the frame rate), turning wherever |value| reaches `_maxAngle`. The value's zone gives
/// the multiplier (`MultiplierForValue`): ×5 up to 50 either side, ×4 up to 100, ×3 up to
/// 140, ×2 beyond; each change is told through `OnMultiplierValueChanged`, and the first
/// active frame always tells one. Starting and stopping keep the value and the multiplier.
///
/// `RewardedMultiplierIndicator` is the thin front the reward screen talks to.
/// `DirectionalIndicator_Arc` turns a needle by the slider's value (optionally smoothed);
/// `DirectionalIndicator_Slider` sets a slider's value with a direction.

#include "platform/events/event.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"

#include <cstdint>

namespace Templates::Ads {

/// The multiplier of a slider value: 5 for |v| <= 50, 4 for |v| <= 100, 3 for |v| <= 140,
/// else 2 (bounds inclusive; NaN gives 2).
int32_t MultiplierForValue(float value);

class MultiplierIndicator_Slider : public platform::Component {
 public:
  // Editor-set.
  /// Turning point of the swing, slider units (should lie inside the slider's range).
  int32_t _maxAngle = 180;
  /// Slider units moved each frame; its sign is the direction.
  int32_t _angleStep = 4;
  platform::Ref<platform::ui::Slider> _angleSlider;

  /// Told each new multiplier.
  platform::Event<int32_t> OnMultiplierValueChanged;

  void StartCount() { _isActive = true; }
  void StopCount() { _isActive = false; }
  bool IsActive() const { return _isActive; }
  int32_t MultiplierValue() const { return _multiplierValue; }

  void OnStart() override;
  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  bool _isActive = false;
  int32_t _multiplierValue = 1;
  int32_t _prevMultiplierValue = 0;
  bool _warnedNoSlider = false;
};

class RewardedMultiplierIndicator : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<MultiplierIndicator_Slider> indicatorSlider;

  /// Starts the swing, then adds `onMultiplierValueChanged` to the slider's callback
  /// (once: starting again does not add it a second time).
  void StartCount(platform::Delegate<int32_t> onMultiplierValueChanged);
  /// Stops the swing.
  void StopCount();

  void VisitFields(platform::FieldVisitor& v) override;
};

class DirectionalIndicator_Arc : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<platform::ui::Slider> rollBar;
  /// The needle's rectangle; turned about z.
  platform::Ref<platform::ui::RectTransform> pinContainer;
  /// Degrees of turn at the slider's maximum value.
  float step = -90.0f;
  /// 0: the needle follows the slider exactly; else it closes the gap by
  /// (physics step length × smoothStep) of it each frame.
  float smoothStep = 0.0f;

  float SmoothedAmount() const { return smoothedAmount; }

  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  float smoothedAmount = 0.0f;
  platform::Vector3 resultRotation{0.0f};
};

class DirectionalIndicator_Slider : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<platform::ui::Slider> slider;
  bool toIncrease = true;

  /// Sets the slider's value to `value`, or to −`value` when not `toIncrease`.
  void SetValue(int32_t value);
  void ChangeDirection() { toIncrease = !toIncrease; }

  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace Templates::Ads
