#include "economy/gift_screen/next_gift_progress_bar.h"

#include "platform/runtime/runtime.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Templates::ItemSystems::GiftSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::GiftSystem::UI::NextGiftProgressBar)

namespace {
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Truncated towards zero, after the float error of a percent that went through a fraction
// of 1 (29 / 100 × 100 may come back as 28.999998) is taken off.
float TruncatePercent(float percent) { return std::trunc(percent + (percent < 0.0f ? -1e-3f : 1e-3f)); }
}  // namespace

std::string PercentText(float percent) {
  if (!std::isfinite(percent)) percent = 0.0f;
  // Two decimals at most; a fraction of 1/100 written back as percent may carry a float's
  // last-digit error (0.35f × 100), which the rounding hides.
  std::string number = fmt::format("{:.2f}", percent);
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  if (number == "-0") number = "0";
  return number + "%";
}

void NextGiftProgressBar::VisitFields(platform::FieldVisitor& v) {
  GOLineProgressBar::VisitFields(v);
  v.Field("progressText", progressText);
}

void NextGiftProgressBar::ShowPercent(float percent) {
  if (platform::ui::Text* text = progressText.Get()) text->text = PercentText(percent);
}

void NextGiftProgressBar::Initialize(float giftReceiveProgress) {
  if (platform::Runtime* rt = GetRuntime()) rt->Routines().Stop(textRoutine_);
  textRoutine_ = {};
  _lastProgress = Clamp01(giftReceiveProgress / 100.0f);
  _currentProgress = _lastProgress;
  ShowPercent(_lastProgress * 100.0f);
  GOLineProgressBar::Initialize(0.0f, 1.0f, _lastProgress);
}

void NextGiftProgressBar::UpdateVisualProgress(float giftReceiveProgress) {
  _currentProgress = Clamp01(giftReceiveProgress / 100.0f);
  UpdateCurrentProgress(_currentProgress);
  AnimateProgressText();
}

void NextGiftProgressBar::AnimateProgressText() {
  platform::Runtime* rt = GetRuntime();
  if (rt && rt->Routines().IsRunning(textRoutine_)) {
    // Count on from what the player reads now instead of jumping back to the old start.
    if (const platform::ui::Text* text = progressText.Get()) {
      const float shown = std::strtof(text->text.c_str(), nullptr);
      _lastProgress = Clamp01(shown / 100.0f);
    }
    rt->Routines().Stop(textRoutine_);
  }
  textRoutine_ = {};
  if (!IsActiveAndEnabled()) {
    // A routine cannot run on an inactive bar: show the end of the count at once.
    ShowPercent(TruncatePercent(_currentProgress * 100.0f));
    _lastProgress = _currentProgress;
    return;
  }
  textRoutine_ = StartRoutine(CountText());
}

platform::Routine NextGiftProgressBar::CountText() {
  const float step = GetRuntime()->Time().fixedDeltaTime;
  const float from = _lastProgress * 100.0f;
  const float to = _currentProgress * 100.0f;
  float timer = 0.0f;
  do {
    timer += step;
    const float t = std::clamp(timer / kTextCountSeconds, 0.0f, 1.0f);
    ShowPercent(TruncatePercent(from + (to - from) * t));
    co_await waitForStep_;
  } while (timer < kTextCountSeconds);
  _lastProgress = _currentProgress;
  textRoutine_ = {};
}

}  // namespace Templates::ItemSystems::GiftSystem::UI
