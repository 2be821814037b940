// The frame phases run in their documented order, in headless runs as in the window.

#include "platform/routine/routine.h"
#include "support/recorder.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

using testing::ElementsAre;
using testing_support::Journal;

// Writes one journal entry from each moment it overrides and from a routine started in OnStart, so
// a whole frame reads as one list. The update entry also records whether a press queued before the
// frame is already visible to components.
class PhaseProbe : public Component {
 public:
  explicit PhaseProbe(Journal* j) : journal_(j) {}
  void OnStart() override {
    journal_->push_back("start");
    StartRoutine(Waits());
  }
  void OnPhysicsStep() override { journal_->push_back("physics-step"); }
  void OnUpdate() override {
    journal_->push_back(GetRuntime()->Input().PointerPressedThisFrame() ? "update(input seen)" : "update");
  }
  void OnLateUpdate() override { journal_->push_back("late-update"); }
  Routine Waits() {
    co_await WaitForNextFrame{};
    journal_->push_back("routine-next-frame");
    co_await WaitForEndOfFrame{};
    journal_->push_back("routine-end-of-frame");
  }
  Journal* journal_;
};

// Service<ServiceProbe>() builds it from the runtime alone, so the journal cannot come through the
// constructor. journal_ must be set before the first Frame, because both hooks write through it
// unchecked.
class ServiceProbe : public RuntimeService {
 public:
  explicit ServiceProbe(Runtime&) {}
  void AfterInput(Runtime&) override { journal_->push_back("service-after-input"); }
  void CollisionStep(Runtime&, float) override { journal_->push_back("collision"); }
  Journal* journal_ = nullptr;
};

class PhaseOrder : public testing_support::RuntimeTest {};

TEST_F(PhaseOrder, OneFrameRunsEveryPhaseInOrder) {
  Journal& j = journal_;
  runtime_.Service<ServiceProbe>().journal_ = &j;
  runtime_.SetDrawCallback([&] { j.push_back("draw"); });
  runtime_.Catalog().Add("Level", [&](Scene& s) {
    j.push_back("load");
    s.CreateObject("Probe").AddComponent<PhaseProbe>(&j);
  });
  runtime_.LoadScene("Level");
  runtime_.Timers().After(0, [&] { j.push_back("wall-clock"); });
  Frame(0.02f);
  // The load itself happens inside this frame. No "physics-step" appears although the collision
  // step ran: physics comes before "start", and the probe had not started by then.
  EXPECT_THAT(j, ElementsAre("load", "service-after-input", "collision", "start", "update", "wall-clock",
                             "late-update", "draw"));
  j.clear();
  runtime_.Input().PushPointerDown({5, 5});
  Frame(0.02f);
  // The routine suspended in the first frame's OnStart resumes after the update, and its second
  // wait ends only once "draw" is done.
  EXPECT_THAT(j, ElementsAre("service-after-input", "physics-step", "collision", "update(input seen)", "routine-next-frame",
                             "late-update", "draw", "routine-end-of-frame"));
}

TEST_F(PhaseOrder, PhysicsStepsFollowScaledTimeInFixedSteps) {
  Journal& j = journal_;
  Load("Level", [&](Scene& s) { s.CreateObject("Probe").AddComponent<PhaseProbe>(&j); });
  Frame(0.02f);  // start frame: not yet in the physics list
  j.clear();
  Frame(0.05f);  // 2 steps, 0.01 s carried over
  Frame(0.01f);  // 1 more
  // With a step of 0.02 s the count is 2 + 1: the carried 0.01 s and the next frame's 0.01 s make
  // up the third step.
  EXPECT_EQ(testing_support::Only(j, "physics-step").size(), 3u);
  j.clear();
  runtime_.SetTimeScale(0.0f);
  Frames(10, 0.05f);
  EXPECT_TRUE(testing_support::Only(j, "physics-step").empty());
  runtime_.SetTimeScale(1.0f);
  j.clear();
  Frame(5.0f);  // a very long frame is capped at the maximum frame time
  // The capped 1/3 s holds 16 whole steps of 0.02 s, and time carried over can add one more, so 17
  // is the upper bound. Only the scaled delta is capped; the unscaled one keeps the full 5 s.
  EXPECT_LE(testing_support::Only(j, "physics-step").size(), 17u);
  EXPECT_NEAR(runtime_.Time().deltaTime, 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(runtime_.Time().unscaledDeltaTime, 5.0f, 1e-6f);
}

class AuthoringTool : public Component {
 public:
  static constexpr bool kRunsInAuthoring = true;
  explicit AuthoringTool(Journal* j) : journal_(j) {}
  void OnUpdate() override { journal_->push_back(GetRuntime()->IsPlaying() ? "tool-play" : "tool-authoring"); }
  Journal* journal_;
};

class Authoring : public testing_support::RuntimeTest {
 protected:
  Authoring() : RuntimeTest(RunMode::Authoring) {}
};

TEST_F(Authoring, OnlyComponentsMarkedForAuthoringRun) {
  Journal& j = journal_;
  Load("Level", [&](Scene& s) {
    SceneObject& o = s.CreateObject("O");
    o.AddComponent<testing_support::Recorder>(&j, "game");
    o.AddComponent<AuthoringTool>(&j);
  });
  Frames(2);
  // One entry per frame from the marked tool. The unmarked Recorder leaves nothing at all, not
  // even OnCreated.
  EXPECT_THAT(j, ElementsAre("tool-authoring", "tool-authoring"));
}

}  // namespace
}  // namespace platform
