// The rules every bar kind shares, as one table run over the scene line bar, the
// world-object line bar and the scene stage bar: when a bar finishes, which way it counts,
// and the range error. And the smoothing of the line bars, measured in physics steps.

#include "progress_bars/go_line_progress_bar.h"
#include "progress_bars/scene_line_progress_bar.h"
#include "progress_bars/scene_stage_progress_bar.h"

#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <memory>

namespace RulesTest {

// Passing its own class as the template argument gives this bar a finish list of its own, kept per
// class and not per object, so bars of other classes do not reach the counts taken here.
class LineBar : public ProgressBars::SceneLineProgressBar<LineBar> {};
class StageBar : public ProgressBars::SceneStageProgressBar<StageBar> {};

SHEARBALL_COMPONENT(RulesTest::LineBar)
SHEARBALL_COMPONENT(RulesTest::StageBar)

namespace {

using namespace ProgressBars;
using platform::log::Level;

// One bar of any kind, driven the way its owners drive it.
class AnyBar {
 public:
  // MakeBar hands bars out as pointers to AnyBar, so the destructor has to be virtual: the scene
  // kinds empty their shared finish list in theirs, and a plain one would skip that.
  virtual ~AnyBar() = default;
  virtual void Init(float min, float max, float value) = 0;
  virtual void Update(float value) = 0;
  // Tests read progress, direction and the finished state through this common interface. The
  // smoothing test casts it further to LineBarBase to reach the fields that only line bars have.
  virtual IProgressBar& Bar() = 0;
  // Returns the complete log line of a finish. It is counted as a whole text, so the wording has
  // to match the bar's to the character.
  virtual std::string FinishLine(bool countingDown) const = 0;
  // Raised by the handler a concrete bar binds in its constructor and not set back by Init, so it
  // is a running total over the wrapper's life.
  int finishes = 0;
};

class SceneLine final : public AnyBar {
 public:
  // The handler captures this wrapper, so the wrapper must stay at one address for as long as the
  // handler is in the list; the tests hold it by unique_ptr. The owner comes from the fixture and
  // outlives the wrapper.
  SceneLine(platform::Scene& s, platform::SceneObject& owner) {
    platform::SceneObject& o = s.CreateObject("Line");
    bar_ = &o.AddComponent<LineBar>();
    bar_->progressBarImage = &o.AddComponent<platform::ui::Image>();
    // Scene bars of one class share their finish list: count only this bar's finishes.
    SceneLineProgressBar<LineBar>::OnProgressFinished().Add(
        platform::Delegate<OnFinishProgress<LineBar>>::Bind(&owner, [this](OnFinishProgress<LineBar>) { ++finishes; }));
  }
  // The finish list is per class and the owner lives on, so a handler left behind would be called
  // with a dead wrapper as soon as the next bar of this class finishes. Clear empties the whole
  // list, hence two SceneLine wrappers must not be alive together.
  ~SceneLine() override { SceneLineProgressBar<LineBar>::OnProgressFinished().Clear(); }
  void Init(float min, float max, float value) override { bar_->Initialize(InitialData<LineBar>(min, max, value)); }
  void Update(float value) override { bar_->UpdateCurrentProgress(UpdateData<LineBar>(value)); }
  IProgressBar& Bar() override { return *bar_; }
  std::string FinishLine(bool down) const override {
    return std::string("Finish was triggered in RulesTest.LineBar with CurrentProgress() == ") + (down ? "0" : "1");
  }

 private:
  LineBar* bar_;
};

class WorldObjectLine final : public AnyBar {
 public:
  // The finish list belongs to the single bar here, so handlers of different wrappers do not meet
  // and no destructor has to clear anything. The object's name matters too: FinishLine expects
  // 'Health' in the logged text.
  WorldObjectLine(platform::Scene& s, platform::SceneObject& owner) {
    platform::SceneObject& o = s.CreateObject("Health");
    bar_ = &o.AddComponent<GOLineProgressBar>();
    bar_->progressBarImage = &o.AddComponent<platform::ui::Image>();
    bar_->OnProgressFinished().Add(platform::Delegate<>::Bind(&owner, [this] { ++finishes; }));
  }
  void Init(float min, float max, float value) override { bar_->Initialize(min, max, value); }
  void Update(float value) override { bar_->UpdateCurrentProgress(value); }
  IProgressBar& Bar() override { return *bar_; }
  std::string FinishLine(bool down) const override {
    return std::string("Finish was triggered on scene object 'Health' with CurrentProgress() == ") + (down ? "0" : "1");
  }

 private:
  GOLineProgressBar* bar_;
};

class SceneStage final : public AnyBar {
 public:
  // A stage bar needs an image template to make its points from and a panel to put them under; its
  // own object serves as the panel. The template already exists when this body runs, because
  // member initializers come first.
  SceneStage(platform::Scene& s, platform::SceneObject& owner) {
    point_->AddComponent<platform::ui::Image>();
    platform::SceneObject& o = s.CreateObject("Stages");
    bar_ = &o.AddComponent<StageBar>();
    bar_->stagePointImageTemplate = point_.get();
    bar_->stagePointsParentPanel = &o;
    SceneStageProgressBar<StageBar>::OnProgressFinished().Add(
        platform::Delegate<OnFinishProgress<StageBar>>::Bind(&owner, [this](OnFinishProgress<StageBar>) { ++finishes; }));
  }
  ~SceneStage() override { SceneStageProgressBar<StageBar>::OnProgressFinished().Clear(); }
  void Init(float min, float max, float value) override { bar_->Initialize(InitialData<StageBar>(min, max, value)); }
  void Update(float value) override { bar_->UpdateCurrentProgress(UpdateData<StageBar>(value)); }
  IProgressBar& Bar() override { return *bar_; }
  // Stage bars word the end as a bound, "<= 0" or ">= 1", where line bars write "== 0" or "== 1".
  std::string FinishLine(bool down) const override {
    return std::string("Finish was triggered in RulesTest.StageBar with CurrentProgress() ") + (down ? "<= 0" : ">= 1");
  }

 private:
  // The wrapper owns the template and the bar gets a bare pointer to it, so the wrapper has to
  // live for as long as the bar is initialized or updated.
  std::unique_ptr<platform::SceneObject> point_ = std::make_unique<platform::SceneObject>(platform::Name("Point"));
  StageBar* bar_;
};

// A new kind needs a wrapper class, a case in both KindName and MakeBar, and an entry in the
// instantiation of the suite.
enum class Kind { SceneLine, WorldObjectLine, SceneStage };

// The result becomes part of the test name, where GoogleTest wants plain letters and digits
// without spaces.
std::string KindName(const testing::TestParamInfo<Kind>& info) {
  switch (info.param) {
    case Kind::SceneLine: return "SceneLineBar";
    case Kind::WorldObjectLine: return "WorldObjectLineBar";
    case Kind::SceneStage: return "SceneStageBar";
  }
  return "Unknown";
}

class EveryBarKind : public testing_support::RuntimeTest, public testing::WithParamInterface<Kind> {
 protected:
  EveryBarKind() {
    // The owner is what the finish handlers are bound to. It is created once per test, so it stays
    // alive across all the bars a test makes one after another.
    Load("Rules", [this](platform::Scene& s) { owner_ = &s.CreateObject("Owner"); });
    Frame();
  }
  // Puts a new bar into the running scene at each call. Bars made earlier stay in the scene, but
  // nothing updates them once their wrapper is gone.
  std::unique_ptr<AnyBar> MakeBar() {
    platform::Scene& s = *runtime_.ActiveScene();
    switch (GetParam()) {
      case Kind::SceneLine: return std::make_unique<SceneLine>(s, *owner_);
      case Kind::WorldObjectLine: return std::make_unique<WorldObjectLine>(s, *owner_);
      case Kind::SceneStage: return std::make_unique<SceneStage>(s, *owner_);
    }
    return nullptr;
  }
  platform::SceneObject* owner_ = nullptr;
};

// A step of a case: initialize (min, max, value) or update (value), then the finishes so far.
struct Step {
  char op;  // 'i' or 'u'
  // An update reads only a. Its b and c are written as zeros in the table so that the last number
  // of the braces lands in finishesAfter.
  float a, b = 0, c = 0;
  // A total since the bar was made, not the finishes of this step: {'u', 100, 0, 0, 1} after an
  // earlier finish says that nothing was added.
  int finishesAfter;
};
struct RuleCase {
  const char* what;
  std::vector<Step> steps;
  // Totals over all steps of the case, so a bar that finishes upwards and is then re-initialized
  // full can have one of each.
  int countedDown, countedUp;  // finish lines of each direction
  bool decrease;               // at the end
  int rangeErrors = 0;
};

// Progress is (value − min) / (max − min), also for a reversed range. In the last case 8 gives (8
// − 10) / (0 − 10) = 0.2, 6 gives 0.4 and −5 gives 1.5, which finishes upwards. Those three
// updates report the range; the update to 7 finds the bar finished and adds no fourth error. In
// the fifth case the bar finishes upwards at 10, the initialization at 10 turns it round without a
// finish, and 0 then finishes it downwards.
const RuleCase kRuleCases[] = {
    {"a bar initialized full counts down and finishes once at 0",
     {{'i', 0, 100, 100, 0}, {'u', 50, 0, 0, 0}, {'u', 0, 0, 0, 1}, {'u', 100, 0, 0, 1}, {'u', -10, 0, 0, 1}},
     1, 0, true},
    {"a bar initialized empty finishes once at its maximum",
     {{'i', 0, 100, 0, 0}, {'u', 99, 0, 0, 0}, {'u', 100, 0, 0, 1}, {'u', 50, 0, 0, 1}, {'u', 100, 0, 0, 1}},
     0, 1, false},
    {"a value beyond the maximum finishes too", {{'i', 0, 100, 0, 0}, {'u', 150, 0, 0, 1}, {'u', 100, 0, 0, 1}}, 0, 1,
     false},
    {"once counting down, always counting down: re-initialized empty it finishes at 0 at once",
     {{'i', 0, 100, 100, 0}, {'u', 0, 0, 0, 1}, {'i', 0, 100, 0, 1}, {'u', 100, 0, 0, 1}, {'u', 0, 0, 0, 2}},
     2, 0, true},
    {"an initialization never finishes a bar, even one made full",
     {{'i', 0, 10, 0, 0}, {'u', 10, 0, 0, 1}, {'i', 0, 10, 10, 1}, {'u', 10, 0, 0, 1}, {'u', 0, 0, 0, 2}},
     1, 1, true},
    {"a range of zero width with the value on its minimum finishes neither way",
     {{'i', 5, 5, 5, 0}, {'u', 5, 0, 0, 0}}, 0, 0, false},
    {"a minimum above the maximum is reported at every check of an unfinished bar",
     {{'i', 10, 0, 10, 0}, {'u', 8, 0, 0, 0}, {'u', 6, 0, 0, 0}, {'u', -5, 0, 0, 1}, {'u', 7, 0, 0, 1}},
     0, 1, false, 3},
};

TEST_P(EveryBarKind, FinishesAndCountsDownByTheSameRules) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.what);
    // Counting down outlasts a new initialization, as the fourth case shows, so a bar reused
    // between cases would carry its direction into the next one.
    std::unique_ptr<AnyBar> bar = MakeBar();
    log_.Clear();
    // The total at the latest initialization. Finished() speaks only of the time since then while
    // the wrapper's count keeps growing, so the check compares the two through this mark.
    int finishesAtInit = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.op == 'i') {
        bar->Init(s.a, s.b, s.c);
        finishesAtInit = bar->finishes;
      } else {
        bar->Update(s.a);
      }
      EXPECT_EQ(bar->finishes, s.finishesAfter) << "after step " << i;
      // In the fourth case the count stays 1 across the second initialization, yet Finished() must
      // return to false there, and be true again when the count reaches 2.
      EXPECT_EQ(bar->Bar().Finished(), bar->finishes > finishesAtInit) << "finished since the last initialization, step " << i;
    }
    EXPECT_EQ(log_.Count(Level::Info, bar->FinishLine(true)), c.countedDown);
    EXPECT_EQ(log_.Count(Level::Info, bar->FinishLine(false)), c.countedUp);
    EXPECT_EQ(bar->Bar().Decrease(), c.decrease);
    EXPECT_EQ(log_.Count(Level::Error, "MinValue needs to be greater than MaxValue"), c.rangeErrors);
  }
}

TEST_P(EveryBarKind, ProgressIsNotClamped) {
  std::unique_ptr<AnyBar> bar = MakeBar();
  bar->Init(2, 10, 4);
  EXPECT_FLOAT_EQ(bar->Bar().CurrentProgress(), 0.25f);
  // With a range from 2 to 10, 4 gives 2/8 = 0.25, 14 gives 12/8 = 1.5 and −2 gives −4/8 = −0.5.
  // The update to 14 finishes the bar, so the last check also shows that a finished bar still
  // follows its value.
  bar->Update(14);
  EXPECT_FLOAT_EQ(bar->Bar().CurrentProgress(), 1.5f);
  bar->Update(-2);
  EXPECT_FLOAT_EQ(bar->Bar().CurrentProgress(), -0.5f);
}

INSTANTIATE_TEST_SUITE_P(BarKinds, EveryBarKind,
                         testing::Values(Kind::SceneLine, Kind::WorldObjectLine, Kind::SceneStage), KindName);

// ---------------------------------------------------------------------------
// Smoothing: one step per physics step, of (now − start) / smoothDuration, whatever the
// frame length.
// ---------------------------------------------------------------------------

struct SmoothCase {
  const char* what;
  Kind kind;
  SmoothType type;
  float duration;
  // In seconds. A frame of 0.01 s leaves some frames without a physics step, and one of 0.05 s
  // puts two or three steps into a frame.
  float frame;  // frame length; physics steps stay 0.02 s
};

class LineBarSmoothing : public testing_support::RuntimeTest, public testing::WithParamInterface<SmoothCase> {};

TEST_P(LineBarSmoothing, StepsGrowByOnePhysicsStepAtATime) {
  const SmoothCase& c = GetParam();
  platform::SceneObject* owner = nullptr;
  Load("Smoothing", [&](platform::Scene& s) { owner = &s.CreateObject("Owner"); });
  Frame();
  // The first branch is converted by hand because the unique_ptr types of the two wrappers do not
  // convert to each other, and a conditional expression needs one common type.
  std::unique_ptr<AnyBar> any = c.kind == Kind::SceneLine
                                    ? std::unique_ptr<AnyBar>(std::make_unique<SceneLine>(*runtime_.ActiveScene(), *owner))
                                    : std::make_unique<WorldObjectLine>(*runtime_.ActiveScene(), *owner);
  // A cast to a reference throws when the type does not fit, so a stage bar listed by mistake
  // would end the test here.
  auto& bar = dynamic_cast<LineBarBase&>(any->Bar());
  bar.smoothType = c.type;
  bar.smoothDuration = c.duration;
  any->Init(0, 100, 0);
  any->Update(100);
  // Decides which quantity glides: the value, with the fill behind it, or the fill alone while the
  // value jumps. The finish follows the value, so it comes on arrival in the first case and at the
  // update in the second.
  const bool valueMoves = c.type == SmoothType::ActuallyAndVisually;
  EXPECT_FLOAT_EQ(bar.CurrentValue(), valueMoves ? 0.0f : 100.0f);
  EXPECT_EQ(any->finishes, valueMoves ? 0 : 1) << "a visual smoothing finishes at once";

  // After k physics steps of h the moved amount is h·k(k+1)/(2·duration): in value units
  // for the value, in fill units (0..1) for the fill.
  const double h = runtime_.Time().fixedDeltaTime;
  // Frames before this point have already run physics steps, so the steps of the glide are counted
  // from here.
  const uint64_t first = runtime_.Time().physicsStepCount;
  const float end = valueMoves ? 100.0f : 1.0f;
  int frames = 0;
  for (;;) {
    Frame(c.frame);
    const auto k = static_cast<double>(runtime_.Time().physicsStepCount - first);
    const float moved = valueMoves ? bar.CurrentValue() : bar.progressBarImage->FillAmount();
    // With h = 0.02 and a duration of 1, a value stands at 0.02 after one step, 0.06 after two and
    // 99 after 99; step 100 would give 101 and is cut to 100. A fill with a duration of 0.25 is at
    // 0.8 after four steps and arrives with the fifth.
    const float expected = static_cast<float>(std::min<double>(end, h * k * (k + 1) / (2.0 * c.duration)));
    ASSERT_NEAR(moved, expected, end * 1e-4f) << "after " << k << " physics steps in " << frames + 1 << " frames";
    // Arrival is compared exactly, so the last step has to land on the end and not just near it.
    // The frame bound keeps a bar that never arrives from hanging the test; the slowest case here
    // needs about 200 frames.
    if (moved == end || ++frames > 2000) break;
  }
  // For a visual smoothing the count was 1 from the start, so this also shows that the arriving
  // fill does not finish the bar again.
  EXPECT_EQ(any->finishes, 1);
  EXPECT_FLOAT_EQ(bar.progressBarImage->FillAmount(), 1.0f);
  Frames(3, c.frame);
  EXPECT_EQ(runtime_.Routines().RunningCount(), 0u) << "the routine ends on arrival";
}

// Both line kinds are run with both smoothing types, and the frames are shorter than, equal to and
// longer than a physics step.
INSTANTIATE_TEST_SUITE_P(
    FrameLengths, LineBarSmoothing,
    testing::Values(
        SmoothCase{"SceneValueShortFrames", Kind::SceneLine, SmoothType::ActuallyAndVisually, 1.0f, 0.01f},
        SmoothCase{"SceneValueOneStepAFrame", Kind::SceneLine, SmoothType::ActuallyAndVisually, 1.0f, 0.02f},
        SmoothCase{"SceneValueLongFrames", Kind::SceneLine, SmoothType::ActuallyAndVisually, 2.0f, 0.05f},
        SmoothCase{"SceneFillShortFrames", Kind::SceneLine, SmoothType::VisuallyOnly, 1.0f, 0.01f},
        SmoothCase{"SceneFillLongFrames", Kind::SceneLine, SmoothType::VisuallyOnly, 0.25f, 0.05f},
        SmoothCase{"WorldValueLongFrames", Kind::WorldObjectLine, SmoothType::ActuallyAndVisually, 1.0f, 0.05f},
        SmoothCase{"WorldFillShortFrames", Kind::WorldObjectLine, SmoothType::VisuallyOnly, 2.0f, 0.01f},
        SmoothCase{"WorldFillOneStepAFrame", Kind::WorldObjectLine, SmoothType::VisuallyOnly, 1.0f, 0.02f}),
    [](const testing::TestParamInfo<SmoothCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace RulesTest
