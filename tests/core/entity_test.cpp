// Entities run their components in priority order; the update manager runs its lists.

#include "core/entity_system/diagnostics.h"
#include "core/entity_system/entity.h"
#include "core/entity_system/update_manager.h"

#include "platform/routine/routine.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace Templates::EntitySystem {
namespace {

using testing::ElementsAre;

// Entity ordering and the update manager's lists are checked here by running frames and looking at
// what was called. Entity tests build a scene whose Step components append their names to
// journal_, so the journal is the order in which the entity ran them. In these scenes the Entity
// is added after its components. Manager tests bind delegates to Counter objects and compare the
// counts per phase. Changing a list while it is being run ends that pass with a logged message,
// and the next frame starts a new one.
class Step : public EntityComponent {
 public:
  // The priority is set during construction, so it is already known when an entity takes the
  // component in.
  Step(std::vector<std::string>* out, std::string name, UpdatePriorityEnum p, int32_t custom = 0)
      : out_(out), name_(std::move(name)) {
    SetPriority(p, custom);
  }
  void OnEntityUpdate() override { out_->push_back(name_); }
  std::vector<std::string>* out_;
  std::string name_;
};

// Leaves OnEntityUpdate alone, so it stands for a component without work per frame, and for a type
// that an entity does not hold.
class Idle : public EntityComponent {};

class Entities : public testing_support::RuntimeTest {
 protected:
  // Adds the steps in the order given, which decides ties, and the Entity last. The scene owns the
  // returned entity, so the reference is good only until the next load.
  Entity& MakeEntity(const std::vector<std::tuple<std::string, UpdatePriorityEnum, int32_t>>& steps) {
    Entity* e = nullptr;
    Load("Level", [&](platform::Scene& s) {
      platform::SceneObject& o = s.CreateObject("Player");
      for (const auto& [name, p, custom] : steps) o.AddComponent<Step>(&journal_, name, p, custom);
      e = &o.AddComponent<Entity>();
    });
    return *e;
  }
};

TEST_F(Entities, ComponentsRunInAscendingPriorityAndEqualOnesInAddingOrder) {
  struct Case {
    std::vector<std::tuple<std::string, UpdatePriorityEnum, int32_t>> steps;
    std::vector<std::string> order;
  };
  using P = UpdatePriorityEnum;
  // In the first row B has the highest priority and runs first, while A and C tie and keep their
  // adding order. In the second, Custom 250 ties with Medium, so C250 stays between M1 and M2. A
  // negative custom value runs even before High.
  const Case cases[] = {
      {{{"A", P::Low, 0}, {"B", P::High, 0}, {"C", P::Low, 0}}, {"B", "A", "C"}},
      {{{"M1", P::Medium, 0}, {"C250", P::Custom, 250}, {"M2", P::Medium, 0}}, {"M1", "C250", "M2"}},
      {{{"H", P::High, 0}, {"neg", P::Custom, -10}}, {"neg", "H"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // The journal belongs to the fixture and would otherwise carry entries over from the previous
    // case.
    journal_.clear();
    MakeEntity(c.steps);
    Frame();
    EXPECT_EQ(journal_, c.order);
    journal_.clear();
    Frame();
    EXPECT_EQ(journal_, c.order) << "same order every frame";
  }
}

// Regression: a held component destroyed elsewhere stays in the set (it is never pruned by
// itself) and must keep its place: the order of a new one once ignored it and put C(0)
// after B(500).
TEST_F(Entities, ADestroyedHeldComponentDoesNotMisplaceANewOne) {
  using P = UpdatePriorityEnum;
  Entity& e = MakeEntity({{"B", P::Low, 0}, {"X", P::Low, 0}, {"D", P::Low, 0}});
  platform::SceneObject& player = e.GetSceneObject();
  // Index 1 is X, the middle of three equal components, so the destroyed one has live neighbours
  // on both sides in the entity's order.
  runtime_.Destroy(*player.GetComponents<Step>()[1]);
  Frame();
  journal_.clear();
  Step& c = player.AddComponent<Step>(&journal_, "C", P::High);
  // Adding a component to the scene object does not put it into an entity that is already running;
  // this call does. C at High must go before B, and L at Low must go behind D, its equal.
  e.AddComponent(&c);
  Step& late = player.AddComponent<Step>(&journal_, "L", P::Low);
  e.AddComponent(&late);
  Frame();
  EXPECT_THAT(journal_, ElementsAre("C", "B", "D", "L"));
}

TEST_F(Entities, EditorListComesBeforeComponentsOnTheObjectAndIsHeldOnce) {
  Entity* e = nullptr;
  Load("Level", [&](platform::Scene& s) {
    platform::SceneObject& body = s.CreateObject("Body");
    // Both steps have the same priority, so only the place they were taken from can decide the
    // order. This one sits on a child object and reaches the entity through the editor list alone.
    Step& other = s.CreateObject("Other", &body.GetTransform()).AddComponent<Step>(&journal_, "other", UpdatePriorityEnum::Medium);
    Step& own = body.AddComponent<Step>(&journal_, "own", UpdatePriorityEnum::Medium);
    e = &body.AddComponent<Entity>();
    e->EditorComponents() = {&other, &own};  // own is also on the object: held once
  });
  Frame();
  EXPECT_THAT(journal_, ElementsAre("other", "own"));
  EXPECT_EQ(e->ComponentCount(), 2u);
}

TEST_F(Entities, AddGetAndRemove) {
  Entity& e = MakeEntity({{"first", UpdatePriorityEnum::Low, 0}, {"second", UpdatePriorityEnum::High, 0}});
  // The scene object returns the step added first, "first", while the entity's own lookup below
  // returns "second", which has the higher priority.
  Step& again = *e.GetSceneObject().GetComponent<Step>();
  e.AddComponent(&again);
  EXPECT_EQ(e.ComponentCount(), 2u) << "adding a held component changes nothing";
  EXPECT_EQ(e.GetComponent<Step>().name_, "second") << "the one that runs first wins";
  EXPECT_EQ(again.GetEntity(), &e);
  EXPECT_THROW(e.GetComponent<Idle>(), std::logic_error);
  EXPECT_THROW(e.AddComponent(nullptr), std::invalid_argument);

  // Added to the object after the entity was set up, so the entity does not hold it and removal
  // returns false.
  Idle& loose = e.GetSceneObject().AddComponent<Idle>();
  EXPECT_FALSE(e.RemoveComponent(&loose)) << "not held";
  EXPECT_TRUE(e.RemoveComponent(&again));
  EXPECT_EQ(again.GetEntity(), &e) << "the owner is left unchanged";
  Frame();
  EXPECT_THAT(journal_, ElementsAre("second"));
}

// Adds a component to its own entity in the middle of the first pass. Later calls leave the set
// alone, so the second pass can finish.
class Mutator : public EntityComponent {
 public:
  void OnEntityUpdate() override {
    ++calls;
    if (calls == 1) GetEntity()->AddComponent(&GetSceneObject().AddComponent<Idle>());
  }
  int calls = 0;
};

TEST_F(Entities, ChangingTheSetDuringItsPassFailsThatPassOnly) {
  Entity* e = nullptr;
  Load("Level", [&](platform::Scene& s) {
    platform::SceneObject& o = s.CreateObject("P");
    // High priority puts the change ahead of "after", so a pass that carried on would show up in
    // the journal.
    o.AddComponent<Mutator>().SetPriority(UpdatePriorityEnum::High);
    o.AddComponent<Step>(&journal_, "after", UpdatePriorityEnum::Low);
    e = &o.AddComponent<Entity>();
  });
  Frame();
  EXPECT_TRUE(journal_.empty()) << "the pass ended at the change";
  EXPECT_EQ(log_.CountContaining("Collection was modified"), 1);
  Frame();
  EXPECT_THAT(journal_, ElementsAre("after")) << "the next pass starts from the beginning";
}

TEST_F(Entities, EntityWithoutPerFrameWorkLeavesTheFrameList) {
  Load("Level", [&](platform::Scene& s) {
    for (int i = 0; i < 50; ++i) {
      platform::SceneObject& o = s.CreateObject("Hair");
      o.AddComponent<Idle>();
      o.AddComponent<Entity>();
    }
  });
  Frames(2);
  // Zero means that the 50 entities themselves have left the list, not just their components.
  EXPECT_EQ(runtime_.FrameHookCount(platform::FrameHook::Update), 0u);
}

// Per-frame work it keeps to itself still counts as per-frame work.
class HiddenStep : public EntityComponent {
 public:
  explicit HiddenStep(int* calls) : calls_(calls) {}

 private:
  void OnEntityUpdate() override { ++*calls_; }
  int* calls_;
};

// Reads the length of the frame list from inside the first frame.
class ListWatcher : public platform::Component {
 public:
  void OnUpdate() override {
    if (seen < 0) seen = static_cast<int>(GetRuntime()->FrameHookCount(platform::FrameHook::Update));
  }
  int seen = -1;
};

// The entity knows from its components' types that none has per-frame work: it is not
// in the frame list even for the first frame (a level makes 200,000 such entities).
TEST_F(Entities, EntityWithoutPerFrameWorkNeverJoinsTheFrameListUntilItGetsSome) {
  int hiddenCalls = 0;
  ListWatcher* watcher = nullptr;
  Entity* idle = nullptr;
  Load("Level", [&](platform::Scene& s) {
    for (int i = 0; i < 50; ++i) {
      platform::SceneObject& o = s.CreateObject("Hair");
      o.AddComponent<Idle>();
      idle = &o.AddComponent<Entity>();
    }
    platform::SceneObject& busy = s.CreateObject("Busy");
    busy.AddComponent<HiddenStep>(&hiddenCalls);
    busy.AddComponent<Entity>();
    watcher = &s.CreateObject("Watcher").AddComponent<ListWatcher>();
  });
  Frames(2);
  EXPECT_EQ(watcher->seen, 2) << "the watcher and the busy entity only";
  EXPECT_EQ(hiddenCalls, 2);
  // A component with work joins an idle entity: the entity runs it from then on.
  idle->AddComponent(&idle->GetSceneObject().AddComponent<Step>(&journal_, "late", UpdatePriorityEnum::Medium));
  Frames(2);
  EXPECT_THAT(journal_, ElementsAre("late", "late"));
}

platform::Routine Waits(int* running) {
  ++*running;
  for (;;) co_await platform::WaitForNextFrame{};
}

// Whether a component has per-frame work is one bit beside the routine count in its
// header: more routines than the count holds, or a copy of the unit, must leave it alone.
// Regression: a copy of a live entity also ran the original's components (it copied the
// original's set instead of making its own).
TEST_F(Entities, PerFrameWorkStaysThroughManyRoutinesAndACopyRunsOnlyItsOwn) {
  Entity& e = MakeEntity({{"step", UpdatePriorityEnum::Medium, 0}});
  Step& step = e.GetComponent<Step>();
  int running = 0;
  for (int i = 0; i < 300; ++i) step.StartRoutine(Waits(&running));
  Frames(1);
  EXPECT_THAT(journal_, ElementsAre("step"));
  runtime_.Instantiate(e.GetSceneObject());
  Frames(1);
  EXPECT_THAT(journal_, ElementsAre("step", "step", "step")) << "the original and its copy";
  step.StopAllRoutines();
  Frames(1);
  EXPECT_EQ(journal_.size(), 5u);
  EXPECT_EQ(running, 300);
}

TEST_F(Entities, DiagnosticsShowWhichOfTheTwoRanFirst) {
  Load("Level", [&](platform::Scene& s) {
    platform::SceneObject& o = s.CreateObject("Diag");
    o.AddComponent<UpdateCounter>().SetPriority(UpdatePriorityEnum::High);
    o.AddComponent<LogCall>().SetPriority(UpdatePriorityEnum::Low);
    o.AddComponent<Entity>();
  });
  Frames(2);
  // The counter runs before the logger in each frame, so the logger sees 2 in the second frame. In
  // the opposite order it would still see 1 there.
  EXPECT_EQ(log_.Count(platform::log::Level::Warning, "Priority UpdateCounter = 0, Priority LogCall = 500, Count updates = 2"), 1)
      << testing::PrintToString(log_.Texts());
}

// ---- update manager -----------------------------------------------------------------

class Manager : public testing_support::RuntimeTest {
 protected:
  UpdateManager& LoadManager() {
    Load("Level", [](platform::Scene& s) { s.CreateObject("Updates").AddComponent<UpdateManager>(); });
    Frame();
    return UpdateManager::Instance();
  }
};

// Delegates hold a plain pointer to it, so it must outlive its entries in the manager.
struct Counter {
  int n = 0;
  void Tick() { ++n; }
};

TEST_F(Manager, CallbacksRunInTheirOwnPhaseAndTwiceWhenAddedTwice) {
  UpdateManager& m = LoadManager();
  Counter frame, fixed, late;
  const auto f = platform::Delegate<>::Bind<&Counter::Tick>(&frame);
  m.StartUpdate(f);
  m.StartUpdate(f);
  m.StartFixedUpdate(platform::Delegate<>::Bind<&Counter::Tick>(&fixed));
  m.StartLateUpdate(platform::Delegate<>::Bind<&Counter::Tick>(&late));
  // Two entries over three frames give 6 frame calls, two steps over three frames give 6 fixed
  // calls, and the late phase runs once a frame.
  Frames(3, 0.04f);  // two physics steps per frame
  EXPECT_EQ(frame.n, 6);
  EXPECT_EQ(fixed.n, 6);
  EXPECT_EQ(late.n, 3);
  // A delegate bound again to the same object and method equals the first. One stop removes one of
  // the two entries, so the next frame adds 1 and gives 7.
  m.StopUpdate(platform::Delegate<>::Bind<&Counter::Tick>(&frame));
  m.StopUpdate(platform::Delegate<>::Bind<&Counter::Tick>(&late));  // never started there: nothing
  Frame(0.04f);
  EXPECT_EQ(frame.n, 7);
  EXPECT_THROW(m.StartUpdate(platform::Delegate<>()), std::invalid_argument);
  // The counters are locals that die before the fixture's runtime, so the entries still left are
  // removed first.
  m.StopUpdate(f);
  m.StopFixedUpdate(platform::Delegate<>::Bind<&Counter::Tick>(&fixed));
  m.StopLateUpdate(platform::Delegate<>::Bind<&Counter::Tick>(&late));
}

TEST_F(Manager, StartingFromInsideTheRunningListFailsThePass) {
  UpdateManager& m = LoadManager();
  Counter c;
  m.StartUpdate(platform::Delegate<>([&] { m.StartUpdate(platform::Delegate<>::Bind<&Counter::Tick>(&c)); }));
  Frame();
  EXPECT_EQ(log_.CountContaining("Collection was modified"), 1);
  // The closure and the entry it added make 2: the addition is kept although the pass failed. A
  // second frame would add another.
  EXPECT_EQ(m.UpdateCount(), 2u);
}

TEST_F(Manager, FrameRateIsLockedOnlyWhenAsked) {
  LoadManager();
  EXPECT_EQ(runtime_.TargetFrameRate(), -1);
  Load("Locked", [](platform::Scene& s) {
    auto& m = s.CreateObject("Updates").AddComponent<UpdateManager>();
    m.lockFrameRate = true;
    m.targetFrameRate = 30;
  });
  // The fields are set after AddComponent but inside the scene builder, and the rate is in force
  // once Load returns, before any frame has run.
  EXPECT_EQ(runtime_.TargetFrameRate(), 30);
}

}  // namespace
}  // namespace Templates::EntitySystem
