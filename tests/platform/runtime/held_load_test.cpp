// A scene load whose scene is not ready yet holds the frames until it is: nothing of the
// game runs meanwhile, the picture of what is loaded goes on being drawn.

#include "platform/routine/routine.h"
#include "support/recorder.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <string>

namespace platform {
namespace {

using testing::ElementsAre;
using testing_support::Journal;

// Writes every moment, routine step and its view of the pointer into the journal.
class Busy : public Component {
 public:
  explicit Busy(Journal* j) : journal_(j) {}
  void OnStart() override { StartRoutine(Ticks()); }
  void OnPhysicsStep() override { journal_->push_back("physics-step"); }
  void OnUpdate() override {
    const InputState& in = GetRuntime()->Input();
    journal_->push_back(std::string("update") + (in.PointerPressedThisFrame() ? " pressed" : "") +
                        (in.PointerHeld() ? " held" : ""));
  }
  void OnLateUpdate() override { journal_->push_back("late-update"); }
  Routine Ticks() {
    for (;;) {
      co_await WaitForNextFrame{};
      journal_->push_back("routine");
    }
  }
  Journal* journal_;
};

class HeldLoad : public testing_support::RuntimeTest {
 protected:
  HeldLoad() {
    runtime_.SetDrawCallback([this] { journal_.push_back("draw"); });
    runtime_.Catalog().Add("Later", [this](Scene& s) {
      journal_.push_back("build Later");
      s.CreateObject("Arrived");
    });
    Load("Now", [this](Scene& s) { s.CreateObject("Busy").AddComponent<Busy>(&journal_); });
    runtime_.SetSceneReady([this](const SceneCatalog::Entry& e) {
      asked_.push_back(e.name);
      return e.name != "Later" || arrived_;
    });
    Frames(2);
    journal_.clear();
  }
  bool arrived_ = false;
  std::vector<std::string> asked_;
};

TEST_F(HeldLoad, FramesHoldWhileTheSceneIsNotReadyAndOnlyDraw) {
  const FrameTime before = runtime_.Time();
  runtime_.Timers().After(0, [this] { journal_.push_back("wall-clock"); });
  runtime_.LoadScene("Later");
  Frames(3, 0.05f);
  EXPECT_THAT(journal_, ElementsAre("draw", "draw", "draw"));
  EXPECT_TRUE(runtime_.IsWaitingForScene());
  EXPECT_TRUE(runtime_.HasPendingLoad());
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "Now");
  EXPECT_EQ(runtime_.Time().frameCount, before.frameCount);
  EXPECT_EQ(runtime_.Time().time, before.time);
  EXPECT_EQ(runtime_.Time().physicsStepCount, before.physicsStepCount);
  EXPECT_THAT(asked_, ElementsAre("Later", "Later", "Later"));

  arrived_ = true;
  journal_.clear();
  Frame();
  EXPECT_FALSE(runtime_.IsWaitingForScene());
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "Later");
  EXPECT_NE(runtime_.ActiveScene()->Find("Arrived"), nullptr);
  EXPECT_THAT(journal_, ElementsAre("build Later", "wall-clock", "draw"));
  EXPECT_EQ(runtime_.Time().frameCount, before.frameCount + 1);
}

TEST_F(HeldLoad, APressDuringTheHoldIsDroppedButTheHeldPointerIsKept) {
  runtime_.LoadScene("Later");
  Frame();
  runtime_.Input().PushPointerDown({3, 4});
  Frame();
  // Another load replaces the waiting one: the scene built then sees the finger held, and
  // no press that the held frames had.
  runtime_.LoadScene("Now");
  journal_.clear();
  Frames(2);
  EXPECT_FALSE(runtime_.IsWaitingForScene());
  Journal updates;
  for (const std::string& e : journal_)
    if (e.starts_with("update")) updates.push_back(e);
  EXPECT_THAT(updates, ElementsAre("update held", "update held"));
}

TEST_F(HeldLoad, AReadySceneAndFramesWithoutALoadAreNotHeld) {
  runtime_.LoadScene("Now");
  Frame();
  EXPECT_FALSE(runtime_.IsWaitingForScene());
  EXPECT_THAT(asked_, ElementsAre("Now")) << "asked only about a pending load";
  Frames(2);
  EXPECT_THAT(asked_, ElementsAre("Now"));
  EXPECT_THAT(testing_support::Only(journal_, "routine"), ElementsAre("routine", "routine"));
}

}  // namespace
}  // namespace platform
