// Opening and closing a level: the start camera flight and its timeline, the tap prompt and
// which taps start the match, and the finish trigger on the wall clock.

#include "level_flow_fixture.h"

#include "gameplay/match/cameras.h"
#include "level_flow/finish.h"
#include "level_flow/start_camera_animation.h"
#include "level_flow/start_on_click.h"
#include "platform/graphics/camera.h"
#include "platform/physics/colliders.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"

#include <gmock/gmock.h>

namespace flow_test {
namespace {

using Templates::LevelManagement::Finish;
using Templates::LevelManagement::StartCameraAnimation;
using Templates::LevelManagement::StartOnClick;

// The camera is built at `kPlaying` and must return there. `kViewpoint` is higher, at y = 30
// against 5, which the arc check in the flight test relies on.
const platform::Vector3 kPlaying{0, 5, -10};
const platform::Vector3 kViewpoint{0, 30, -40};

class LevelStart : public LevelFlowTest {
 protected:
  LevelStart() {
    // Runs each time the level scene is built, so the pointers it sets refer to the objects of the
    // latest load.
    extra_ = [this](platform::Scene& s) {
      platform::SceneObject& target = s.CreateObject("Player");
      camera_ = &s.CreateObject("Main Camera");
      camera_->SetTag(platform::Camera::kMainCameraTag);
      camera_->GetTransform().SetPosition(kPlaying);
      camera_->AddComponent<platform::Camera>();
      follow_ = &camera_->AddComponent<GameCore::TargetCam>();
      follow_->_target = &target;
      platform::SceneObject& view = s.CreateObject("Start view");
      view.GetTransform().SetPositionAndRotation(kViewpoint, platform::Euler({30, 0, 0}));
      flight_ = &view.AddComponent<StartCameraAnimation>();
      // `ui_` is read while the scene is being built, so a test sets it before calling Begin. With
      // it the prompt is the box inside the canvas; without it, a bare object with no picture.
      if (ui_) BuildUi(s);
      prompt_ = &(promptObject_ ? *promptObject_ : s.CreateObject("Tap to start"));
      prompt_->AddComponent<StartOnClick>();
    };
    SetQueue({"Level"});
  }

  // A portrait screen: the joystick's region over the lower 40 %, a shop button at the top
  // left, a blocking panel at the top right, the prompt's picture in the middle.
  void BuildUi(platform::Scene& s) {
    using namespace platform::ui;
    platform::SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    // Places a box by its lower left corner, measured from the parent's lower left corner. The
    // hand thus covers x 340 to 440 and y 900 to 1000 on the screen, and a tap at (390, 950) hits
    // its middle.
    auto box = [&](platform::SceneObject& parent, const char* name, platform::Vector2 min, platform::Vector2 size) -> platform::SceneObject& {
      platform::SceneObject& o = CreateChild(s, parent, name);
      PlaceAt(o, {0, 0}, min, size, /*pivot=*/{0, 0});
      return o;
    };
    box(canvas, "Steer", {0, 0}, {1080, 768}).AddComponent<Joystick>();
    platform::SceneObject& shop = box(canvas, "Shop", {0, 1700}, {200, 200});
    shop.AddComponent<Image>();
    shop.AddComponent<Button>().onClick.Add([this] { clicks_.push_back("shop"); });
    // An image without a button: it takes the pointer but has no click of its own, which separates
    // blocking a tap from handling it.
    box(canvas, "Panel", {800, 1700}, {280, 200}).AddComponent<Image>();
    promptObject_ = &box(canvas, "Tap to start", {340, 900}, {400, 200});
    platform::SceneObject& hand = box(*promptObject_, "Hand", {0, 0}, {100, 100});
    hand.AddComponent<Image>();
  }

  // Listens on the current scene's hub only. Each load brings a new hub, so this has to be called
  // again after it.
  void CountStarts() {
    Hub().OnStartGame.Add(platform::Delegate<>([this] { ++starts_; }));
  }
  // Press and release fall in separate frames, so a tap moves the game on by two frames.
  void Tap(platform::Vector2 at) {
    runtime_.Input().PushPointerDown(at);
    Frame();
    runtime_.Input().PushPointerUp(at);
    Frame();
  }
  // Scaled seconds since the level's first frame.
  double SceneTime() const { return runtime_.Time().time - startTime_; }
  // The level is loaded first: only then does the hub to listen on exist. `startTime_` is taken
  // after the first frame, which makes SceneTime count from there.
  void Begin() {
    StartStoredLevel();
    startTime_ = runtime_.Time().time;
    CountStarts();
  }

  bool ui_ = false;
  platform::SceneObject* camera_ = nullptr;
  platform::SceneObject* prompt_ = nullptr;
  platform::SceneObject* promptObject_ = nullptr;
  GameCore::TargetCam* follow_ = nullptr;
  StartCameraAnimation* flight_ = nullptr;
  double startTime_ = 0;
  int starts_ = 0;
  std::vector<std::string> clicks_;
};

TEST_F(LevelStart, TheFlightShowsTheViewpointJumpsHomeAndEndsAtTwoPointSixSeconds) {
  Begin();
  EXPECT_EQ(camera_->GetTransform().Position(), kViewpoint) << "placed when the flight was created";
  EXPECT_FALSE(follow_->IsActive()) << "the follow camera waits";
  EXPECT_FALSE(prompt_->ActiveSelf());
  const float frame = kFrame;
  // A value of -1 means the stage has not been seen yet; each time is set once, in the first frame
  // that shows the stage.
  double flightStarted = -1, landed = -1, ended = -1;
  float highest = kViewpoint.y;
  while (SceneTime() < 3.5) {
    Frame();
    const platform::Vector3 p = camera_->GetTransform().Position();
    // Exact comparison is intended: the camera must not move at all during the wait, and on
    // landing it must be at exactly `kPlaying`.
    if (flightStarted < 0 && p != kViewpoint) flightStarted = SceneTime();
    if (flightStarted >= 0 && landed < 0) highest = std::max(highest, p.y);
    if (landed < 0 && p == kPlaying) landed = SceneTime();
    if (ended < 0 && flight_->IsEnded()) {
      ended = SceneTime();
      EXPECT_TRUE(prompt_->ActiveSelf()) << "the prompt shows at the same moment";
    }
    if (ended < 0) {
      EXPECT_FALSE(prompt_->ActiveSelf()) << "at " << SceneTime();
    }
    if (flightStarted >= 0) {
      EXPECT_TRUE(follow_->IsActive()) << "turning towards the target during the flight";
    }
  }
  // Times are those of the first frame that shows each stage: at most one frame late.
  EXPECT_NEAR(flightStarted, 1.5 + frame, frame + 1e-4) << "the first frame of the flight moves the camera";
  EXPECT_NEAR(landed, 2.5, frame + 1e-4);
  EXPECT_NEAR(ended, 2.6, frame + 1e-4);
  EXPECT_GE(ended, 2.6 - 1e-4) << "never before 2.6 s";
  // A straight line from y = 30 down to y = 5 never rises above its start, so a height over 31 can
  // come only from the jump.
  EXPECT_GT(highest, kViewpoint.y + 1.0f) << "the flight jumps along an arc above the straight line";
  EXPECT_TRUE(flight_->IsEnded());
  EXPECT_EQ(camera_->GetTransform().Position(), kPlaying);
}

TEST_F(LevelStart, EditorSetTimesChangeTheTimeline) {
  // `base` takes a copy of the fixture's builder before `extra_` is replaced, so the call inside
  // reaches the old function and not this one. The times are set while the scene is built, before
  // its first frame.
  extra_ = [this, base = extra_](platform::Scene& s) {
    base(s);
    flight_->_startDelay = 0.5f;
    flight_->_durationAnimation = 0.25f;
  };
  Begin();
  // The end is due at 0.85 s, so it must not have come at 0.8 s and must have come at 0.9 s.
  RunFor(0.8f);
  EXPECT_FALSE(flight_->IsEnded());
  RunFor(0.1f);
  EXPECT_TRUE(flight_->IsEnded());  // 0.5 + 0.25 + 0.1
}

TEST_F(LevelStart, TimeScaleZeroHoldsTheFlight) {
  Begin();
  runtime_.SetTimeScale(0.0f);
  // Ten seconds of frames pass with scaled time standing still. The full wait then remains: 2.55 s
  // at normal scale is just short of the 2.6 s end, and 0.1 s more passes it.
  RunFor(10.0f);
  EXPECT_FALSE(flight_->IsEnded());
  EXPECT_EQ(camera_->GetTransform().Position(), kViewpoint);
  runtime_.SetTimeScale(1.0f);
  RunFor(2.55f);
  EXPECT_FALSE(flight_->IsEnded());
  RunFor(0.1f);
  EXPECT_TRUE(flight_->IsEnded());
}

TEST_F(LevelStart, OnlyTheFirstTapAfterThePromptStartsTheMatch) {
  Begin();
  RunFor(1.0f);
  Tap({540, 900});  // during the flight: the prompt is hidden
  EXPECT_EQ(starts_, 0);
  EXPECT_FALSE(Hub().IsGameLaunched());
  RunFor(2.0f);
  ASSERT_TRUE(prompt_->ActiveSelf());
  Frames(5);
  EXPECT_EQ(starts_, 0) << "a shown prompt waits for a tap";
  Tap({540, 900});
  EXPECT_EQ(starts_, 1);
  EXPECT_TRUE(Hub().IsGameLaunched());
  EXPECT_FALSE(prompt_->ActiveSelf());
  Tap({540, 900});
  Tap({100, 100});
  EXPECT_EQ(starts_, 1) << "hidden for good";
}

TEST_F(LevelStart, TapsMeantForOtherUiDoNotStartTheMatch) {
  ui_ = true;
  struct Case {
    const char* where;
    platform::Vector2 at;
    bool starts;
    std::vector<std::string> clicks;
  };
  const Case cases[] = {
      {"on the joystick's region: starts, and the touch steers on", {540, 300}, true, {}},
      {"on the prompt's picture", {390, 950}, true, {}},
      {"on no UI at all", {540, 1300}, true, {}},
      {"on the shop button: the button takes it", {100, 1800}, false, {"shop"}},
      {"on a panel that blocks the pointer", {900, 1800}, false, {}},
  };
  // Each case loads the level again and so gets a fresh hub and a fresh prompt. The counters
  // belong to the fixture and outlive the scene, which is why they are reset by hand.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    starts_ = 0;
    clicks_.clear();
    Begin();
    // Just past 2.6 s, when the prompt appears.
    RunFor(2.7f);
    ASSERT_TRUE(prompt_->ActiveSelf());
    Tap(c.at);
    EXPECT_EQ(starts_, c.starts ? 1 : 0);
    EXPECT_EQ(prompt_->ActiveSelf(), !c.starts);
    EXPECT_EQ(clicks_, c.clicks);
    if (!c.starts) {
      // This point lies outside all the boxes of BuildUi. A tap taken by other UI must leave the
      // prompt waiting, not use it up.
      Tap({540, 1300});
      EXPECT_EQ(starts_, 1) << "the next tap meant for the prompt still starts";
    }
  }
}

TEST_F(LevelStart, AJoystickPressThatStartsTheMatchKeepsSteering) {
  ui_ = true;
  Begin();
  RunFor(2.7f);
  runtime_.Input().PushPointerDown({540, 300});
  Frame();
  // No release has been sent yet, so the match starts on the press. The same touch then moves 150
  // to the right and must still be held by the joystick.
  EXPECT_EQ(starts_, 1);
  runtime_.Input().PushPointerMove({690, 300});
  Frame();
  auto* stick = runtime_.ActiveScene()->Find("Canvas/Steer")->GetComponent<platform::ui::Joystick>();
  EXPECT_TRUE(stick->IsHeld());
  EXPECT_GT(stick->Direction().x, 0.9f);
}

TEST_F(LevelStart, MissingCameraPartsAreReportedAndTheLevelStillStarts) {
  // Replaces the fixture's builder entirely, leaving no camera and no follow component. The
  // timeline must run without them, or the prompt would never show and the match could not start.
  extra_ = [this](platform::Scene& s) {
    s.CreateObject("Start view").AddComponent<StartCameraAnimation>();
    prompt_ = &s.CreateObject("Tap to start");
    prompt_->AddComponent<StartOnClick>();
  };
  Begin();
  EXPECT_EQ(log_.CountContaining("the scene has no main camera"), 1);
  RunFor(2.7f);
  EXPECT_TRUE(prompt_->ActiveSelf());
  Tap({1, 1});
  EXPECT_EQ(starts_, 1);
}

// ---------------------------------------------------------------------------
// Finish trigger
// ---------------------------------------------------------------------------

class FinishTrigger : public LevelFlowTest {
 protected:
  FinishTrigger() {
    extra_ = [this](platform::Scene& s) {
      platform::SceneObject& volume = s.CreateObject("Finish");
      volume.GetTransform().SetPosition({0, 0, 50});
      auto& trigger = volume.AddComponent<platform::SphereCollider>();
      trigger.isTrigger = true;
      trigger.radius = 2.0f;
      finish_ = &volume.AddComponent<Finish>();
      // Gives `bodies_` a fixed order the tests rely on: 0 and 1 are players, 2 is untagged. They
      // begin 50 units from the trigger, far outside its radius of 2.
      for (const char* tag : {"Player", "Player", "Untagged"}) {
        platform::SceneObject& body = s.CreateObject(std::string(tag) + " body");
        body.SetTag(tag);
        body.GetTransform().SetPosition({0, 0, 0});
        auto& c = body.AddComponent<platform::SphereCollider>();
        c.moving = true;
        c.radius = 0.5f;
        bodies_.push_back(&body);
      }
    };
    SetQueue({"Level"});
  }
  // The builder appends to `bodies_`, so the list is emptied before the load. The match is then
  // started through the hub, as a win is meant for a running match.
  void Begin() {
    bodies_.clear();
    StartStoredLevel();
    Hub().OnWinLevel.Add(platform::Delegate<>([this] { ++wins_; }));
    Hub().OnStartGame.Invoke();
  }
  void Enter(size_t body) {
    bodies_[body]->GetTransform().SetPosition({0, 0, 50});
    Frame(0.02f);  // one physics step: the contact begins
  }

  Finish* finish_ = nullptr;
  std::vector<platform::SceneObject*> bodies_;
  int wins_ = 0;
};

TEST_F(FinishTrigger, APlayerWinsAfterTheWallClockDelayEvenAtTimeScaleZero) {
  Begin();
  // Done at normal time scale, because the contact needs a physics step. Time is stopped only
  // afterwards, with the win already pending.
  Enter(0);
  runtime_.SetTimeScale(0.0f);
  // About 0.92 s after the contact no win may have come; after 0.15 s more, at about 1.07 s, it
  // must have.
  RunFor(0.9f);
  EXPECT_EQ(wins_, 0);
  RunFor(0.15f);
  EXPECT_EQ(wins_, 1);
  EXPECT_FALSE(Hub().IsGameLaunched());
}

TEST_F(FinishTrigger, TwoPlayersEnteringWinOnce) {
  Begin();
  Enter(0);
  // The second player arrives while the first win is still pending; two seconds leave room for a
  // second win to show itself.
  Enter(1);
  RunFor(2.0f);
  EXPECT_EQ(wins_, 1);
}

TEST_F(FinishTrigger, OtherTagsAndADisabledTriggerChangeNothing) {
  Begin();
  Enter(2);
  RunFor(2.0f);
  EXPECT_EQ(wins_, 0);
  // The untagged body is still in the trigger, so this part adds a real player and shows that
  // `callWin` alone holds the win back.
  finish_->callWin = false;
  Enter(0);
  RunFor(2.0f);
  EXPECT_EQ(wins_, 0);
  EXPECT_TRUE(Hub().IsGameLaunched());
}

TEST_F(FinishTrigger, AWinScheduledBeforeASceneChangeIsDropped) {
  Begin();
  Enter(0);
  Hub().OnRestartScene.Invoke();
  Frame(0.02f);  // the new scene, with a new hub that no match started
  // The handler added in Begin went with the old hub. Listening on the new one and starting its
  // match means a leftover win would be counted here.
  Hub().OnWinLevel.Add(platform::Delegate<>([this] { ++wins_; }));
  Hub().OnStartGame.Invoke();
  RunFor(2.0f);
  EXPECT_EQ(wins_, 0);
}

}  // namespace
}  // namespace flow_test
