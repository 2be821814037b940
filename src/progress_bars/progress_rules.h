#pragma once
/// The rules every progress bar applies: the progress formula, the visual progress of line
/// bars, the move-towards step of smoothing, the finish test and the initialization report.

#include "progress_bars/progress_bar.h"

#include <string>
#include <string_view>

namespace ProgressBars {

/// The error line of a finish check on a bar whose minimum lies above its maximum (the text
/// is the game's own, inverted as it is).
inline constexpr const char* kRangeErrorLine = "MinValue needs to be greater than MaxValue";

/// (value − min) / (max − min), not clamped; infinite or NaN for a range of zero width.
float Progress(float minValue, float maxValue, float value);

/// What a line bar draws: the progress, or with `InvertedRelativeToActual`
/// (max − value − min) / (max − min) (which is 1 − progress only when min is 0).
/// A value outside the enumeration draws the progress.
float VisualProgress(VisualBehaviour behaviour, float minValue, float maxValue, float value);

/// From `current` towards `target` by at most `maxStep` (a negative step counts as 0):
/// `target` when it is that close, else `current` moved by `maxStep` towards it.
float MoveTowards(float current, float target, float maxStep);

/// Which end a finish check reached.
enum class FinishReached { None, CountedDown, CountedUp };

/// The finish test of an unfinished bar: logs `kRangeErrorLine` when min > max (and goes
/// on), then reports whether a counting-down bar reached progress ≤ 0 or another bar
/// progress ≥ 1. A progress that is NaN reaches neither.
FinishReached TestFinish(float minValue, float maxValue, float value, bool decrease);

/// The initialization report: `opening`, then the values, the decrease flag, the visual
/// behaviour and the fill direction, each on its own line. Numbers in their shortest form
/// (100, 0.5), the flag as True or False, enumerations by name.
std::string InitializationReport(std::string_view opening, float minValue, float maxValue, float value,
                                 bool decrease, VisualBehaviour behaviour, FillDirection direction);

}  // namespace ProgressBars
