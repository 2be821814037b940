// The progress bar rules and the scene line bar: progress and visual progress, the finish
// check with its lines, the initialization report, the static lists per bar class, and the
// three ways a new value reaches the image.

#include "progress_bars/progress_rules.h"
#include "progress_bars/scene_line_progress_bar.h"

#include "platform/ui/image.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace BarsTest {

// Each bar class passes itself as the template argument. Every instantiation has its own static
// members, so health bars and mana bars get separate lists.
class HealthBar : public ProgressBars::SceneLineProgressBar<HealthBar> {};
class ManaBar : public ProgressBars::SceneLineProgressBar<ManaBar> {};

SHEARBALL_COMPONENT(BarsTest::HealthBar)
SHEARBALL_COMPONENT(BarsTest::ManaBar)

namespace {

using namespace ProgressBars;
using platform::log::Level;
using Health = SceneLineProgressBar<HealthBar>;
using Mana = SceneLineProgressBar<ManaBar>;

// The number names the end that was reached, not the exact progress: a bar pushed to 150 of 100
// still logs 1.
constexpr const char* kCountedUp = "Finish was triggered in BarsTest.HealthBar with CurrentProgress() == 1";
constexpr const char* kCountedDown = "Finish was triggered in BarsTest.HealthBar with CurrentProgress() == 0";

// Progress is (value - min) / (max - min). The inverted column fits 1 - value / (max - min): for
// 2..10 at 4 that is 1 - 4/8 = 0.5, while progress is 2/8 = 0.25. Neither result is clamped, so
// values outside the range give results below 0 or above 1.
TEST(ProgressRules, ProgressAndVisualProgress) {
  struct Case {
    float min, max, value, progress, inverted;
  };
  const Case cases[] = {
      {0, 100, 40, 0.4f, 0.6f},  {2, 10, 4, 0.25f, 0.5f},  // inverted is not 1 − progress when min ≠ 0
      {0, 100, -50, -0.5f, 1.5f}, {0, 100, 150, 1.5f, -0.5f}, {10, 0, 5, 0.5f, 1.5f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Progress(c.min, c.max, c.value), c.progress) << c.min << ".." << c.max << " at " << c.value;
    EXPECT_FLOAT_EQ(VisualProgress(VisualBehaviour::SameAsActual, c.min, c.max, c.value), c.progress);
    EXPECT_FLOAT_EQ(VisualProgress(VisualBehaviour::InvertedRelativeToActual, c.min, c.max, c.value), c.inverted);
  }
  // Equal ends divide by zero: 0/0 is NaN and 1/0 is infinite. Callers have to cope with both, as
  // no error value is returned.
  EXPECT_TRUE(std::isnan(Progress(3, 3, 3)));
  EXPECT_TRUE(std::isinf(Progress(3, 3, 4)));
}

TEST(ProgressRules, MoveTowardsStopsOnItsTarget) {
  EXPECT_EQ(MoveTowards(0, 10, 3), 3);
  EXPECT_EQ(MoveTowards(10, 0, 3), 7);
  // A step of 3 would pass the target, 9 + 3 = 12, so the result is the target itself. Routines
  // that wait for arrival depend on this exact hit.
  EXPECT_EQ(MoveTowards(9, 10, 3), 10);
  EXPECT_EQ(MoveTowards(5, 10, 0), 5);
  EXPECT_EQ(MoveTowards(5, 10, -4), 5) << "a negative step does not move away";
}

// The last argument says whether the bar counts down. Counting up ends at progress 1 or more, and
// the same value 100 that ends an upward count leaves a downward one open.
TEST(ProgressRules, FinishTestAndItsRangeError) {
  platform::log::LogCapture log;
  EXPECT_EQ(TestFinish(0, 100, 100, false), FinishReached::CountedUp);
  EXPECT_EQ(TestFinish(0, 100, 150, false), FinishReached::CountedUp);
  EXPECT_EQ(TestFinish(0, 100, 99, false), FinishReached::None);
  EXPECT_EQ(TestFinish(0, 100, 0, true), FinishReached::CountedDown);
  EXPECT_EQ(TestFinish(0, 100, 100, true), FinishReached::None);
  // Comparisons with NaN are false, so a range of zero width reaches neither end.
  EXPECT_EQ(TestFinish(5, 5, 5, false), FinishReached::None) << "NaN progress finishes neither way";
  EXPECT_EQ(TestFinish(5, 5, 5, true), FinishReached::None);
  // Taken before the call below, this shows that equal ends are not reported; a minimum above the
  // maximum is.
  EXPECT_EQ(log.CountLevel(Level::Error), 0);
  TestFinish(10, 0, 5, false);
  EXPECT_EQ(log.Count(Level::Error, "MinValue needs to be greater than MaxValue"), 1);
}

TEST(ProgressRules, ReportWritesShortNumbersFlagsAndNames) {
  EXPECT_EQ(InitializationReport("Opening", 0, 100, 0.5f, true, VisualBehaviour::InvertedRelativeToActual,
                                 FillDirection::Reverted),
            "Opening\n MinValue = 0, MaxValue = 100, CurrentValue = 0.5.\n Is this progress decreasing?=True.\n "
            "Visual behaviour == InvertedRelativeToActual\n Fill direction == Reverted");
  // A value outside the enum is written as its number, so a bad setting stays readable in a log.
  EXPECT_EQ(NameOf(static_cast<FillDirection>(7)), "7");
  EXPECT_EQ(NameOf(SmoothType::ActuallyAndVisually), "ActuallyAndVisually");
}

// Fixture with two bars of one class and one of another, which lets tests tell "all bars of this
// class" from "all bars". Finish listeners stand on the static lists, so finishes_ records the
// class of the bar that finished but not which bar it was.
class SceneLineBar : public testing_support::RuntimeTest {
 protected:
  static constexpr float kStep = 0.02f;  // one physics step per frame

  SceneLineBar() {
    Load("Bars", [this](platform::Scene& s) {
      health_ = &AddBar<HealthBar>(s, "Health");
      second_ = &AddBar<HealthBar>(s, "Second health");
      mana_ = &AddBar<ManaBar>(s, "Mana");
    });
    Frame(kStep);
    Health::OnProgressFinished().Add(platform::Delegate<OnFinishProgress<HealthBar>>([this](OnFinishProgress<HealthBar>) {
      finishes_.push_back("health");
    }));
    Mana::OnProgressFinished().Add(
        platform::Delegate<OnFinishProgress<ManaBar>>([this](OnFinishProgress<ManaBar>) { finishes_.push_back("mana"); }));
    // Setup output is dropped because some tests match the whole log or count its lines.
    log_.Clear();
  }
  // The listeners capture this fixture. The static lists outlive it, so a listener left behind
  // would later run with a dangling pointer and also add finishes to a test that did not ask for
  // them.
  ~SceneLineBar() override {
    // The lists are static: leave them as the next test expects to find them.
    Health::OnProgressFinished().Clear();
    Mana::OnProgressFinished().Clear();
  }

  template <class Bar>
  Bar& AddBar(platform::Scene& s, const char* name) {
    platform::SceneObject& o = s.CreateObject(name);
    auto& image = o.AddComponent<platform::ui::Image>();
    Bar& bar = o.AddComponent<Bar>();
    bar.progressBarImage = &image;
    return bar;
  }

  // Takes the common base, so it works for bars of either class.
  static float Fill(LineBarBase& bar) { return bar.progressBarImage->FillAmount(); }
  // Init and Update address a single bar directly. Tests that invoke the static lists instead
  // reach the enabled bars of the class.
  void Init(HealthBar& bar, float min, float max, float value) { bar.Initialize(InitialData<HealthBar>(min, max, value)); }
  void Update(HealthBar& bar, float value) { bar.UpdateCurrentProgress(UpdateData<HealthBar>(value)); }

  HealthBar* health_ = nullptr;
  HealthBar* second_ = nullptr;
  ManaBar* mana_ = nullptr;
  std::vector<std::string> finishes_;
};

TEST_F(SceneLineBar, InitializationPreparesTheImageReportsAndDraws) {
  // Fill method and direction are set before Init, because initialization is what carries them
  // over to the image.
  health_->fillMethod = platform::ui::FillMethod::Vertical;
  health_->fillDirection = FillDirection::Reverted;
  Init(*health_, 0, 100, 25);
  const platform::ui::Image& image = *health_->progressBarImage;
  EXPECT_EQ(image.type, platform::ui::ImageType::Filled);
  EXPECT_EQ(image.fillMethod, platform::ui::FillMethod::Vertical);
  EXPECT_EQ(image.fillOrigin, 1);
  EXPECT_FLOAT_EQ(image.FillAmount(), 0.25f);
  EXPECT_FALSE(health_->Finished());
  EXPECT_FALSE(health_->Decrease());
  // This has to stand before the second Init, which would add another entry to the log being
  // matched.
  EXPECT_THAT(log_.Texts(), testing::ElementsAre(
                                "Initialized BarsTest.HealthBar with Values (click for full details)\n MinValue = 0, "
                                "MaxValue = 100, CurrentValue = 25.\n Is this progress decreasing?=False.\n Visual "
                                "behaviour == SameAsActual\n Fill direction == Reverted"));
  health_->fillDirection = FillDirection::Original;
  // Progress is already 1 here, yet no listener is called: the finish check belongs to updates.
  Init(*health_, 0, 1, 1);  // no finish check at initialization
  EXPECT_EQ(health_->progressBarImage->fillOrigin, 0);
  EXPECT_TRUE(finishes_.empty());
}

TEST_F(SceneLineBar, ABarInitializedFullCountsDownForGood) {
  Init(*health_, 0, 100, 100);
  EXPECT_TRUE(health_->Decrease());
  Update(*health_, 0);
  EXPECT_EQ(log_.Count(Level::Info, kCountedDown), 1);
  EXPECT_THAT(finishes_, testing::ElementsAre("health"));
  // Neither the way back to full nor a second crossing of 0 counts, since the bar stays finished.
  Update(*health_, 100);
  Update(*health_, -10);
  EXPECT_THAT(finishes_, testing::ElementsAre("health")) << "finished until the next initialization";
  // Initialized empty again: unfinished, yet still counting down, so 0 finishes at once.
  Init(*health_, 0, 100, 0);
  EXPECT_FALSE(health_->Finished());
  // Initialization clears the finished state but leaves the countdown flag from the earlier full
  // start in place. Code that reuses a bar for counting up must know this.
  EXPECT_TRUE(health_->Decrease());
  Update(*health_, 0);
  EXPECT_THAT(finishes_, testing::ElementsAre("health", "health"));
  EXPECT_EQ(log_.Count(kCountedUp), 0);
}

TEST_F(SceneLineBar, ABarCountingUpFinishesAtOrBeyondItsMaximum) {
  // The second pass reuses the bar finished by the first, so it also shows that Init opens it
  // again. Starting at 0 keeps it counting up, and 150 gives progress 1.5, which finishes like 1.
  for (float end : {100.0f, 150.0f}) {
    finishes_.clear();
    log_.Clear();
    Init(*health_, 0, 100, 0);
    Update(*health_, 60);
    EXPECT_TRUE(finishes_.empty());
    Update(*health_, end);
    EXPECT_THAT(finishes_, testing::ElementsAre("health")) << end;
    EXPECT_EQ(log_.Count(Level::Info, kCountedUp), 1);
    EXPECT_TRUE(health_->Finished());
    Update(*health_, 50);
    Update(*health_, 100);
    EXPECT_EQ(finishes_.size(), 1u);
    EXPECT_FLOAT_EQ(Fill(*health_), 1.0f);
  }
}

TEST_F(SceneLineBar, AnInvertedRangeLogsAtEveryCheckOfAnUnfinishedBar) {
  // With min 10 and max 0, the value 10 is progress 0, so the bar counts up as the value falls: 8
  // gives 0.2 and 6 gives 0.4. Initialization does no check, hence two error lines after two
  // updates.
  Init(*health_, 10, 0, 10);
  Update(*health_, 8);
  Update(*health_, 6);
  EXPECT_EQ(log_.Count(Level::Error, "MinValue needs to be greater than MaxValue"), 2);
  Update(*health_, -5);  // progress 1.5: finishes, after its error line
  EXPECT_EQ(finishes_.size(), 1u);
  Update(*health_, 7);
  EXPECT_EQ(log_.Count(Level::Error, "MinValue needs to be greater than MaxValue"), 3) << "no check once finished";
}

TEST_F(SceneLineBar, StaticListsReachEveryEnabledBarOfTheirClassOnly) {
  Health::InitializeProgress().Invoke(InitialData<HealthBar>(0, 10, 0));
  EXPECT_FLOAT_EQ(health_->MaxValue(), 10);
  EXPECT_FLOAT_EQ(second_->MaxValue(), 10);
  // Nobody has initialized the mana bar, so its maximum is still 0.
  EXPECT_FLOAT_EQ(mana_->MaxValue(), 0) << "another class's list";
  Health::UpdateProgress().Invoke(UpdateData<HealthBar>(10));
  // One invocation finishes two bars, and each of them calls the list of the class, so the same
  // listener runs twice.
  EXPECT_THAT(finishes_, testing::ElementsAre("health", "health"));
  EXPECT_EQ(log_.Count(kCountedUp), 2);
  Mana::InitializeProgress().Invoke(InitialData<ManaBar>(0, 4, 0));
  Mana::UpdateProgress().Invoke(UpdateData<ManaBar>(4));
  EXPECT_THAT(finishes_, testing::ElementsAre("health", "health", "mana"));
  EXPECT_EQ(log_.Count("Finish was triggered in BarsTest.ManaBar with CurrentProgress() == 1"), 1);
}

TEST_F(SceneLineBar, ADisabledBarHearsNothingUntilItIsEnabledAgain) {
  Health::InitializeProgress().Invoke(InitialData<HealthBar>(0, 10, 0));
  // Disabling takes the bar off the lists, so it misses the update to 4 and keeps its 0.
  second_->SetEnabled(false);
  Health::UpdateProgress().Invoke(UpdateData<HealthBar>(4));
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 4);
  EXPECT_FLOAT_EQ(second_->CurrentValue(), 0);
  // The object is switched off before the component is switched on, so that only one of the two
  // conditions for hearing updates holds.
  second_->GetSceneObject().SetActive(false);
  second_->SetEnabled(true);
  Health::UpdateProgress().Invoke(UpdateData<HealthBar>(5));
  EXPECT_FLOAT_EQ(second_->CurrentValue(), 0) << "enabled on an inactive object is not enabled";
  second_->GetSceneObject().SetActive(true);
  Health::UpdateProgress().Invoke(UpdateData<HealthBar>(6));
  // The bar takes up the current update; the values 4 and 5 sent while it was off are not
  // replayed.
  EXPECT_FLOAT_EQ(second_->CurrentValue(), 6);
  EXPECT_EQ(Health::UpdateProgress().Count(), 2u) << "enabling twice never stands a bar on the list twice";
  runtime_.Destroy(health_->GetSceneObject());
  Frame(kStep);
  EXPECT_EQ(Health::UpdateProgress().Count(), 1u) << "a destroyed bar leaves the list";
}

TEST_F(SceneLineBar, NoSmoothingShowsTheValueAtOnceInEitherBehaviour) {
  Init(*health_, 0, 100, 0);
  Update(*health_, 40);
  EXPECT_FLOAT_EQ(Fill(*health_), 0.4f);
  health_->visualBehaviour = VisualBehaviour::InvertedRelativeToActual;
  // The value is the same as before, but the update draws again, so a changed visual behaviour
  // shows without a new initialization: 1 - 40/100 = 0.6.
  Update(*health_, 40);
  EXPECT_FLOAT_EQ(Fill(*health_), 0.6f);
  EXPECT_FLOAT_EQ(health_->CurrentVisualProgress(), 0.6f);
}

// Steps are measured in units of the value, not as a share of the range, so a range of 100 needs
// far more frames than a fill that runs from 0 to 1.
TEST_F(SceneLineBar, SmoothedValueStepsGrowWithTimeAndTheFinishComesOnArrival) {
  health_->smoothType = SmoothType::ActuallyAndVisually;
  health_->smoothDuration = 1.0f;
  Init(*health_, 0, 100, 0);
  Update(*health_, 100);
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 0) << "the first pass moves by 0";
  // Step n moves by n × 0.02: 0.01·n(n+1) after n steps, 100 at the hundredth.
  int steps = 0;
  // The limit of 200 makes a bar that never arrives fail the step count instead of looping for
  // ever.
  while (health_->CurrentValue() < 100.0f && steps < 200) {
    Frame(kStep);
    ++steps;
    if (steps == 10) {
      // Ten steps make 0.01·10·11 = 1.1.
      EXPECT_NEAR(health_->CurrentValue(), 1.1f, 1e-3f);
    }
    if (steps == 99) {
      // After 99 steps the value is 0.01·99·100 = 99, still short of the end. Step 100 would make
      // 101 and is held at 100, which triggers the finish.
      EXPECT_TRUE(finishes_.empty());
    }
  }
  EXPECT_EQ(steps, 100);
  EXPECT_THAT(finishes_, testing::ElementsAre("health"));
  EXPECT_FLOAT_EQ(Fill(*health_), 1.0f);
  Frames(3, kStep);
  EXPECT_EQ(runtime_.Routines().RunningCount(), 0u);
}

TEST_F(SceneLineBar, VisualSmoothingFinishesAtOnceAndTheFillFollows) {
  health_->smoothType = SmoothType::VisuallyOnly;
  Init(*health_, 0, 100, 0);
  Update(*health_, 100);
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 100);
  // The value arrives at once, so the finish comes before the image has moved at all. Listeners
  // cannot take it as a sign that the bar looks full.
  EXPECT_THAT(finishes_, testing::ElementsAre("health"));
  EXPECT_FLOAT_EQ(Fill(*health_), 0.0f);
  int steps = 0;
  while (Fill(*health_) < 1.0f && steps < 50) {
    Frame(kStep);
    ++steps;
  }
  // Nine steps make 0.9; the tenth would make 1.1 and stops at 1.
  EXPECT_EQ(steps, 10);  // 0.01·n(n+1) reaches 1 at n = 10
  // A later value redirects the running fill; no second routine joins it.
  Update(*health_, 25);
  // The bar has already finished, but further updates still move its fill.
  Update(*health_, 50);
  EXPECT_EQ(runtime_.Routines().RunningCount(), 1u);
  // From 1 down to 0.5 takes 7 steps even when counted from the first (0.01·7·8 = 0.56), so 30
  // frames leave ample room.
  Frames(30, kStep);
  EXPECT_FLOAT_EQ(Fill(*health_), 0.5f);
  EXPECT_EQ(runtime_.Routines().RunningCount(), 0u);
}

TEST_F(SceneLineBar, FillRoutineTowardsAValueOutsideTheRangeEndsAtTheEdge) {
  health_->smoothType = SmoothType::VisuallyOnly;
  Init(*health_, 0, 100, 50);
  // Progress is 1.8, which the fill amount cannot show, so the routine has to aim for 1. From 0.5
  // that takes 7 steps, well within the 40 frames.
  Update(*health_, 180);
  Frames(40, kStep);
  EXPECT_FLOAT_EQ(Fill(*health_), 1.0f);
  EXPECT_EQ(runtime_.Routines().RunningCount(), 0u) << "the fill cannot pass 1, so the routine must not wait for it";
}

TEST_F(SceneLineBar, TheNewestSmoothedTargetWins) {
  // Two moves towards different targets would undo each other's steps for ever.
  health_->smoothType = SmoothType::ActuallyAndVisually;
  Init(*health_, 0, 100, 0);
  Update(*health_, 100);
  Frames(5, kStep);
  // The value stands at 0.01·5·6 = 0.3, so the new target still lies ahead of it but below the old
  // one.
  Update(*health_, 10);
  Frames(200, kStep);
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 10);
  EXPECT_EQ(runtime_.Routines().RunningCount(), 0u);
  // Had the move towards 100 gone on, it would have finished the bar.
  EXPECT_TRUE(finishes_.empty());
}

TEST_F(SceneLineBar, SmoothingStopsWithTheObjectAndAnInitialization) {
  health_->smoothType = SmoothType::ActuallyAndVisually;
  Init(*health_, 0, 100, 0);
  Update(*health_, 100);
  // Twenty steps bring the value to about 4.2, so a move is clearly under way when the range
  // changes.
  Frames(20, kStep);
  const float reached = health_->CurrentValue();
  EXPECT_GT(reached, 0.0f);
  Init(*health_, 0, 10, 2);
  Frames(5, kStep);
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 2) << "an initialization ends the move of the old range";
  Update(*health_, 10);
  // Three steps add 0.02 + 0.04 + 0.06 = 0.12, so the bar is stopped near 2.12, far from its
  // target.
  Frames(3, kStep);
  health_->GetSceneObject().SetActive(false);
  const float frozen = health_->CurrentValue();
  Frames(20, kStep);
  EXPECT_FLOAT_EQ(health_->CurrentValue(), frozen);
  // The smooth type still asks for smoothing, but the update must not be lost, so it takes the
  // direct way and draws 7/10.
  Update(*health_, 7);  // an inactive bar cannot smooth: shown at once
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 7);
  EXPECT_FLOAT_EQ(Fill(*health_), 0.7f);
}

TEST_F(SceneLineBar, ConfigurationErrorsAreLoggedAndTheBarGoesOn) {
  health_->smoothType = SmoothType::ActuallyAndVisually;
  health_->smoothDuration = 0.0f;
  Init(*health_, 0, 100, 0);
  Update(*health_, 30);
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 30) << "shown at once instead of becoming NaN";
  EXPECT_FLOAT_EQ(Fill(*health_), 0.3f);
  EXPECT_EQ(log_.CountContaining("smoothDuration is 0 but must be greater than 0 for smoothType ActuallyAndVisually"), 1);

  health_->smoothType = static_cast<SmoothType>(9);
  Update(*health_, 60);
  // An unknown smooth type is reported and the update dropped, so the value stays at 30.
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 30);
  EXPECT_EQ(log_.CountContaining("smoothType 9 is not one of"), 1);

  // No image: one error line, the values and the finish still work.
  health_->smoothType = SmoothType::None;
  // The smooth type was put back first, so the image is the one setting at fault here.
  health_->progressBarImage = nullptr;
  Init(*health_, 0, 1, 0);
  Update(*health_, 0.5f);
  Update(*health_, 1.0f);
  // One initialization and two updates all lack an image, yet the error is written once rather
  // than per draw.
  EXPECT_EQ(log_.CountContaining("BarsTest.HealthBar on 'Health': the field 'progressBarImage' names no image"), 1);
  EXPECT_THAT(finishes_, testing::ElementsAre("health"));
}

// The added listener updates the bar from inside its own finish call. The finished state must
// therefore be set before the listeners run; otherwise each nested update would finish again and
// the calls would never end.
TEST_F(SceneLineBar, AListenerThatUpdatesTheBarAgainCannotFinishItTwice) {
  Health::OnProgressFinished().Add(platform::Delegate<OnFinishProgress<HealthBar>>(
      [this](OnFinishProgress<HealthBar>) { Update(*health_, 100); }));
  Init(*health_, 0, 100, 0);
  Update(*health_, 100);
  EXPECT_THAT(finishes_, testing::ElementsAre("health"));
}

}  // namespace
}  // namespace BarsTest
