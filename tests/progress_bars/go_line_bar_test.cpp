// The world-object line bar: called directly by its owner, heard through its own finish
// list, drawn and smoothed like the scene line bar.

#include "progress_bars/go_line_progress_bar.h"

#include "platform/ui/image.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace {

using namespace ProgressBars;
using platform::Delegate;
using platform::log::Level;

// Fixture with two bars and a separate owner object. The listener stands on health_ alone, so
// finishes_ staying empty when other_ finishes shows that each bar keeps its own list.
class GOLineBar : public testing_support::RuntimeTest {
 protected:
  static constexpr float kStep = 0.02f;  // one physics step per frame

  GOLineBar() {
    Load("Bars", [this](platform::Scene& s) {
      health_ = &AddBar(s, "Health");
      other_ = &AddBar(s, "Other");
      listener_ = &s.CreateObject("Owner");
    });
    Frame(kStep);
    // The delegate is bound to listener_ and not to the bar, so a test can destroy the owner while
    // the bar lives on.
    health_->OnProgressFinished().Add(Delegate<>::Bind(listener_, [this] { finishes_.push_back("health"); }));
    // One test compares the whole log, so lines written during setup have to go first.
    log_.Clear();
  }

  // The image sits on the same object as its bar. The copy test relies on this when it looks for
  // the image on the instantiated object.
  static GOLineProgressBar& AddBar(platform::Scene& s, const char* name) {
    platform::SceneObject& o = s.CreateObject(name);
    auto& image = o.AddComponent<platform::ui::Image>();
    auto& bar = o.AddComponent<GOLineProgressBar>();
    bar.progressBarImage = &image;
    return bar;
  }
  static float Fill(const GOLineProgressBar& bar) { return bar.progressBarImage->FillAmount(); }

  GOLineProgressBar* health_ = nullptr;
  GOLineProgressBar* other_ = nullptr;
  platform::SceneObject* listener_ = nullptr;
  std::vector<std::string> finishes_;
};

TEST_F(GOLineBar, AHealthBarThatStartsFullCallsItsListenersOnceAtZero) {
  // A start at the maximum gives progress 100/100 = 1, which makes the bar count down: its end is
  // now progress 0, and standing at 1 does not finish it.
  health_->Initialize(0, 100, 100);
  EXPECT_TRUE(health_->Decrease());
  EXPECT_FLOAT_EQ(Fill(*health_), 1.0f);
  health_->UpdateCurrentProgress(40);
  EXPECT_TRUE(finishes_.empty());
  health_->UpdateCurrentProgress(0);
  EXPECT_THAT(finishes_, testing::ElementsAre("health"));
  EXPECT_EQ(log_.Count(Level::Info, "Finish was triggered on scene object 'Health' with CurrentProgress() == 0"), 1);
  // Progress -0.1 lies beyond the end too, yet a finished bar does not call its listeners again.
  health_->UpdateCurrentProgress(-10);
  EXPECT_THAT(finishes_, testing::ElementsAre("health")) << "finished until the next initialization";
  EXPECT_TRUE(health_->Finished());
}

TEST_F(GOLineBar, ABarCountingUpFinishesAtItsEndAndReportsItsObject) {
  health_->Initialize(0, 1, 0.25f);
  EXPECT_FLOAT_EQ(Fill(*health_), 0.25f);
  // ElementsAre matches the complete log, so initialization must write exactly this one entry.
  EXPECT_THAT(log_.Texts(), testing::ElementsAre("Initialized the progress bar on scene object 'Health' with Values "
                                                 "(click for full details)\n MinValue = 0, MaxValue = 1, CurrentValue "
                                                 "= 0.25.\n Is this progress decreasing?=False.\n Visual behaviour == "
                                                 "SameAsActual\n Fill direction == Original"));
  health_->UpdateCurrentProgress(1);
  EXPECT_THAT(finishes_, testing::ElementsAre("health"));
  EXPECT_EQ(log_.Count(Level::Info, "Finish was triggered on scene object 'Health' with CurrentProgress() == 1"), 1);
}

TEST_F(GOLineBar, BarsShareNoListenersAndABarWithoutListenersOnlyLogs) {
  other_->Initialize(0, 10, 0);
  other_->UpdateCurrentProgress(10);
  EXPECT_TRUE(other_->Finished());
  EXPECT_TRUE(finishes_.empty()) << "the listener stands on the other bar";
  // The line reports progress, 10/10 = 1, and not the value 10.
  EXPECT_EQ(log_.Count("Finish was triggered on scene object 'Other' with CurrentProgress() == 1"), 1);
  EXPECT_FALSE(health_->Finished());
}

TEST_F(GOLineBar, WritingTheListReplacesItsListeners) {
  GOProgressBar& bar = *health_;  // owners may hold the interface only
  GOProgressBar::FinishCallbacks replacement;
  replacement.Add(Delegate<>([this] { finishes_.push_back("first"); }));
  replacement.Add(Delegate<>([this] { finishes_.push_back("second"); }));
  // Drops the listener added by the fixture; if it stayed, "health" would appear among the
  // finishes below.
  bar.OnProgressFinished(replacement);
  EXPECT_EQ(bar.OnProgressFinished().Count(), 2u);
  bar.Initialize(0, 10, 0);
  bar.UpdateCurrentProgress(10);
  EXPECT_THAT(finishes_, testing::ElementsAre("first", "second"));
}

TEST_F(GOLineBar, AListenerWhoseOwnerIsGoneIsSkipped) {
  runtime_.Destroy(*listener_);
  Frame(kStep);
  health_->Initialize(0, 10, 0);
  health_->UpdateCurrentProgress(10);
  // A skipped listener does not hold up the bar, which still reaches its finished state.
  EXPECT_TRUE(health_->Finished());
  EXPECT_TRUE(finishes_.empty());
}

TEST_F(GOLineBar, VisualSmoothingSetsTheValueAtOnceAndTheFillFollowsPerPhysicsStep) {
  health_->smoothType = SmoothType::VisuallyOnly;
  health_->smoothDuration = 1.0f;
  health_->Initialize(0, 1, 0.25f);
  health_->UpdateCurrentProgress(0.5f);
  EXPECT_FLOAT_EQ(health_->CurrentValue(), 0.5f);
  EXPECT_FLOAT_EQ(Fill(*health_), 0.25f) << "the first pass moves by 0";
  // Steps of 0.02, 0.04, 0.06, ... : 0.25 + 0.01·n(n+1) passes 0.5 at n = 5.
  Frame(kStep);
  EXPECT_FLOAT_EQ(Fill(*health_), 0.27f);
  Frames(3, kStep);
  // After n = 4 steps the fill has moved 0.01·4·5 = 0.2, from 0.25 to 0.45.
  EXPECT_NEAR(Fill(*health_), 0.45f, 1e-5f);
  Frame(kStep);
  // Step 5 would reach 0.25 + 0.3 = 0.55, so the move has to stop on its target.
  EXPECT_FLOAT_EQ(Fill(*health_), 0.5f);
  Frames(2, kStep);
  // Arrival must also end the routine; one left running would go on working for a bar that has
  // nothing to move.
  EXPECT_EQ(runtime_.Routines().RunningCount(), 0u);
}

TEST_F(GOLineBar, ACopyKeepsItsSettingsButNotTheListenersOfItsOriginal) {
  // Differs from SameAsActual, the behaviour an untouched bar reports, so a copy that lost its
  // settings would show.
  health_->visualBehaviour = VisualBehaviour::InvertedRelativeToActual;
  health_->smoothDuration = 0.5f;
  platform::SceneObject& copy = runtime_.Instantiate(health_->GetSceneObject());
  auto* bar = copy.GetComponent<GOLineProgressBar>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->visualBehaviour, VisualBehaviour::InvertedRelativeToActual);
  EXPECT_FLOAT_EQ(bar->smoothDuration, 0.5f);
  EXPECT_TRUE(bar->OnProgressFinished().Empty());
  EXPECT_EQ(bar->progressBarImage.Get(), copy.GetComponent<platform::ui::Image>()) << "the copy draws its own image";
  bar->Initialize(0, 10, 0);
  // Finishing the copy would add "health" if it still shared the original's listeners.
  bar->UpdateCurrentProgress(10);
  EXPECT_TRUE(finishes_.empty());
}

}  // namespace
