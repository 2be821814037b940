// Lifecycle moments: their order in a loaded scene, on activation, and on destruction.

#include "platform/events/event.h"
#include "support/recorder.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

using testing::ElementsAre;
using testing_support::Journal;
using testing_support::Only;
using testing_support::Recorder;
using testing_support::Without;

// Adds nothing of its own: runtime_, journal_, log_, Load and Frame are inherited. GoogleTest
// builds a new fixture for each test, so no test sees entries or scenes left by another.
class Lifecycle : public testing_support::RuntimeTest {};

TEST_F(Lifecycle, LoadedSceneCreatesAndEnablesEveryComponentBeforeAnyStart) {
  Journal& j = journal_;
  Load("Level", [&](Scene& s) {
    SceneObject& a = s.CreateObject("A");
    a.AddComponent<Recorder>(&j, "a1");
    a.AddComponent<Recorder>(&j, "a2");
    // B hangs under A, so the expected order covers a parent coming before its child as well as
    // two components on one object.
    SceneObject& b = s.CreateObject("B", &a.GetTransform());
    b.AddComponent<Recorder>(&j, "b");
  });
  // Nothing starts until the first frame.
  EXPECT_THAT(j, ElementsAre("a1:OnCreated", "a1:OnEnabled", "a2:OnCreated", "a2:OnEnabled", "b:OnCreated",
                             "b:OnEnabled"));
  j.clear();
  Frame();
  EXPECT_THAT(Only(j, "OnStart"), ElementsAre("a1:OnStart", "a2:OnStart", "b:OnStart"));
  EXPECT_THAT(Only(j, "OnUpdate"), ElementsAre("a1:OnUpdate", "a2:OnUpdate", "b:OnUpdate"));
  j.clear();
  Frame();
  EXPECT_TRUE(Only(j, "OnStart").empty()) << "OnStart runs once";
  EXPECT_EQ(Only(j, "OnUpdate").size(), 3u);
}

// The event hub rule: a handler added when created stands before one added before the
// first frame, whatever the order of the components in the scene.
class AddsOnStart : public Component {
 public:
  AddsOnStart(Event<>* e, Journal* j) : event_(e), journal_(j) {}
  void OnStart() override {
    // The handler only writes when the event is invoked, so the journal shows the order in which
    // handlers stand, not the order in which they were added in time.
    event_->Add(Delegate<>::Bind(this, [this] { journal_->push_back("added-on-start"); }));
  }
  Event<>* event_;
  Journal* journal_;
};
class AddsOnCreated : public Component {
 public:
  AddsOnCreated(Event<>* e, Journal* j) : event_(e), journal_(j) {}
  void OnCreated() override {
    event_->Add(Delegate<>::Bind(this, [this] { journal_->push_back("added-on-created"); }));
  }
  Event<>* event_;
  Journal* journal_;
};

TEST_F(Lifecycle, HandlerAddedWhenCreatedStandsBeforeOneAddedBeforeFirstFrame) {
  // The components keep raw pointers to this local, which dies before the fixture does. Neither of
  // them touches the event in a teardown moment, and a moment added to them there must not either.
  Event<> hub;
  Journal& j = journal_;
  Load("Level", [&](Scene& s) {
    // The component that adds in OnStart is deliberately made first. If a component were started
    // before the next one was created, its handler would stand first and the expectation would
    // fail.
    s.CreateObject("First").AddComponent<AddsOnStart>(&hub, &j);
    s.CreateObject("Second").AddComponent<AddsOnCreated>(&hub, &j);
  });
  Frame();
  hub.Invoke();
  EXPECT_THAT(j, ElementsAre("added-on-created", "added-on-start"));
}

TEST_F(Lifecycle, InactiveObjectIsCreatedButEnabledAndStartedOnlyWhenActivated) {
  Journal& j = journal_;
  SceneObject* hidden = nullptr;
  Load("Level", [&](Scene& s) {
    hidden = &s.CreateObject("Hidden");
    // The object is already inactive when the recorder is added, so the recorder gets OnCreated
    // alone.
    hidden->SetActive(false);
    hidden->AddComponent<Recorder>(&j, "h");
  });
  Frames(2);
  EXPECT_THAT(j, ElementsAre("h:OnCreated"));
  j.clear();
  hidden->SetActive(true);
  // SetActive delivers OnEnabled inside the call, with no frame in between; only OnStart waits for
  // the next frame.
  EXPECT_THAT(j, ElementsAre("h:OnEnabled"));
  Frame();
  EXPECT_THAT(Only(j, "OnStart"), ElementsAre("h:OnStart"));
  j.clear();
  // Going off and on again between two frames delivers both moments, but OnStart must not come a
  // second time. Physics steps are filtered out below, so the result does not depend on whether
  // one falls in this frame.
  hidden->SetActive(false);
  hidden->SetActive(true);
  Frame();
  EXPECT_THAT(Without(j, "OnPhysicsStep"), ElementsAre("h:OnDisabled", "h:OnEnabled", "h:OnUpdate", "h:OnLateUpdate"));
}

TEST_F(Lifecycle, DisabledComponentGetsNoFrameMomentsAndStartsWhenFirstEnabled) {
  Journal& j = journal_;
  Recorder* r = nullptr;
  Load("Level", [&](Scene& s) {
    r = &s.CreateObject("O").AddComponent<Recorder>(&j, "r");
    // This comes after AddComponent and is still in time to prevent OnEnabled: while a scene is
    // being built, the moments wait until the build function is done. In a scene that is already
    // live they come at once, as the test after this one shows.
    r->SetEnabled(false);
  });
  Frames(2);
  EXPECT_THAT(j, ElementsAre("r:OnCreated"));
  r->SetEnabled(true);
  Frame();
  // The whole journal is compared unfiltered, so this also states that the frame which starts a
  // component records no physics step for it.
  EXPECT_THAT(j, ElementsAre("r:OnCreated", "r:OnEnabled", "r:OnStart", "r:OnUpdate", "r:OnLateUpdate"));
}

TEST_F(Lifecycle, ComponentAddedDuringPlayIsCreatedAtOnceAndStartsNextFrame) {
  Journal& j = journal_;
  Scene& s = Load("Level", [](Scene&) {});
  Frame();
  SceneObject& o = s.CreateObject("Late");
  o.AddComponent<Recorder>(&j, "late");
  EXPECT_THAT(j, ElementsAre("late:OnCreated", "late:OnEnabled"));
  Frame();
  EXPECT_THAT(Only(j, "OnStart"), ElementsAre("late:OnStart"));
}

class SpawnsInUpdate : public Component {
 public:
  explicit SpawnsInUpdate(Journal* j) : journal_(j) {}
  void OnUpdate() override {
    // Without this guard every frame would add another child, and the second frame's journal would
    // hold new creation entries as well.
    if (spawned_) return;
    spawned_ = true;
    GetScene()->CreateObject("Child").AddComponent<Recorder>(journal_, "spawned");
  }
  Journal* journal_;
  bool spawned_ = false;
};

TEST_F(Lifecycle, ComponentMadeDuringUpdatePassRunsFromTheNextFrame) {
  Journal& j = journal_;
  Load("Level", [&](Scene& s) { s.CreateObject("Spawner").AddComponent<SpawnsInUpdate>(&j); });
  Frame();
  // The late-update pass of this same frame comes after the spawn, yet it must skip the recorder
  // because that has not started.
  EXPECT_THAT(j, ElementsAre("spawned:OnCreated", "spawned:OnEnabled")) << "not started: no frame moments yet";
  j.clear();
  Frame();
  EXPECT_THAT(j, ElementsAre("spawned:OnStart", "spawned:OnUpdate", "spawned:OnLateUpdate"));
}

TEST_F(Lifecycle, DestroyedObjectReadsAbsentAtOnceAndIsReleasedAtTheEndOfTheFrame) {
  Journal& j = journal_;
  SceneObject* victim = nullptr;
  Load("Level", [&](Scene& s) {
    victim = &s.CreateObject("Victim");
    victim->AddComponent<Recorder>(&j, "v");
    s.CreateObject("Child", &victim->GetTransform()).AddComponent<Recorder>(&j, "c");
  });
  Frame();
  // Both references are taken while their targets are alive. After the next frame the raw victim
  // pointer must not be used, since the object is released by then.
  Ref<SceneObject> ref(victim);
  Ref<Recorder> childRecorder(victim->ChildAt(0).GetComponent<Recorder>());
  j.clear();
  runtime_.Destroy(*victim);
  EXPECT_FALSE(ref.IsValid());
  EXPECT_FALSE(childRecorder.IsValid()) << "the whole subtree reads absent";
  EXPECT_TRUE(ref == nullptr);
  EXPECT_TRUE(j.empty()) << "moments wait for the end of the frame";
  EXPECT_TRUE(runtime_.FindAllActive<Recorder>().empty());
  Frame();
  // The comparison is exact: a destroyed object gets no further update or late update, and the
  // whole subtree is disabled before any part of it is destroyed.
  EXPECT_THAT(j, ElementsAre("v:OnDisabled", "c:OnDisabled", "v:OnDestroyed", "c:OnDestroyed"));
  EXPECT_EQ(runtime_.ActiveScene()->RootCount(), 0u);
}

TEST_F(Lifecycle, DestroyingAComponentKeepsItsObject) {
  Journal& j = journal_;
  SceneObject* o = nullptr;
  Load("Level", [&](Scene& s) {
    o = &s.CreateObject("O");
    o->AddComponent<Recorder>(&j, "gone");
    o->AddComponent<Recorder>(&j, "stays");
  });
  Frame();
  j.clear();
  // GetComponent returns the first match in the order of adding, so this destroys "gone"; the same
  // call on the next line then has to find "stays".
  runtime_.Destroy(*o->GetComponent<Recorder>());
  EXPECT_EQ(o->GetComponent<Recorder>()->label_, "stays") << "a destroyed component is skipped by look-ups";
  Frame();
  EXPECT_THAT(Without(j, "OnPhysicsStep"),
              ElementsAre("stays:OnUpdate", "stays:OnLateUpdate", "gone:OnDisabled", "gone:OnDestroyed"));
  EXPECT_EQ(o->ComponentCount(), 1u);
}

TEST_F(Lifecycle, SceneReplacementDisablesAllThenDestroysAll) {
  Journal& j = journal_;
  runtime_.Catalog().Add("Next", [](Scene&) {});
  Load("Level", [&](Scene& s) {
    s.CreateObject("A").AddComponent<Recorder>(&j, "a");
    s.CreateObject("B").AddComponent<Recorder>(&j, "b");
  });
  Frame();
  j.clear();
  runtime_.LoadScene("Next");
  EXPECT_TRUE(j.empty()) << "the load waits for the next frame";
  Frame();
  // No OnUpdate of the old scene appears, so the frame that replaces a scene does not run the old
  // one's updates first.
  EXPECT_THAT(j, ElementsAre("a:OnDisabled", "b:OnDisabled", "a:OnDestroyed", "b:OnDestroyed"));
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "Next");
}

// Works every frame and runs a routine, but ends with nothing of its own to run.
class Worker : public Component {
 public:
  explicit Worker(Journal* j) : journal_(j) {}
  void OnStart() override { StartRoutine(Steps()); }
  void OnUpdate() override { journal_->push_back("worker update"); }
  Routine Steps() {
    for (;;) {
      // The loop has no end of its own. Only the runtime can stop it, so an entry written after
      // the load would show that the routine outlived its component.
      co_await WaitForNextFrame{};
      journal_->push_back("worker routine");
    }
  }
  Journal* journal_;
};
class Idle : public Component {
 public:
  // The body is empty, but overriding the moment gives this component per-frame work, unlike Quiet
  // below, which overrides nothing.
  void OnUpdate() override {}
};
// Turns another component back on when it is disabled.
class Rekindles : public Recorder {
 public:
  // The target is read through a second pointer only when OnDisabled runs, so the variable behind
  // it must still exist at that time.
  Rekindles(Journal* j, Component** target) : Recorder(j, "b"), target_(target) {}
  void OnDisabled() override {
    Recorder::OnDisabled();
    (*target_)->SetEnabled(true);
  }
  Component** target_;
};

// Most of a level's components end with nothing to run; they must still leave the
// per-frame lists and stop their routines, while the moments of the others keep their
// order, and a moment may touch a component that was settled already.
TEST_F(Lifecycle, SceneReplacementEndsComponentsWithAndWithoutMomentsOfTheirOwn) {
  Journal& j = journal_;
  runtime_.Catalog().Add("Next", [](Scene&) {});
  Component* idle = nullptr;
  Load("Level", [&](Scene& s) {
    s.CreateObject("A").AddComponent<Recorder>(&j, "a");
    SceneObject& w = s.CreateObject("W");
    w.AddComponent<Worker>(&j);
    idle = &w.AddComponent<Idle>();
    // B is made after W, so Idle has had its turn in the teardown when B's OnDisabled enables it
    // again. The Update count of 0 at the end shows that this does not put it back in the list.
    s.CreateObject("B").AddComponent<Rekindles>(&j, &idle);
  });
  Frames(2);
  // Proves that the routine really ran; otherwise its silence after the load would mean nothing.
  ASSERT_THAT(j, testing::Contains("worker routine"));
  j.clear();
  runtime_.LoadScene("Next");
  Frame();
  // Extra frames give a surviving update or routine the chance to write an entry.
  Frames(3);
  EXPECT_THAT(j, ElementsAre("a:OnDisabled", "b:OnDisabled", "a:OnDestroyed", "b:OnDestroyed"));
  EXPECT_EQ(runtime_.FrameHookCount(FrameHook::Update), 0u);
}

class Throws : public Component {
 public:
  void OnUpdate() override { throw std::runtime_error("boom"); }
};

TEST_F(Lifecycle, ExceptionInAMomentIsLoggedAndEndsOnlyThatCall) {
  Journal& j = journal_;
  Load("Level", [&](Scene& s) {
    // Bad is made before Good, so its update comes first; an exception that escaped the pass would
    // cost Good its update.
    s.CreateObject("Bad").AddComponent<Throws>();
    s.CreateObject("Good").AddComponent<Recorder>(&j, "good");
  });
  Frame();
  EXPECT_EQ(Only(j, "OnUpdate").size(), 1u);
  // The text holds the type's full name, the moment, the object's name and the exception's
  // message, so renaming or moving Throws changes it.
  EXPECT_EQ(log_.Count(log::Level::Error, "Exception in platform.(anonymous namespace).Throws.OnUpdate on 'Bad': boom"), 1)
      << testing::PrintToString(log_.Texts());
}

class Quiet : public Component {};

TEST_F(Lifecycle, ComponentsWithoutFrameWorkLeaveTheFrameLists) {
  Load("Level", [&](Scene& s) {
    for (int i = 0; i < 100; ++i) s.CreateObject("Q").AddComponent<Quiet>();
  });
  Frame();
  Frame();
  // Two frames have passed, so being listed for a first frame is allowed; after that the count
  // must be 0, not 100.
  EXPECT_EQ(runtime_.FrameHookCount(FrameHook::Update), 0u);
  EXPECT_EQ(runtime_.FrameHookCount(FrameHook::LateUpdate), 0u);
  EXPECT_EQ(runtime_.FrameHookCount(FrameHook::PhysicsStep), 0u);
}

// Makes a copy of its own object when created, `depth` levels down: copies made inside
// the creation of copies, each level walking its own list while the next is made.
class Spawner : public Component {
 public:
  Spawner(int depth, std::vector<int>* created) : depth_(depth), created_(created) {}
  void OnCreated() override {
    created_->push_back(depth_);
    if (depth_ == 0) return;
    // Must come before Instantiate: a copy made with an unchanged depth would copy itself without
    // end. Starting at 6, the seed records 6 and drops to 5, its copy records 5, and so on until
    // the copy with 0 returns early.
    --depth_;  // the copy takes the depth below
    GetRuntime()->Instantiate(GetSceneObject());
  }

 private:
  int depth_;
  std::vector<int>* created_;
};

TEST_F(Lifecycle, CopiesMadeInsideTheCreationOfCopiesAreEachCreatedOnce) {
  std::vector<int> created;
  Scene& s = Load("Level", [](Scene&) {});
  s.CreateObject("Seed").AddComponent<Spawner>(6, &created);
  // The scene is live, so the whole chain runs inside the AddComponent call. All copies share one
  // vector, which gets 7 entries; the frame after it must add no late second creation.
  EXPECT_THAT(created, ElementsAre(6, 5, 4, 3, 2, 1, 0));
  Frame();
  EXPECT_EQ(created.size(), 7u);
}

// Updates every frame and late-updates every frame, or only once when `once`.
class Counted : public Component {
 public:
  explicit Counted(bool once = false) : once_(once) {}
  void OnUpdate() override {
    ++updates;
    // Leaves the list from inside the pass that is walking it. The two hooks are separate, so the
    // late update still comes once in the same frame.
    if (once_) SetFrameHookEnabled(FrameHook::Update, false);
  }
  void OnLateUpdate() override {
    ++lateUpdates;
    if (once_) SetFrameHookEnabled(FrameHook::LateUpdate, false);
  }
  int updates = 0;
  int lateUpdates = 0;

 private:
  bool once_;
};

// A level's units are listed for their first frame only; when thousands leave at once the
// runtime packs what it keeps of list positions, and those that stay (or come back) must
// still be called exactly once a frame.
TEST_F(Lifecycle, ComponentsStayingInTheListsAreCalledOnceAFrameAfterThousandsLeave) {
  std::vector<Counted*> stay, leave;
  Load("Level", [&](Scene& s) {
    for (int i = 0; i < 3000; ++i) {
      leave.push_back(&s.CreateObject("L").AddComponent<Counted>(true));
      // True for i = 0, 1000 and 2000, which puts three staying components between the 3000 that
      // leave.
      if (i % 1000 == 0) stay.push_back(&s.CreateObject("S").AddComponent<Counted>());
    }
  });
  Frame();
  Frame();
  EXPECT_EQ(runtime_.FrameHookCount(FrameHook::Update), stay.size());
  stay[1]->SetEnabled(false);
  Frame();
  stay[1]->SetEnabled(true);
  // This component has left both lists already; deactivating its object must neither disturb the
  // others nor get it called again.
  leave[7]->GetSceneObject().SetActive(false);
  Frame();
  Frame();
  for (const Counted* c : leave) {
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(c->lateUpdates, 1);
  }
  // Two frames before the disabling, one during it and two after make 5; stay[1] misses the middle
  // one and has 4.
  EXPECT_EQ(stay[0]->updates, 5);
  EXPECT_EQ(stay[0]->lateUpdates, 5);
  EXPECT_EQ(stay[1]->updates, 4);  // one frame disabled
  EXPECT_EQ(stay[2]->lateUpdates, 5);
  runtime_.Destroy(*stay[2]);
  Frame();
  // Of the three that stayed, stay[2] is destroyed and released, so its pointer must not be read
  // from here on.
  EXPECT_EQ(runtime_.FrameHookCount(FrameHook::Update), 2u);
  EXPECT_EQ(stay[0]->updates, 6);
}

}  // namespace
}  // namespace platform
