// Timed routines: the clocks they wait on, nesting, stopping, errors.

#include "platform/routine/routine.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

using testing::ElementsAre;

// Adds nothing to Component, so it serves as an owner whose own behaviour cannot affect a result.
class Plain : public Component {};

class Routines : public testing_support::RuntimeTest {
 protected:
  // Builds the level and its object on the first call and returns the same component after that,
  // so the routines of one test share an owner. The object's name matters: the exception test
  // looks for 'Owner' in the log.
  Component& Owner() {
    if (!owner_) {
      Scene& s = Load("Level", [](Scene&) {});
      owner_ = &s.CreateObject("Owner").AddComponent<Plain>();
    }
    return *owner_;
  }
  Component* owner_ = nullptr;
  // Routines still running when the runtime goes write to these: they must outlive it.
  int alive_ = 0, ticks_ = 0, ticksB_ = 0;
};

// Takes a pointer to the clock so that the time is read when the routine resumes, not when it is
// created.
Routine AfterScaled(float seconds, double* firedAt, const FrameTime* t) {
  co_await WaitForSeconds{seconds};
  *firedAt = t->time;
}
Routine AfterReal(float seconds, double* firedAt, const FrameTime* t) {
  co_await WaitForSecondsRealtime{seconds};
  *firedAt = t->unscaledTime;
}

TEST_F(Routines, ScaledWaitStopsAtTimeScaleZeroAndRealWaitDoesNot) {
  double scaled = -1, real = -1;
  Owner().StartRoutine(AfterScaled(1.0f, &scaled, &runtime_.Time()));
  Owner().StartRoutine(AfterReal(1.0f, &real, &runtime_.Time()));
  // Set after both routines have begun their waits, so the change must reach a wait already under
  // way.
  runtime_.SetTimeScale(0.0f);
  RunFor(3.0f);
  EXPECT_EQ(scaled, -1) << "scaled time did not move";
  // A wait ends on a frame, which may come up to one frame after the exact second; hence the
  // tolerance.
  EXPECT_NEAR(real, 1.0, kFrame + 1e-6);
  runtime_.SetTimeScale(1.0f);
  RunFor(1.1f);
  EXPECT_NEAR(scaled, 1.0, kFrame + 1e-6);
}

TEST_F(Routines, WaitBegunInAFrameNeverEndsInThatFrame) {
  double fired = -1;
  // Zero seconds is the edge case: the wait is due as soon as it begins, yet the routine must
  // still suspend until the next frame.
  Owner().StartRoutine(AfterScaled(0.0f, &fired, &runtime_.Time()));
  EXPECT_EQ(fired, -1) << "nothing runs inside the start call after the wait";
  const uint64_t frame = runtime_.Time().frameCount;
  Frame();
  EXPECT_GE(fired, 0.0);
  EXPECT_EQ(runtime_.Time().frameCount, frame + 1);
}

// The name is taken by value because the coroutine outlives the call: a reference to the caller's
// temporary string would dangle by the time the wait ends.
Routine Record(std::vector<std::string>* out, std::string name, float seconds) {
  co_await WaitForSeconds{seconds};
  out->push_back(name);
}

TEST_F(Routines, ShorterWaitStartedInTheSameFrameEndsFirst) {
  std::vector<std::string> order;
  // The longer wait is started first, so finishing in start order would give "two", "one" and
  // fail.
  Owner().StartRoutine(Record(&order, "two", 2.0f));
  Owner().StartRoutine(Record(&order, "one", 1.0f));
  RunFor(2.5f);
  EXPECT_THAT(order, ElementsAre("one", "two"));
}

Routine Inner(std::vector<int>* steps) {
  steps->push_back(2);
  co_await WaitForNextFrame{};
  steps->push_back(3);
}
Routine Outer(std::vector<int>* steps) {
  steps->push_back(1);
  // Awaiting a routine runs it at once up to its first wait, so 1 and 2 are both recorded before
  // StartRoutine returns.
  co_await Inner(steps);
  steps->push_back(4);
  WaitForNextFrame next;  // one wait object reused
  co_await next;
  co_await next;
  steps->push_back(5);
}

TEST_F(Routines, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
  std::vector<int> steps;
  Owner().StartRoutine(Outer(&steps));
  EXPECT_THAT(steps, ElementsAre(1, 2));
  // Inner resumes, records 3 and ends; Outer goes on within the same frame, records 4 and stops at
  // its first wait on the reused object.
  Frame();
  EXPECT_THAT(steps, ElementsAre(1, 2, 3, 4));
  // This frame only ends the first of the two waits and begins the second. A reused wait that
  // still counted as finished would record 5 here.
  Frame();
  EXPECT_THAT(steps, ElementsAre(1, 2, 3, 4));
  Frame();
  EXPECT_THAT(steps, ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(runtime_.Routines().RunningCount(), 0u);
}

// The wait comes first so that the exception is thrown in a later frame, when StartRoutine has
// already returned.
Routine FailsLater() {
  co_await WaitForNextFrame{};
  throw std::runtime_error("bad data");
}
Routine CatchesNested(bool* caught) {
  try {
    co_await FailsLater();
  } catch (const std::runtime_error&) {
    *caught = true;
  }
}

TEST_F(Routines, ExceptionsPropagateThroughNestingOrAreLoggedAtTheTop) {
  bool caught = false;
  Owner().StartRoutine(CatchesNested(&caught));
  Owner().StartRoutine(FailsLater());
  Frame();
  EXPECT_TRUE(caught);
  // The same failure happens twice, once nested and once at the top. Exactly one log entry shows
  // that the caught one is not reported.
  EXPECT_EQ(log_.CountContaining("on 'Owner' failed: bad data"), 1);
  EXPECT_EQ(runtime_.Routines().RunningCount(), 0u);
}

// Counts the routine locals that exist. Copying is deleted because a copy would lower the count
// without having raised it.
struct Tracker {
  int* alive;
  explicit Tracker(int* a) : alive(a) { ++*alive; }
  Tracker(const Tracker&) = delete;
  ~Tracker() { --*alive; }
};
// The loop has no exit, so the tracker is destroyed only when the suspended coroutine itself is.
Routine Forever(int* alive, int* ticks) {
  Tracker t(alive);
  for (;;) {
    co_await WaitForNextFrame{};
    ++*ticks;
  }
}

TEST_F(Routines, DeactivatingOrDestroyingTheObjectStopsItsRoutinesAndFreesTheirLocals) {
  Scene& s = Load("Level", [](Scene&) {});
  Component& a = s.CreateObject("A").AddComponent<Plain>();
  Component& b = s.CreateObject("B").AddComponent<Plain>();
  int& alive = alive_;
  int& ticksA = ticks_;
  int& ticksB = ticksB_;
  a.StartRoutine(Forever(&alive, &ticksA));
  b.StartRoutine(Forever(&alive, &ticksB));
  Frames(2);
  EXPECT_EQ(alive, 2);
  // The count must fall from 2 to 1 inside this call; no frame runs before the check.
  a.GetSceneObject().SetActive(false);
  EXPECT_EQ(alive, 1);
  runtime_.Destroy(b.GetSceneObject());
  EXPECT_EQ(alive, 0);
  Frames(2);
  EXPECT_EQ(ticksA, 2);
  EXPECT_EQ(ticksB, 2);
  // Reactivation does not bring a stopped routine back; starting one on an inactive object fails.
  a.GetSceneObject().SetActive(false);
  EXPECT_THROW(a.StartRoutine(Forever(&alive, &ticksA)), std::logic_error);
  EXPECT_EQ(alive, 0);
}

// A component counts its routines in a byte that stays at its top once it gets there:
// past that many, deactivation must still stop every one of them.
TEST_F(Routines, DeactivationStopsEvenMoreRoutinesThanTheCountHolds) {
  Scene& s = Load("Level", [](Scene&) {});
  Component& a = s.CreateObject("A").AddComponent<Plain>();
  for (int i = 0; i < 256; ++i) a.StartRoutine(Forever(&alive_, &ticks_));  // a byte that wrapped would read 0
  Frames(1);
  EXPECT_EQ(alive_, 256);
  a.GetSceneObject().SetActive(false);
  EXPECT_EQ(alive_, 0);
  // Starts again after the count has been at its top: a single new routine must still be found and
  // stopped, this time by destroying the component instead of deactivating the object.
  a.GetSceneObject().SetActive(true);
  a.StartRoutine(Forever(&alive_, &ticks_));
  runtime_.Destroy(a);
  EXPECT_EQ(alive_, 0);
}

TEST_F(Routines, DisablingTheComponentAloneKeepsItsRoutines) {
  Owner().StartRoutine(Forever(&alive_, &ticks_));
  // Unlike deactivating the object, this leaves the routine running: three frames give three
  // ticks.
  Owner().SetEnabled(false);
  Frames(3);
  EXPECT_EQ(ticks_, 3);
}

// The handle comes by pointer because it is assigned only when StartRoutine returns. The first
// wait ensures that it is set before it is read.
Routine StopsItself(Component* c, RoutineHandle* self, int* after) {
  co_await WaitForNextFrame{};
  c->StopRoutine(*self);
  ++*after;  // runs on until its next wait
  co_await WaitForNextFrame{};
  ++*after;
}

TEST_F(Routines, RoutineStoppedFromInsideEndsAtItsNextWait) {
  RoutineHandle h;
  int after = 0;
  h = Owner().StartRoutine(StopsItself(&Owner(), &h, &after));
  // The first frame stops the routine and still raises the counter to 1; the other two would raise
  // it to 2 if the routine were resumed.
  Frames(3);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(runtime_.Routines().IsRunning(h));
}

Routine PhysicsAndEnd(std::vector<std::string>* out, const FrameTime* t) {
  // The flag is read right after resuming, so it tells whether the routine continues within the
  // step or outside it.
  co_await WaitForPhysicsStep{};
  out->push_back(t->inPhysicsStep ? "after-step" : "not-in-step");
  co_await WaitForEndOfFrame{};
  out->push_back("end-of-frame");
}

TEST_F(Routines, PhysicsStepAndEndOfFrameWaits) {
  std::vector<std::string> out;
  Owner().StartRoutine(PhysicsAndEnd(&out, &runtime_.Time()));
  Frame(0.02f);  // exactly one physics step
  EXPECT_THAT(out, ElementsAre("after-step", "end-of-frame"));
}

}  // namespace
}  // namespace platform
