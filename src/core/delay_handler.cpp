/*
 * Runs an action later, either through a coroutine started on this object or through a timer of
 * the runtime. The coroutines wait and then call the action; the asynchronous call first turns
 * seconds into milliseconds and settles negative and zero delays itself.
 */
#include "core/delay_handler.h"

#include <cmath>
#include <exception>

namespace Templates {

SHEARBALL_COMPONENT(Templates::DelayHandler)

namespace {
void ReportAsyncError(std::string_view what) {
  platform::log::Error("Exception in a delayed asynchronous call: {}", what);
}
}  // namespace

void DelayHandler::DelayedCallRoutine(float delay, Action action) { StartRoutine(WaitScaled(delay, std::move(action))); }

void DelayHandler::DelayedCallRoutineRealtime(float delay, Action action) {
  StartRoutine(WaitRealtime(delay, std::move(action)));
}

// The action is taken by value so that the coroutine keeps its own copy through the wait; a
// reference could dangle.
platform::Routine DelayHandler::WaitScaled(float delay, Action action) {
  co_await platform::WaitForSeconds{delay};
  if (action) action();
}

platform::Routine DelayHandler::WaitRealtime(float delay, Action action) {
  co_await platform::WaitForSecondsRealtime{delay};
  if (action) action();
}

void DelayHandler::DelayedCallAsync(float delay, Action action) {
  // 1.5 s gives 1500; 0.0004 s gives 0 and runs at once, as does -0.0004 s, which also rounds to
  // 0.
  const long long milliseconds = std::llround(static_cast<double>(delay) * 1000.0);
  if (milliseconds < 0) {
    ReportAsyncError("the delay must not be negative (got " + std::to_string(delay) + " s)");
    return;
  }
  auto complete = [action = std::move(action)] {
    if (!action) throw std::invalid_argument("the action to call is missing");
    action();
  };
  if (milliseconds == 0) {
    try {
      complete();
    } catch (const std::exception& e) {
      ReportAsyncError(e.what());
    }
    return;
  }
  GetRuntime()->Timers().After(milliseconds, std::move(complete));
}

}  // namespace Templates
