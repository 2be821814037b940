/*
 * Computes what bars draw, how far a smoothing step goes and whether a bar has finished, from the
 * arguments alone and with no state kept between calls. The finish test and the ordinary visual
 * progress both rest on `Progress`, and the enumeration names feed the initialization report.
 */
#include "progress_bars/progress_rules.h"

#include "platform/log/log.h"

#include <cmath>

namespace ProgressBars {

std::string NameOf(FillDirection value) {
  switch (value) {
    case FillDirection::Original: return "Original";
    case FillDirection::Reverted: return "Reverted";
  }
  return std::to_string(static_cast<int32_t>(value));
}

std::string NameOf(VisualBehaviour value) {
  switch (value) {
    case VisualBehaviour::SameAsActual: return "SameAsActual";
    case VisualBehaviour::InvertedRelativeToActual: return "InvertedRelativeToActual";
  }
  return std::to_string(static_cast<int32_t>(value));
}

std::string NameOf(SmoothType value) {
  switch (value) {
    case SmoothType::None: return "None";
    case SmoothType::VisuallyOnly: return "VisuallyOnly";
    case SmoothType::ActuallyAndVisually: return "ActuallyAndVisually";
  }
  return std::to_string(static_cast<int32_t>(value));
}

float Progress(float minValue, float maxValue, float value) { return (value - minValue) / (maxValue - minValue); }

float VisualProgress(VisualBehaviour behaviour, float minValue, float maxValue, float value) {
  // For 20 to 120 and value 70 this draws (120 - 70 - 20) / 100 = 0.3, while the plain progress is
  // 0.5.
  if (behaviour == VisualBehaviour::InvertedRelativeToActual)
    return (maxValue - value - minValue) / (maxValue - minValue);
  return Progress(minValue, maxValue, value);
}

float MoveTowards(float current, float target, float maxStep) {
  const float step = maxStep > 0.0f ? maxStep : 0.0f;
  // Returning `target` itself prevents overshoot and lets the smoothing loops end on an exact
  // comparison: from 0.95 towards 1 with step 0.1 the result is 1, not 1.05.
  if (std::abs(target - current) <= step) return target;
  return current + (target > current ? step : -step);
}

FinishReached TestFinish(float minValue, float maxValue, float value, bool decrease) {
  if (minValue > maxValue) platform::log::Error(kRangeErrorLine);
  // A zero-width range is not logged: 0 to 0 with value 5 gives infinity and counts as finished
  // upwards, while value 0 gives NaN and fails both comparisons.
  const float p = Progress(minValue, maxValue, value);
  if (decrease) return p <= 0.0f ? FinishReached::CountedDown : FinishReached::None;
  return p >= 1.0f ? FinishReached::CountedUp : FinishReached::None;
}

std::string InitializationReport(std::string_view opening, float minValue, float maxValue, float value,
                                 bool decrease, VisualBehaviour behaviour, FillDirection direction) {
  return fmt::format(
      "{}\n MinValue = {}, MaxValue = {}, CurrentValue = {}.\n Is this progress decreasing?={}.\n Visual behaviour == "
      "{}\n Fill direction == {}",
      opening, minValue, maxValue, value, decrease ? "True" : "False", NameOf(behaviour), NameOf(direction));
}

}  // namespace ProgressBars
