/*
 * Tests wall-clock timers against a clock that moves only by hand. After stores a callback with
 * its delay, and callbacks run inside RunDue, which passes the text of a thrown exception to the
 * given handler.
 */
#include "platform/time/clocks.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

using testing::ElementsAre;

TEST(WallTimers, RunDueCallbacksInDueOrderAndKeepTheRest) {
  ManualWallClock clock;
  WallTimers timers(clock);
  std::vector<int> order;
  timers.After(300, [&] { order.push_back(3); });
  timers.After(100, [&] { order.push_back(1); });
  timers.After(100, [&] { order.push_back(2); });  // ties keep scheduling order
  auto noError = [](const char* what) { FAIL() << what; };
  // One short of 100 nothing is due; the next step reaches 100 exactly, which is enough.
  clock.Advance(99);
  timers.RunDue(noError);
  EXPECT_TRUE(order.empty());
  clock.Advance(1);
  timers.RunDue(noError);
  EXPECT_THAT(order, ElementsAre(1, 2));
  EXPECT_EQ(timers.Pending(), 1u);
}

TEST(WallTimers, CallbackScheduledWhileRunningWaitsAndErrorsDoNotStopOthers) {
  ManualWallClock clock;
  WallTimers timers(clock);
  std::vector<std::string> log;
  timers.After(0, [&] {
    log.push_back("first");
    // Due at once, yet left for the next RunDue, so a callback that reschedules itself cannot trap
    // one call.
    timers.After(0, [&] { log.push_back("scheduled inside"); });
    throw std::runtime_error("oops");
  });
  timers.After(0, [&] { log.push_back("second"); });
  std::vector<std::string> errors;
  timers.RunDue([&](const char* what) { errors.emplace_back(what); });
  EXPECT_THAT(log, ElementsAre("first", "second"));
  EXPECT_THAT(errors, ElementsAre("oops"));
  timers.RunDue([&](const char* what) { errors.emplace_back(what); });
  EXPECT_THAT(log, ElementsAre("first", "second", "scheduled inside"));
}

}  // namespace
}  // namespace platform
