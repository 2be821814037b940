// The example drivers and small components, in the example scenes as the builder makes
// them: what each key does to the bars, the finish lines they log, the restart of the stage
// example, the buttons between the scenes, the turners, the log panel, and the usage
// sketches. Handlers go when their owner is disabled or destroyed.

#include "progress_bars/examples/example_controllers.h"
#include "progress_bars/examples/example_scenes.h"
#include "progress_bars/examples/log_panel.h"
#include "progress_bars/examples/pop_animation.h"
#include "progress_bars/examples/small_components.h"
#include "progress_bars/examples/stage_controller.h"
#include "progress_bars/examples/usage_sketches.h"

#include "platform/graphics/animator.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "support/allocation_counter.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace ProgressBars;
using namespace ProgressBars::Examples;
using platform::Key;
using platform::log::Level;

// These texts are compared whole with log entries, so the colour tags and the blanks inside them
// count as well.
constexpr const char* kGreenFinish = "<color=green> Finish on green progressBar! </color>";
constexpr const char* kRedFinish = "<color=red> Finish on red progressBar! </color>";
constexpr const char* kDeath = "<color=yellow> Finish in GO progress bar! </color>";
constexpr const char* kWin = "<color=green> Win! </color>";
constexpr const char* kRestart = "Random reinitialization stagebar";

// The example scenes in a build list of their own, as the builder writes them.
class ExampleScenes : public testing_support::RuntimeTest {
 protected:
  // The template is made before any scene is built and is owned by the fixture, because the
  // builders registered below use it each time a scene is opened.
  ExampleScenes() : stagePoint_(MakeStagePointTemplate()) {
    for (std::string_view name : kExampleScenes)
      runtime_.Catalog().Add(std::string(name), [this, name](platform::Scene& s) {
        // The index is looked up when a scene is built, not when it is registered. By then all the
        // names are in the catalog, so a scene can link to one that was added after it.
        BuildExampleScene(s, name, [this](std::string_view n) { return runtime_.Catalog().Find(n)->buildIndex; },
                          *stagePoint_);
      });
  }

  void Open(std::string_view name) {
    runtime_.LoadSceneNow(name);
    Frame();  // first frame: the drivers initialize their bars
  }
  template <class T>
  T& Find() {
    // More than one match is reported but the first is still used; with none, at() throws and ends
    // the test, so no empty reference is returned.
    auto all = runtime_.FindAllActive<T>();
    EXPECT_EQ(all.size(), 1u) << typeid(T).name();
    return *all.at(0);
  }
  // The extra frame at the end lets the release arrive before the next key is pushed. The key is
  // already up in that frame, so it adds no time to the hold.
  void Hold(Key key, float seconds) {
    runtime_.Input().PushKeyDown(key);
    RunFor(seconds);
    runtime_.Input().PushKeyUp(key);
    Frame();
  }
  // Down and up are queued together and then one frame runs, so each round is one press for a
  // driver that asks for keys pressed this frame. Without a frame per round the presses would
  // merge.
  void Press(Key key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      runtime_.Input().PushKeyDown(key);
      runtime_.Input().PushKeyUp(key);
      Frame();
    }
  }
  // Presses and releases the pointer in the middle of the object's rectangle, so whatever lies on
  // top at that spot gets the click. If several objects share the name, the last one visited is
  // used.
  void Click(const char* objectName) {
    platform::SceneObject* found = nullptr;
    runtime_.ActiveScene()->ForEachObject([&](platform::SceneObject& o) {
      if (o.GetName() == objectName) found = &o;
    });
    ASSERT_NE(found, nullptr) << objectName;
    const platform::Vector2 at = found->GetComponent<platform::ui::RectTransform>()->ScreenRect().Center();
    runtime_.Input().PushPointerDown(at);
    runtime_.Input().PushPointerUp(at);
    Frame();
    Frame();  // the load asked for is applied at the start of the next frame
  }

  std::unique_ptr<platform::SceneObject> stagePoint_;
};

TEST_F(ExampleScenes, EveryExampleLoadsWithoutErrorsAndShowsItsControls) {
  for (std::string_view name : kExampleScenes) {
    SCOPED_TRACE(std::string(name));
    log_.Clear();
    Open(name);
    EXPECT_EQ(log_.CountLevel(Level::Error) + log_.CountLevel(Level::Warning), 0)
        << testing::PrintToString(log_.Texts());
    // Each such component holds a text for the editor and one for play; in a running scene the
    // second has to have replaced the first.
    for (TextControl* swap : runtime_.FindAllActive<TextControl>()) {
      EXPECT_FALSE(swap->editorText->ActiveSelf());
      EXPECT_TRUE(swap->playModeText->ActiveSelf());
      EXPECT_THAT(swap->playModeText->GetComponent<platform::ui::Text>()->text,
                  testing::ContainsRegex("(Press|Hold) [A-Z]:"))
          << "the keys are named on screen";
    }
  }
}

// ---------------------------------------------------------------------------
// Line bars
// ---------------------------------------------------------------------------

TEST_F(ExampleScenes, LineBarsHoldingDFillsTheGreenBarAndItFinishesOnce) {
  // Index 0 of the list is the menu, 1 the line bars, 2 the world-object bar and 3 the stage bar;
  // the tests below use the same numbers.
  Open(kExampleScenes[1]);
  auto& green = Find<FirstExampleProgressBar>();
  auto& red = Find<SecondExampleProgressBar>();
  EXPECT_FALSE(green.Decrease());
  EXPECT_TRUE(red.Decrease()) << "the red bar starts full and counts down";
  Hold(Key::D, 1.0f);
  // D adds 50 a second. The tolerance of 1 leaves room for a frame more or less in the hold.
  EXPECT_NEAR(green.CurrentValue(), 50.0f, 1.0f);
  EXPECT_NEAR(green.progressBarImage->FillAmount(), 0.5f, 0.01f);
  EXPECT_EQ(log_.Count(kGreenFinish), 0);
  // Together with the first hold this asks for 125, so the bar is held at its top for a while and
  // still may finish only once.
  Hold(Key::D, 1.5f);
  EXPECT_EQ(log_.Count(kGreenFinish), 1);
  EXPECT_EQ(log_.Count("Finish was triggered in ProgressBars.Examples.FirstExampleProgressBar with CurrentProgress() "
                       "== 1"),
            1);
  EXPECT_EQ(log_.Count(kRedFinish), 0) << "the red bar ends only at 0";
  // The driver's own number, which is cut to the range only after the bar has been given the uncut
  // one.
  EXPECT_FLOAT_EQ(Find<ExampleController>().Progress1(), 100.0f) << "clamped after the update";
}

TEST_F(ExampleScenes, LineBarsTheBarsSeeTheValueBeforeItIsClamped) {
  Open(kExampleScenes[1]);
  auto& green = Find<FirstExampleProgressBar>();
  runtime_.Input().PushKeyDown(Key::D);
  // Checked with the key still down, because the overshoot stands in the bar only as the driver
  // keeps sending it.
  RunFor(2.5f);
  // Held at the top: every frame sends 100 plus one step, then clamps to 100.
  EXPECT_NEAR(green.CurrentValue(), 100.0f + 50.0f * kFrame, 1e-3f);
  EXPECT_FLOAT_EQ(Find<ExampleController>().Progress1(), 100.0f);
}

TEST_F(ExampleScenes, LineBarsQFinishesTheRedBarAndAFinishedBarStaysFinished) {
  Open(kExampleScenes[1]);
  Hold(Key::Q, 0.2f);
  EXPECT_EQ(log_.Count(kRedFinish), 1);
  EXPECT_EQ(log_.Count("Finish was triggered in ProgressBars.Examples.SecondExampleProgressBar with "
                       "CurrentProgress() == 0"),
            1);
  // E lifts the progress again after the red finish and Q takes it down a second time, which gives
  // a bar that forgot its finish the chance to log another one.
  Hold(Key::E, 0.2f);
  Hold(Key::Q, 0.2f);
  EXPECT_EQ(log_.Count(kRedFinish), 1);
  EXPECT_EQ(log_.Count(kGreenFinish), 1) << "E took the green bar to 100";
  Hold(Key::A, 3.0f);
  RunFor(0.5f);  // the red fill glides (VisuallyOnly)
  // The fill still moves down to 0 although the bar finished long before: being finished stops the
  // finish line, not the display.
  EXPECT_FLOAT_EQ(Find<SecondExampleProgressBar>().progressBarImage->FillAmount(), 0.0f);
  EXPECT_EQ(log_.Count(kRedFinish), 1);
}

// ---------------------------------------------------------------------------
// World-object bar
// ---------------------------------------------------------------------------

TEST_F(ExampleScenes, WorldObjectBarHoldingZEmptiesTheHealthAndDeathComesOnce) {
  Open(kExampleScenes[2]);
  auto& bar = Find<ExampleGOProgressBar>();
  EXPECT_TRUE(bar.Decrease());
  EXPECT_FLOAT_EQ(bar.CurrentValue(), 100.0f);
  Hold(Key::Z, 1.0f);
  EXPECT_NEAR(Find<ExampleGOController>().CurrentHP(), 50.0f, 1.0f);
  EXPECT_NEAR(bar.progressBarImage->FillAmount(), 0.5f, 0.01f);
  EXPECT_EQ(log_.Count(kDeath), 0);
  // Two holds of 1.0 and 1.2 s ask for 110 of the 100 health, which leaves a margin over the exact
  // end.
  Hold(Key::Z, 1.2f);
  EXPECT_EQ(log_.Count(kDeath), 1);
  // An upper bound, since the last step can overshoot zero by part of a frame's worth; the
  // driver's health below is exactly 0 because it is clamped.
  EXPECT_LE(bar.CurrentValue(), 0.0f) << "the bar saw the value before the clamp";
  EXPECT_FLOAT_EQ(Find<ExampleGOController>().CurrentHP(), 0.0f);
  // Raises the health well above zero before emptying it again, so the second arrival at 0 is a
  // real one.
  Hold(Key::C, 1.0f);
  Hold(Key::Z, 2.0f);
  EXPECT_EQ(log_.Count(kDeath), 1) << "a finished bar stays finished";
}

TEST_F(ExampleScenes, WorldObjectBarNoKeyNoUpdate) {
  Open(kExampleScenes[2]);
  auto& bar = Find<ExampleGOProgressBar>();
  // Moves the bar off its starting value first, so that an unwanted reset would show as well as an
  // unwanted update.
  Hold(Key::Z, 0.5f);
  const float value = bar.CurrentValue();
  Hold(Key::D, 1.0f);  // not one of its keys
  EXPECT_FLOAT_EQ(bar.CurrentValue(), value);
}

// ---------------------------------------------------------------------------
// Stage bar
// ---------------------------------------------------------------------------

TEST_F(ExampleScenes, StageBarTenPressesWinAndTheBarRestartsWithTwoToNineStages) {
  Open(kExampleScenes[3]);
  auto& bar = Find<ExampleStageBar>();
  auto& controller = Find<StageController>();
  ASSERT_EQ(bar.StagePoints().size(), 10u);
  // Nine of ten stages, the last state before the win, so the tenth press alone must cause it.
  Press(Key::D, 9);
  EXPECT_EQ(log_.Count(kWin), 0);
  EXPECT_EQ(controller.CurrentStage(), 9);
  Press(Key::D);
  EXPECT_EQ(log_.Count(kWin), 1);
  EXPECT_EQ(log_.Count("Finish was triggered in ProgressBars.Examples.ExampleStageBar with CurrentProgress() >= 1"), 1);
  // Points are indexed from 0, so this is the tenth and last. Winning gives it the finished sprite
  // and starts its animation state, the one PopAnimation reacts to.
  EXPECT_EQ(bar.StagePoints()[9]->sprite, bar.completeStageSprite);
  EXPECT_EQ(bar.StagePoints()[9]->GetSceneObject().GetComponent<platform::Animator>()->CurrentState(),
            platform::Animator::StringToHash("StageComplete"));
  // The two waits, 0.4 s and then 0.2 s more, lie on either side of the half second between win
  // and restart.
  RunFor(0.4f);
  EXPECT_EQ(log_.Count(kRestart), 0) << "half a second of game time first";
  RunFor(0.2f);
  EXPECT_EQ(log_.Count(kRestart), 1);
  const int32_t stages = controller.StageToWin();
  EXPECT_GE(stages, 2);
  EXPECT_LE(stages, 9);
  EXPECT_EQ(controller.CurrentStage(), 0);
  // The old ten points are gone and replaced, not added to: the count equals the newly drawn
  // number of stages.
  EXPECT_EQ(bar.StagePoints().size(), static_cast<size_t>(stages));
  // A second win shows that the restart made the bar able to finish again and that the handler is
  // still attached.
  Press(Key::D, stages);
  EXPECT_EQ(log_.Count(kWin), 2);
}

TEST_F(ExampleScenes, StageBarAAtTheFirstStageSendsMinusOneOnceAndChangesNoPoint) {
  Open(kExampleScenes[3]);
  auto& bar = Find<ExampleStageBar>();
  Press(Key::A);
  // The bar keeps the −1 it was sent, while the driver has already gone back to 0. The points
  // still show the first stage as current and the second as next.
  EXPECT_FLOAT_EQ(bar.CurrentValue(), -1.0f);
  EXPECT_EQ(Find<StageController>().CurrentStage(), 0) << "clamped after the update";
  EXPECT_EQ(bar.StagePoints()[0]->sprite, bar.currentStageSprite);
  EXPECT_EQ(bar.StagePoints()[1]->sprite, bar.nextStageSprite);
  // Two presses forward and one back leave stage 1, so point 1 is the current one and point 2 the
  // next. If the driver had kept the −1, the presses would end one stage lower.
  Press(Key::D, 2);
  Press(Key::A);
  EXPECT_EQ(bar.StagePoints()[1]->sprite, bar.currentStageSprite);
  EXPECT_EQ(bar.StagePoints()[2]->sprite, bar.nextStageSprite);
}

TEST_F(ExampleScenes, StageBarRestartsWithEveryCountFromTwoToNine) {
  // The restart draws uniformly in [2, 10): over many wins every count turns up, none else.
  Open(kExampleScenes[3]);
  auto& controller = Find<StageController>();
  std::set<int32_t> seen;
  // With eight equally likely counts, the chance that one of them is missing after 60 restarts is
  // about 8 · (7/8)^60, below 0.3 percent.
  for (int win = 0; win < 60; ++win) {
    // Reads the number of stages anew for each win: ten for the first, then whatever the last
    // restart drew.
    Press(Key::D, controller.StageToWin());
    // Just longer than the pause of half a second, so the count inserted next is the new one and
    // the opening ten never enters the set.
    RunFor(0.55f);
    seen.insert(controller.StageToWin());
  }
  EXPECT_EQ(seen, (std::set<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(log_.Count(kWin), 60);
}

TEST_F(ExampleScenes, DrivingTheExamplesAllocatesNothingPerFrame) {
  using testing_support::AllocationCounter;
  if (!AllocationCounter::Available()) GTEST_SKIP() << "allocation counting needs the address sanitizer build";
  struct Case {
    std::string_view scene;
    Key key;
    // The stage driver moves by single presses and the others by time, so each is measured in the
    // way that makes it work in all the measured frames.
    bool held;  // held over the frames, or pressed once a frame
  };
  // Not A in the line bars: the red bar smooths its fill, and each move of a smoothed bar
  // starts a routine (a coroutine frame) once the last one has arrived.
  const Case cases[] = {{kExampleScenes[1], Key::D, true}, {kExampleScenes[1], Key::E, true},
                        {kExampleScenes[2], Key::Z, true}, {kExampleScenes[3], Key::D, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene));
    Open(c.scene);
    Frames(10);  // warm: first calls, input queues at size
    if (c.held) {
      runtime_.Input().PushKeyDown(c.key);
      // The frame that takes in the key press runs before counting starts, so the figure covers
      // steady frames only.
      Frame();
      AllocationCounter::Start();
      Frames(20);  // short of any finish: finish lines are text that is made once
    } else {
      Press(c.key, 2);
      AllocationCounter::Start();
      // Two presses to warm up and five measured make seven, short of the ten that would win and
      // log.
      Press(c.key, 5);
    }
    EXPECT_EQ(AllocationCounter::Stop(), 0);
    // The same runtime goes on to the next scene, where a key still held would act from its first
    // frame.
    runtime_.Input().PushKeyUp(c.key);
  }
}

// ---------------------------------------------------------------------------
// Handlers leave with their owners
// ---------------------------------------------------------------------------

TEST_F(ExampleScenes, DriversTakeTheirFinishHandlersAwayWhenDisabledOrDestroyed) {
  Open(kExampleScenes[1]);
  auto& controller = Find<ExampleController>();
  // For scene bars the list is static per bar class, so it can be counted without a bar at hand,
  // and a handler left in it would outlast the scene.
  EXPECT_EQ(SceneLineProgressBar<FirstExampleProgressBar>::OnProgressFinished().Count(), 1u);
  controller.SetEnabled(false);
  EXPECT_EQ(SceneLineProgressBar<FirstExampleProgressBar>::OnProgressFinished().Count(), 0u);
  EXPECT_EQ(SceneLineProgressBar<SecondExampleProgressBar>::OnProgressFinished().Count(), 0u);
  // The second call changes nothing, so the handler must not be added twice; a doubled handler
  // would log each finish twice.
  controller.SetEnabled(true);
  controller.SetEnabled(true);
  EXPECT_EQ(SceneLineProgressBar<FirstExampleProgressBar>::OnProgressFinished().Count(), 1u);

  Open(kExampleScenes[2]);
  auto& bar = Find<ExampleGOProgressBar>();
  EXPECT_EQ(bar.OnProgressFinished().Count(), 1u);
  // Switches off the whole object, not just the component as above; both ways have to take the
  // handler out.
  Find<ExampleGOController>().GetSceneObject().SetActive(false);
  EXPECT_EQ(bar.OnProgressFinished().Count(), 0u);

  Open(kExampleScenes[3]);
  EXPECT_EQ(SceneStageProgressBar<ExampleStageBar>::OnProgressFinished().Count(), 1u);
  // The third way out is destruction. A frame runs before the list is checked, so the removal has
  // been carried through by then.
  runtime_.Destroy(Find<StageController>().GetSceneObject());
  Frame();
  EXPECT_EQ(SceneStageProgressBar<ExampleStageBar>::OnProgressFinished().Count(), 0u);
  Open(kExampleScenes[0]);
  EXPECT_EQ(SceneLineProgressBar<FirstExampleProgressBar>::OnProgressFinished().Count(), 0u)
      << "leaving a scene takes its drivers' handlers";
  // The list over which updates reach the bars is static as well, so it too has to be empty once
  // the scene with the bars is gone.
  EXPECT_EQ(SceneLineProgressBar<FirstExampleProgressBar>::UpdateProgress().Count(), 0u);
}

// ---------------------------------------------------------------------------
// Buttons between the scenes
// ---------------------------------------------------------------------------

TEST_F(ExampleScenes, TheMenuOpensEachExampleAndEachLinksOnAndBack) {
  struct Link {
    std::string_view from;
    const char* button;
    std::string_view to;
  };
  // The examples form a ring, with the third leading back to the first and not to the menu. Scenes
  // are given by their place in the list and buttons by their object names.
  const Link links[] = {
      {kExampleScenes[0], "Example_LineBarsButton", kExampleScenes[1]},
      {kExampleScenes[0], "Example_WorldObjectBarButton", kExampleScenes[2]},
      {kExampleScenes[0], "Example_StageBarButton", kExampleScenes[3]},
      {kExampleScenes[1], "NextButton", kExampleScenes[2]},
      {kExampleScenes[2], "NextButton", kExampleScenes[3]},
      {kExampleScenes[3], "NextButton", kExampleScenes[1]},
      {kExampleScenes[1], "MenuButton", kExampleScenes[0]},
      {kExampleScenes[3], "MenuButton", kExampleScenes[0]},
  };
  for (const Link& l : links) {
    SCOPED_TRACE(std::string(l.from) + " / " + l.button);
    // Each link starts from a newly opened scene, so a wrong jump in one row does not carry over
    // to the next.
    Open(l.from);
    Click(l.button);
    ASSERT_NE(runtime_.ActiveScene(), nullptr);
    EXPECT_EQ(runtime_.ActiveScene()->GetName(), l.to);
  }
}

TEST_F(ExampleScenes, AButtonWithAnIndexOutsideTheBuildListSaysSoAndStays) {
  Open(kExampleScenes[1]);
  platform::SceneObject* menu = runtime_.ActiveScene()->Find("Canvas/MenuButton");
  ASSERT_NE(menu, nullptr);
  // A copy of a working button under the same parent, so the index is the one thing wrong with it.
  platform::SceneObject& copy = runtime_.Instantiate(*menu, menu->GetTransform().Parent());
  copy.SetName("Broken");
  // Set before the frame below, in which the component is expected to check it. The message has to
  // be there before any click.
  copy.GetComponent<NextExample>()->sceneIndex = 40;
  Frame();
  EXPECT_EQ(log_.CountContaining("ProgressBars.Examples.NextExample on 'Broken': sceneIndex 40 is not a build index (the "
                                 "build list has 4 scenes)"),
            1);
  // The copy covers the original exactly. Later siblings are drawn on top and get the pointer
  // first, so without this the click could reach the real menu button and leave the scene.
  copy.GetTransform().SetAsLastSibling();
  Click("Broken");
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), kExampleScenes[1]);
}

// ---------------------------------------------------------------------------
// Small components
// ---------------------------------------------------------------------------

class SmallComponents : public testing_support::RuntimeTest {};

TEST_F(SmallComponents, SimpleRotSwingsTwentyFiveDegreesEitherWay) {
  SimpleRot* rot = nullptr;
  Load("Rot", [&](platform::Scene& s) { rot = &s.CreateObject("Swing").AddComponent<SimpleRot>(); });
  for (int i = 0; i < 200; ++i) {
    Frame(0.05f);
    const double t = runtime_.Time().time;
    // The angle is 25° · sin(t) about the up axis: 0 at the start and the full 25° at t ≈ 1.57 s.
    // The 200 frames of 0.05 s cover 10 s, more than one whole swing.
    const platform::Quaternion expected =
        glm::angleAxis(glm::radians(25.0f * std::sin(static_cast<float>(t))), platform::vec::Up);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    ASSERT_NEAR(std::abs(glm::dot(rot->GetTransform().Rotation(), expected)), 1.0f, 1e-5f) << "at " << t;
  }
}

TEST_F(SmallComponents, RotateSelfStartsAgainAtZeroPastAFullTurn) {
  Rotate_self* turn = nullptr;
  Load("Turn", [&](platform::Scene& s) {
    turn = &s.CreateObject("Turn").AddComponent<Rotate_self>();
    // 100 degrees a second make 5 degrees in a frame of 0.05 s. Starting at 350 puts the turn's
    // end within reach of a few frames.
    turn->speed = 100.0f;
    turn->x = 30.0f;
    turn->num = 350.0f;
  });
  Frame(0.05f);  // 355
  EXPECT_NEAR(turn->num, 355.0f, 1e-3f);
  Frame(0.05f);  // 360 is not above 360
  EXPECT_NEAR(turn->num, 360.0f, 1e-3f);
  Frame(0.08f);  // 368: set to 0, not wrapped to 8
  EXPECT_FLOAT_EQ(turn->num, 0.0f);
  // From 0, a tenth of a second gives 10. The rotation checked below takes this number as its y
  // angle and the fixed 30 as its x angle.
  Frame(0.1f);
  EXPECT_NEAR(turn->num, 10.0f, 1e-3f);
  const platform::Quaternion expected = platform::Euler({30.0f, 10.0f, 0.0f});
  EXPECT_NEAR(std::abs(glm::dot(turn->GetTransform().Rotation(), expected)), 1.0f, 1e-5f);
}

TEST_F(SmallComponents, RotateSelfRefusesValuesThatAreNotNumbers) {
  Rotate_self* turn = nullptr;
  Load("Turn", [&](platform::Scene& s) {
    turn = &s.CreateObject("Turn").AddComponent<Rotate_self>();
    turn->speed = std::numeric_limits<float>::infinity();  // set before its creation moment
  });
  EXPECT_EQ(log_.CountContaining("ProgressBars.Examples.Rotate_self on 'Turn': the field 'speed' is inf"), 1);
  Frames(3);
  // Infinity times a frame's length would have made the angle infinite at once, so an angle still
  // at 0 shows that the value was not used.
  EXPECT_FLOAT_EQ(turn->num, 0.0f);
}

TEST_F(SmallComponents, PopAnimationGrowsWhileItsStatePlaysAndSettlesBack) {
  platform::Animator* animator = nullptr;
  platform::SceneObject* point = nullptr;
  Load("Pop", [&](platform::Scene& s) {
    point = &s.CreateObject("Point");
    animator = &point->AddComponent<platform::Animator>();
    point->AddComponent<PopAnimation>();
  });
  Frames(3, 0.02f);
  // An animator that has not been told to play anything must leave the scale alone.
  EXPECT_FLOAT_EQ(point->GetTransform().LocalScale().x, 1.0f);
  animator->Play(platform::Animator::StringToHash("StageComplete"));
  float peak = 1.0f;
  // The highest scale is collected over 0.6 s. The frames need not fall exactly on the top of the
  // curve, hence the tolerance of 0.02 on the peak of 1.5.
  for (int i = 0; i < 30; ++i) {
    Frame(0.02f);
    peak = std::max(peak, point->GetTransform().LocalScale().x);
  }
  EXPECT_NEAR(peak, 1.5f, 0.02f);
  // Compared as equal to 1 and not merely near it: a remainder of the curve would leave the point
  // slightly too large after each pop.
  EXPECT_FLOAT_EQ(point->GetTransform().LocalScale().x, 1.0f);
  animator->Play(platform::Animator::StringToHash("Other"));
  Frames(5, 0.02f);
  EXPECT_FLOAT_EQ(point->GetTransform().LocalScale().x, 1.0f) << "another state does not pop";
}

TEST(ExampleLogPanel, ShowsTheFirstRowWithTheColourOfItsTag) {
  struct Case {
    Level level;
    const char* text;
    const char* shown;
    platform::Color color;
  };
  // The colour of an Info line that has no usable tag.
  const platform::Color grey{0.85f, 0.87f, 0.92f, 1.0f};
  // Beside the tag colours, the rows pin what happens to the text: a second row is cut off, the
  // blanks inside a tag go with it, and an opening tag that is never closed stays as typed. The
  // error row loses its teal tag and is shown in the error colour.
  const Case cases[] = {
      {Level::Info, "<color=green> Finish on green progressBar! </color>", "Finish on green progressBar!",
       platform::Color::FromBytes(110, 230, 120)},
      {Level::Info, "<color=yellow> Finish in GO progress bar! </color>", "Finish in GO progress bar!",
       platform::Color::FromBytes(255, 225, 90)},
      {Level::Info, "Initialized X with Values (click for full details)\n MinValue = 0", "Initialized X with Values "
       "(click for full details)", grey},
      {Level::Warning, "careful", "careful", platform::Color::FromBytes(255, 170, 70)},
      {Level::Error, "<color=teal> odd </color>", "odd", platform::Color::FromBytes(255, 110, 100)},
      {Level::Info, "<color=red unclosed", "<color=red unclosed", grey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Called without a panel or a scene, since the result depends on the level and the text alone.
    const auto shown = ExampleLogPanel::Format(c.level, c.text);
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(shown.color, c.color);
  }
}

TEST_F(SmallComponents, TheLogPanelScrollsAndStopsListeningWhenDisabled) {
  ExampleLogPanel* panel = nullptr;
  std::vector<platform::ui::Text*> lines;
  Load("Log", [&](platform::Scene& s) {
    platform::SceneObject& o = s.CreateObject("Log");
    panel = &o.AddComponent<ExampleLogPanel>();
    for (int i = 0; i < 3; ++i) {
      lines.push_back(&s.CreateObject("Line", &o.GetTransform()).AddComponent<platform::ui::Text>());
      // The panel fills its lines in this order, the oldest message first and the newest last.
      panel->lines.emplace_back(lines.back());
    }
  });
  // One message more than there are lines: "one" drops out and the others move up.
  for (const char* t : {"one", "two", "three", "four"}) platform::log::Info(t);
  EXPECT_EQ(lines[0]->text, "two");
  EXPECT_EQ(lines[1]->text, "three");
  EXPECT_EQ(lines[2]->text, "four");
  panel->SetEnabled(false);
  // Sent after the panel was disabled. The last line keeps "four", so the panel has stopped
  // receiving messages and not just stopped drawing.
  platform::log::Info("five");
  EXPECT_EQ(lines[2]->text, "four");
}

// ---------------------------------------------------------------------------
// Usage sketches
// ---------------------------------------------------------------------------

class UsageSketches : public testing_support::RuntimeTest {
 protected:
  // The bars of the sketches have to be in a scene before any sketch starts, because the sketches
  // reach the scene bars through their classes without holding a pointer to them.
  UsageSketches() : point_(MakeStagePointTemplate()) {
    Load("Forest", [this](platform::Scene& s) {
      platform::SceneObject& h = s.CreateObject("TreeHealth");
      health_ = &h.AddComponent<HealthExampleTreeProgressBar>();
      health_->progressBarImage = &h.AddComponent<platform::ui::Image>();
      platform::SceneObject& f = s.CreateObject("FelledTrees");
      felled_ = &f.AddComponent<StageExampleTreeProgressBar>();
      felled_->stagePointImageTemplate = point_.get();
      felled_->stagePointsParentPanel = &f;
      platform::SceneObject& g = s.CreateObject("Character");
      character_ = &g.AddComponent<ExampleGOLineProgressBar>();
      character_->progressBarImage = &g.AddComponent<platform::ui::Image>();
    });
    Frame();
  }
  // Declared ahead of the bar pointers and owned by the fixture; the stage bar only points to it
  // and makes its points from it.
  std::unique_ptr<platform::SceneObject> point_;
  HealthExampleTreeProgressBar* health_ = nullptr;
  StageExampleTreeProgressBar* felled_ = nullptr;
  ExampleGOLineProgressBar* character_ = nullptr;
};

TEST_F(UsageSketches, EveryFelledTreeBringsANewOneAndMovesTheStageBarOn) {
  ExampleTreeController controller(3);
  // The sketches are plain objects, not components of the scene, so the test makes the calls the
  // runtime would make: OnEnable to attach the handlers, then Start to initialize the bar.
  controller.OnEnable();
  controller.Start();
  EXPECT_EQ(felled_->StagePoints().size(), 3u);
  ExampleTree first;
  first.OnEnable();
  first.Start();
  EXPECT_TRUE(health_->Decrease()) << "a tree starts with full health";
  // 60 and 40 add up to the full health of 100, so the tree falls with the second blow and not
  // with the first.
  first.ApplyDamage(60);
  EXPECT_EQ(controller.FelledTreesCount(), 0);
  first.ApplyDamage(40);
  EXPECT_EQ(controller.FelledTreesCount(), 1);
  ASSERT_NE(controller.CurrentTree(), nullptr);
  // By the time ApplyDamage returns, the controller has answered the finish with a new tree, whose
  // start has already filled the shared health bar. The old tree's empty bar is never seen here.
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 100.0f) << "the new tree's health bar is full again";
  EXPECT_FALSE(health_->Finished());
  EXPECT_FLOAT_EQ(felled_->CurrentValue(), 1.0f);
  for (int tree = 2; tree <= 3; ++tree) {
    // The current tree is asked for anew in each round, since the controller replaces it whenever
    // one falls.
    controller.CurrentTree()->ApplyDamage(100);
    EXPECT_EQ(controller.FelledTreesCount(), tree);
  }
  EXPECT_TRUE(felled_->Finished());
  EXPECT_EQ(log_.Count("Finish was triggered in ProgressBars.Examples.StageExampleTreeProgressBar with "
                       "CurrentProgress() >= 1"),
            1);
  // The first tree belongs to the test and not to the controller, so its handler has to be taken
  // out by hand before the remaining ones are counted.
  first.OnDisable();
  controller.OnDisable();
  EXPECT_EQ(SceneLineProgressBar<HealthExampleTreeProgressBar>::OnProgressFinished().Count(), 1u)
      << "only the living tree's handler is left";
}

TEST_F(UsageSketches, SketchesTakeTheirHandlersWithThem) {
  {
    ExampleTreeController controller;
    controller.OnEnable();
    // A repeated enable must not attach a second handler; the counts below would be 3 and 2 if it
    // did.
    controller.OnEnable();
    ExampleTree tree;
    tree.OnEnable();
    // One handler is the controller's and one the tree's: both listen to the end of the health
    // bar. The stage bar has only the controller's.
    EXPECT_EQ(SceneLineProgressBar<HealthExampleTreeProgressBar>::OnProgressFinished().Count(), 2u);
    EXPECT_EQ(SceneStageProgressBar<StageExampleTreeProgressBar>::OnProgressFinished().Count(), 1u);
  }
  // No OnDisable was called, so it was the destructors at the end of the block that took the
  // handlers out. The lists are static and would otherwise keep calling objects that no longer
  // exist.
  EXPECT_EQ(SceneLineProgressBar<HealthExampleTreeProgressBar>::OnProgressFinished().Count(), 0u);
  EXPECT_EQ(SceneStageProgressBar<StageExampleTreeProgressBar>::OnProgressFinished().Count(), 0u);
  {
    // The character is handed its own bar, and the list belongs to that bar, so the scene's bar
    // has to outlive the character.
    ExampleGOWithHealth hero(character_, 30);
    hero.OnEnable();
    EXPECT_EQ(character_->OnProgressFinished().Count(), 1u);
  }
  EXPECT_EQ(character_->OnProgressFinished().Count(), 0u);
}

TEST_F(UsageSketches, ACharacterDiesOnceWhenItsOwnBarEmpties) {
  ExampleGOWithHealth hero(character_, 30);
  hero.OnEnable();
  hero.Start();
  EXPECT_TRUE(character_->Decrease());
  hero.ApplyDamage(20);
  EXPECT_FLOAT_EQ(character_->CurrentValue(), 10.0f);
  // 30 − 20 leaves 10, and the second blow goes past zero. The bar finishes all the same, and its
  // line says "== 0" whatever the overshoot.
  hero.ApplyDamage(20);
  EXPECT_TRUE(character_->Finished());
  EXPECT_EQ(log_.Count("Finish was triggered on scene object 'Character' with CurrentProgress() == 0"), 1);
}

}  // namespace
