/*
 * Supplies monotonic milliseconds, a clock moved by hand, and delayed callbacks that read
 * whichever clock they point at. Scheduling pushes an entry onto a heap ordered by due time;
 * draining first moves the due entries into a local list and only then calls them, so a callback
 * that schedules more cannot disturb the loop.
 */
#include "platform/time/clocks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace platform {

int64_t SteadyWallClock::NowMilliseconds() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Rounds to the nearest millisecond instead of truncating: 0.0166 s adds 17, not 16.
void ManualWallClock::AdvanceSeconds(double seconds) { now_ += static_cast<int64_t>(std::llround(seconds * 1000.0)); }

namespace {
// Min-heap on (due, sequence).
struct Later {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    // The standard heap functions keep the greatest element in front, so comparing by "later" puts
    // the earliest entry there.
    return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
  }
};
}  // namespace

void WallTimers::After(int64_t milliseconds, Callback callback) {
  heap_.push_back({clock_->NowMilliseconds() + milliseconds, nextSequence_++, std::move(callback)});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void WallTimers::RunDue(const std::function<void(const char* what)>& onError) {
  const int64_t now = clock_->NowMilliseconds();
  // Take the due entries out first: callbacks may schedule new ones.
  dueNow_.clear();
  while (!heap_.empty() && heap_.front().due <= now) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    dueNow_.push_back(std::move(heap_.back()));
    heap_.pop_back();
  }
  std::vector<Entry> running;
  running.swap(dueNow_);
  for (Entry& e : running) {
    try {
      if (e.callback) e.callback();
    } catch (const std::exception& ex) {
      onError(ex.what());
    } catch (...) {
      onError("unknown exception");
    }
  }
  running.clear();
  if (dueNow_.empty()) dueNow_.swap(running);  // keep the capacity for the next frame
}

}  // namespace platform
