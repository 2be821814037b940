#pragma once
/// The gift screen's bar: a world-object line bar (progress_bars/go_line_progress_bar.h)
/// over the range 0..1 with a percentage text that counts up to each new value.
///
/// `Initialize(p)` takes the gift's progress in percent: the text shows p followed by "%"
/// (a whole value without decimals: "40%", else at most two: "37.5%") and the bar stands
/// at p / 100. `UpdateVisualProgress(p)` hands p / 100, clamped to 0..1, to the bar (which
/// moves by its own smoothing settings) and counts the text from the last value to the new
/// one in about a second, one whole number per physics step, ending on the new value
/// truncated ("100%" for a progress of 110). A new update stops a count still running and
/// counts on from the number last shown. A stored progress outside 0..100 at
/// initialization shows as its nearest bound, so the bar never starts full (a full bar
/// would count down from then on). Main thread only.

#include "platform/routine/routine.h"
#include "platform/ui/text.h"
#include "progress_bars/go_line_progress_bar.h"

#include <string>

namespace Templates::ItemSystems::GiftSystem::UI {

class NextGiftProgressBar : public ProgressBars::GOLineProgressBar {
 public:
  /// Seconds the text takes to count from one value to the next.
  static constexpr float kTextCountSeconds = 1.0f;

  NextGiftProgressBar() = default;
  /// A copy keeps the settings and the values shown, not a running count.
  NextGiftProgressBar(const NextGiftProgressBar& other)
      : IProgressBar(other),
        GOLineProgressBar(other),
        progressText(other.progressText),
        _lastProgress(other._lastProgress),
        _currentProgress(other._currentProgress) {}

  // Editor-set.
  platform::Ref<platform::ui::Text> progressText;  ///< the percentage

  /// Shows `giftReceiveProgress` (percent) at once, text and bar.
  void Initialize(float giftReceiveProgress);
  /// Moves the bar to `giftReceiveProgress` (percent) and counts the text up to it.
  void UpdateVisualProgress(float giftReceiveProgress);

  /// The fractions the text shows at rest and counts towards (tests, tools).
  float LastProgress() const { return _lastProgress; }
  float TargetProgress() const { return _currentProgress; }

  void VisitFields(platform::FieldVisitor& v) override;

  using GOLineProgressBar::Initialize;

 private:
  void AnimateProgressText();
  platform::Routine CountText();
  void ShowPercent(float percent);

  float _lastProgress = 0.0f;
  float _currentProgress = 0.0f;
  platform::RoutineHandle textRoutine_;
  platform::WaitForPhysicsStep waitForStep_;
};

/// "40%" for 40, "37.5%" for 37.5: at most two decimals, none for a whole number.
std::string PercentText(float percent);

}  // namespace Templates::ItemSystems::GiftSystem::UI
