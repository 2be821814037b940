// The stage bar: points made per initialization, the three-point drawing rule (one stage at
// a time, jumps, reverted and inverted bars), the completion animation, its lists and its
// configuration errors.

#include "progress_bars/scene_stage_progress_bar.h"
#include "progress_bars/scene_line_progress_bar.h"
#include "progress_bars/stage_points_row.h"

#include "platform/graphics/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <limits>

namespace StageTest {

// The bar takes its own subclass as T, so the static lists of Bar and the messages
// InitialData<Steps> and UpdateData<Steps> belong to this test type and reach no bar of another T.
class Steps : public ProgressBars::SceneStageProgressBar<Steps> {
 public:
  // Tests that never call this leave the bar without a completion state to play, which is what the
  // warning test needs.
  void SetAnimationHash(int32_t hash) { AnimationHash = hash; }
};
// A line bar of the same T: its lists must be apart from the stage bar's.
class StepsLine : public ProgressBars::SceneLineProgressBar<Steps> {};

SHEARBALL_COMPONENT(StageTest::Steps)
SHEARBALL_COMPONENT(StageTest::StepsLine)

namespace {

using namespace ProgressBars;
using platform::log::Level;
using Bar = SceneStageProgressBar<Steps>;

// The log names the class with a dot, StageTest.Steps, where C++ writes StageTest::Steps. Each
// text also names the end that was reached, so counting them tells a finish at the top from one at
// the bottom.
constexpr const char* kCountedUp = "Finish was triggered in StageTest.Steps with CurrentProgress() >= 1";
constexpr const char* kCountedDown = "Finish was triggered in StageTest.Steps with CurrentProgress() <= 0";

// Loads one scene in which the panel carries the bar and is also the parent of its points, so the
// panel's children are the points and nothing else. Tests drive the bar through Init and Update,
// then read the result back as one letter or digit per stage.
class StageBar : public testing_support::RuntimeTest {
 protected:
  StageBar() {
    // The point template: an image, and an animator that records what it plays.
    platform::ui::PlaceRect(point_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {5, 0}, {40, 40});
    point_.AddComponent<platform::ui::Image>();
    // Animated() reads this component on each point, so the template must carry it for the copies
    // to have one.
    point_.AddComponent<platform::Animator>();
    Load("Stages", [this](platform::Scene& s) {
      platform::SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<platform::ui::Canvas>();
      panel_ = &s.CreateObject("Points", &canvas.GetTransform());
      platform::ui::PlaceRect(*panel_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 100});
      bar_ = &panel_->AddComponent<Steps>();
      bar_->stagePointImageTemplate = &point_;
      bar_->stagePointsParentPanel = panel_;
    });
    Frame();
    Bar::OnProgressFinished().Add(
        platform::Delegate<OnFinishProgress<Steps>>([this](OnFinishProgress<Steps>) { ++finishes_; }));
    // Drops whatever loading the scene logged, so that a test can compare the whole log with the
    // messages it caused itself.
    log_.Clear();
  }
  // The finish list is static and outlives the fixture, while the delegate in it holds this. Left
  // there, it would be called by the next test's bar with a destroyed fixture.
  ~StageBar() override { Bar::OnProgressFinished().Clear(); }

  // Calls the bar directly instead of going through the static lists; the test about separate
  // lists uses those.
  void Init(float min, float max, float value) { bar_->Initialize(InitialData<Steps>(min, max, value)); }
  void Update(float value) { bar_->UpdateCurrentProgress(UpdateData<Steps>(value)); }

  /// Each point's sprite in stage order: n next, c current, d done (complete).
  std::string Sprites() const {
    std::string out;
    for (const auto& p : bar_->StagePoints()) {
      const std::string& s = p->sprite;
      // A sprite that is none of the three gives '?', so an unexpected image fails the comparison
      // instead of passing for a stage.
      out += s == bar_->nextStageSprite ? 'n' : s == bar_->currentStageSprite ? 'c' : s == bar_->completeStageSprite ? 'd' : '?';
    }
    return out;
  }
  /// Which points played the completion state, in stage order (1 played, 0 not).
  std::string Animated() const {
    // This reads the animator's state, not the sprite. A point that completed and was then drawn
    // back still counts as played, so sprites "dcnnn" can go with "11000".
    std::string out;
    for (const auto& p : bar_->StagePoints())
      out += p->GetSceneObject().GetComponent<platform::Animator>()->CurrentState() == kHash ? '1' : '0';
    return out;
  }

  static inline const int32_t kHash = platform::Animator::StringToHash("Pop");
  platform::SceneObject point_{platform::Name("Point")};  // a template: no scene holds it
  platform::SceneObject* panel_ = nullptr;
  Steps* bar_ = nullptr;
  int finishes_ = 0;
};

// The value passed is 3, yet the first point is current: drawing waits for the first update.
TEST_F(StageBar, InitializationMakesOnePointPerStageWithTheFirstCurrent) {
  Init(0, 5, 3);
  ASSERT_EQ(bar_->StagePoints().size(), 5u);
  EXPECT_EQ(Sprites(), "cnnnn") << "the value is not drawn by an initialization";
  for (size_t i = 0; i < 5; ++i) {
    const platform::ui::Image& image = *bar_->StagePoints()[i];
    EXPECT_EQ(&image.GetSceneObject(), &panel_->ChildAt(i)) << "points in creation order";
    EXPECT_TRUE(image.preserveAspect);
    EXPECT_EQ(image.GetSceneObject().GetComponent<platform::ui::RectTransform>()->AnchoredPosition().x, 5.0f)
        << "the template's local placement";
  }
  EXPECT_THAT(log_.Texts(), testing::ElementsAre("Initialized StageTest.Steps with Values (click for full details)\n "
                                                 "MinValue = 0, MaxValue = 5, CurrentValue = 3.\n Is this progress "
                                                 "decreasing?=False.\n Visual behaviour == SameAsActual\n Fill "
                                                 "direction == Original"));
  // A new initialization replaces the points.
  const platform::Ref<platform::ui::Image> old = bar_->StagePoints()[0];
  // The reference to the old point is dead right after the call, but the old objects stay in the
  // panel until the frame ends. The child count is therefore checked only after Frame().
  Init(0, 3, 0);
  EXPECT_FALSE(old.IsValid());
  EXPECT_EQ(Sprites(), "cnn");
  Frame();
  EXPECT_EQ(panel_->ChildCount(), 3u) << "the old points are gone at the end of the frame";
}

// The drawing rule, case by case: from an initialization at 0, updates one after another.
TEST_F(StageBar, DrawingChangesTheThreePointsAroundTheValue) {
  struct Case {
    const char* what;
    FillDirection direction;
    VisualBehaviour behaviour;
    std::vector<float> updates;
    const char* sprites;   // in stage order
    const char* animated;  // points that played the completion state
  };
  // An update to v completes point v-1, makes point v current and sets point v+1 to next. After
  // {1, 3}, the 1 gives "dcnnn"; the 3 then touches points 2, 3 and 4 only, so point 1 keeps its
  // 'c' and the row reads "dcdcn". With five stages an inverted bar shows v as stage 6-v: 4 and 3
  // are drawn as 2 and 3, which leaves point 0 untouched and gives "cddcn".
  const Case cases[] = {
      {"one stage", FillDirection::Original, VisualBehaviour::SameAsActual, {1}, "dcnnn", "10000"},
      {"stage by stage to 4", FillDirection::Original, VisualBehaviour::SameAsActual, {1, 2, 3, 4}, "ddddc", "11110"},
      {"a jump leaves the points between as they were", FillDirection::Original, VisualBehaviour::SameAsActual,
       {1, 3}, "dcdcn", "10100"},
      {"the last stage leaves none current", FillDirection::Original, VisualBehaviour::SameAsActual,
       {1, 2, 3, 4, 5}, "ddddd", "11111"},
      {"back one stage", FillDirection::Original, VisualBehaviour::SameAsActual, {1, 2, 1}, "dcnnn", "11000"},
      {"values outside the points change none", FillDirection::Original, VisualBehaviour::SameAsActual,
       {-1, 7, std::numeric_limits<float>::quiet_NaN()}, "cnnnn", "00000"},
      {"fractions are truncated", FillDirection::Original, VisualBehaviour::SameAsActual, {1.9f}, "dcnnn", "10000"},
      {"inverted: 5 is shown as stage 1", FillDirection::Original, VisualBehaviour::InvertedRelativeToActual, {5},
       "dcnnn", "10000"},
      {"inverted: a falling value moves on", FillDirection::Original, VisualBehaviour::InvertedRelativeToActual,
       {4, 3}, "cddcn", "01100"},
  };
  bar_->Animate = true;
  bar_->SetAnimationHash(kHash);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both settings are in place before Init, which reports them in its log line.
    bar_->fillDirection = c.direction;
    bar_->visualBehaviour = c.behaviour;
    // The same bar serves all cases. New points bring back the starting sprites and animators that
    // have played nothing, so no case sees the marks of the one before.
    Init(0, 5, 0);
    for (float v : c.updates) Update(v);
    EXPECT_EQ(Sprites(), c.sprites);
    EXPECT_EQ(Animated(), c.animated);
  }
}

// Stage order and creation order run opposite ways here: stage 0 is child 4. Update(2) gives
// "cdcnn" by stage, which reads "nncdc" along the panel.
TEST_F(StageBar, ARevertedBarRunsItsStagesOverThePointsFromTheLastMade) {
  bar_->fillDirection = FillDirection::Reverted;
  Init(0, 5, 0);
  ASSERT_EQ(bar_->StagePoints().size(), 5u);
  EXPECT_EQ(&bar_->StagePoints()[0]->GetSceneObject(), &panel_->ChildAt(4));
  Update(2);
  // In creation order (the row on screen) stage 0 is the last point.
  std::string row;
  for (size_t i = 0; i < 5; ++i) {
    const std::string& s = panel_->ChildAt(i).GetComponent<platform::ui::Image>()->sprite;
    row += s == bar_->currentStageSprite ? 'c' : s == bar_->completeStageSprite ? 'd' : 'n';
  }
  EXPECT_EQ(row, "nncdc") << "stage 0 (the last point) keeps its current sprite over the jump";
}

// Reaching the maximum finishes the bar once, and a later 6 does not repeat it. The second Init
// makes it ready to finish again, and starting at the maximum turns it into a decreasing bar whose
// end is 0, so 1 does not finish it.
TEST_F(StageBar, FinishesOnceAtTheLastStageOrBackAtTheFirst) {
  Init(0, 5, 0);
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) Update(v);
  EXPECT_EQ(finishes_, 0);
  Update(5);
  EXPECT_EQ(finishes_, 1);
  EXPECT_EQ(log_.Count(Level::Info, kCountedUp), 1);
  Update(6);
  EXPECT_EQ(finishes_, 1);
  // Initialized full, it counts down and finishes at 0.
  Init(0, 5, 5);
  EXPECT_TRUE(bar_->Decrease());
  Update(1);
  EXPECT_EQ(finishes_, 1);
  Update(0);
  EXPECT_EQ(finishes_, 2);
  EXPECT_EQ(log_.Count(Level::Info, kCountedDown), 1);
}

// Updates 1 and 2 complete one point each, hence two warnings. The third completion comes with
// Animate off and must leave the count at 2.
TEST_F(StageBar, ACompletedPointWithoutAnimationSettingsWarnsEachTime) {
  bar_->Animate = true;  // but no hash
  Init(0, 5, 0);
  Update(1);
  Update(2);
  EXPECT_EQ(log_.CountContaining("set 'AnimationHash' in the stage bar script and add an Animator"), 2);
  EXPECT_EQ(Sprites(), "ddcnn") << "the bar goes on";
  bar_->Animate = false;
  Update(3);
  EXPECT_EQ(log_.CountLevel(Level::Warning), 2) << "no animation asked for, no warning";
}

TEST_F(StageBar, StageBarsDoNotSmooth) {
  // The calls go through the interface, as a caller that does not know the kind of bar would make
  // them. Both must throw std::logic_error, and the texts are compared exactly, spacing included.
  const IProgressBar& bar = *bar_;
  try {
    (void)bar.SmoothType();
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Stage progress bars not implements smoothing.");
  }
  try {
    (void)bar.SmoothDuration();
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Stage progress bars not implements  smoothing.");
  }
}

TEST_F(StageBar, ItsListsAreApartFromTheLineBarOfTheSameClass) {
  // No frame runs between adding the line bar and the first Invoke, so each bar has to be
  // listening as soon as it is added.
  platform::SceneObject& o = runtime_.ActiveScene()->CreateObject("Line");
  auto& line = o.AddComponent<StepsLine>();
  Bar::InitializeProgress().Invoke(InitialData<Steps>(0, 4, 0));
  EXPECT_EQ(bar_->StagePoints().size(), 4u);
  // The stage bar has already made its 4 points, while the line bar's maximum is still 0: the
  // message did not cross over. The 9 sent next checks the other direction.
  EXPECT_FLOAT_EQ(line.MaxValue(), 0.0f);
  SceneLineProgressBar<Steps>::InitializeProgress().Invoke(InitialData<Steps>(0, 9, 0));
  EXPECT_FLOAT_EQ(line.MaxValue(), 9.0f);
  EXPECT_FLOAT_EQ(bar_->MaxValue(), 4.0f);
  bar_->SetEnabled(false);
  Bar::UpdateProgress().Invoke(UpdateData<Steps>(2));
  EXPECT_FLOAT_EQ(bar_->CurrentValue(), 0.0f) << "a disabled bar hears nothing";
  bar_->SetEnabled(true);
  Bar::UpdateProgress().Invoke(UpdateData<Steps>(2));
  EXPECT_FLOAT_EQ(bar_->CurrentValue(), 2.0f);
}

TEST_F(StageBar, NumbersOfStagesTheBarCannotShowAreReported) {
  struct Case {
    float max;
    size_t points;
    const char* line;
  };
  // Zero, negative and NaN maxima make no points, 1e9 is held to 1000, and 2.5 is cut to 2. Each
  // still has to log its reason.
  const Case cases[] = {
      {0, 0, "MaxValue 0 is not a number of stages from 1 to 1000; 0 points are made"},
      {-3, 0, "MaxValue -3 is not a number of stages from 1 to 1000; 0 points are made"},
      {std::numeric_limits<float>::quiet_NaN(), 0, "MaxValue nan is not a number of stages from 1 to 1000"},
      {1e9f, 1000, "MaxValue 1000000000 is not a number of stages from 1 to 1000; 1000 points are made"},
      {2.5f, 2, "MaxValue 2.5 is not a whole number of stages; 2 points are made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    // Without this, messages of earlier cases could add to the count of 1 expected below.
    log_.Clear();
    Init(0, c.max, 0);
    EXPECT_EQ(bar_->StagePoints().size(), c.points);
    EXPECT_EQ(log_.CountContaining(c.line), 1) << testing::PrintToString(log_.Texts());
    Update(1);  // drawing with few or no points touches nothing it does not have
  }
}

TEST_F(StageBar, MissingTemplateParentOrImageIsLoggedAndNoPointsAreMade) {
  bar_->stagePointImageTemplate = nullptr;
  Init(0, 3, 0);
  EXPECT_TRUE(bar_->StagePoints().empty());
  EXPECT_EQ(log_.CountContaining("StageTest.Steps on 'Points': the field 'stagePointImageTemplate' names no object"), 1);

  // An object with no Image gets past the check for a missing template and fails at the next one,
  // so this reaches the second error.
  platform::SceneObject bare{platform::Name("Bare")};
  bar_->stagePointImageTemplate = &bare;
  Init(0, 3, 0);
  EXPECT_TRUE(bar_->StagePoints().empty());
  EXPECT_EQ(log_.CountContaining("the stage point template 'Bare' has no Image"), 1);
  Frame();
  EXPECT_EQ(panel_->ChildCount(), 0u) << "nothing half-made is left behind";
  // With no points to draw, the update must not add a third error to the two already logged.
  Update(1);
  EXPECT_EQ(log_.CountLevel(Level::Error), 2);
}

TEST_F(StageBar, ARowLaysThePointsOutEvenlyWhenTheyChange) {
  panel_->AddComponent<StagePointsRow>();
  Init(0, 4, 0);
  Frame();
  std::vector<float> anchors;
  for (size_t i = 0; i < panel_->ChildCount(); ++i) {
    auto* rect = panel_->ChildAt(i).GetComponent<platform::ui::RectTransform>();
    ASSERT_NE(rect, nullptr);
    anchors.push_back(rect->AnchorMin().x);
  }
  // Point i of n sits at (i + 0.5) / n, the middle of its equal share. For n = 4 that is 0.125,
  // 0.375 and so on; for n = 2 the second point lies at 1.5 / 2 = 0.75.
  EXPECT_THAT(anchors, testing::ElementsAre(0.125f, 0.375f, 0.625f, 0.875f));
  Init(0, 2, 0);
  // The frame both removes the four old points and lets the row lay out the two new ones.
  Frame();
  ASSERT_EQ(panel_->ChildCount(), 2u);
  EXPECT_FLOAT_EQ(panel_->ChildAt(1).GetComponent<platform::ui::RectTransform>()->AnchorMin().x, 0.75f);
}

}  // namespace
}  // namespace StageTest
