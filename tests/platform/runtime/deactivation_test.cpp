// Deactivating an object and delivering trigger contacts while the moments on the way
// change the object's components: the runtime's short walks (an object without children,
// the trigger listeners of an object) must do what the general walk does.

#include "platform/physics/colliders.h"
#include "support/recorder.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <functional>

namespace platform {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_support::Journal;
using testing_support::Recorder;
using testing_support::Without;

// A recorder that acts when it is disabled.
class Actor : public Recorder {
 public:
  Actor(Journal* j, std::string label, std::function<void(Actor&)> whenDisabled)
      : Recorder(j, std::move(label)), whenDisabled_(std::move(whenDisabled)) {}
  // Records first and acts second, so "a:OnDisabled" stands in the journal before whatever the
  // action causes.
  void OnDisabled() override {
    Recorder::OnDisabled();
    // An empty function means no action; calling it unchecked would throw std::bad_function_call.
    if (whenDisabled_) whenDisabled_(*this);
  }
  std::function<void(Actor&)> whenDisabled_;
};

// Keeps the defaults of every moment.
class Plain : public Component {};
// Overrides nothing itself, so its bits must come from the overrides it inherits.
class KeepsRecorders : public Recorder {};
class HidesOnDisabled : public Component {
  // Private by the default of class; the override must be noted whatever its access.
  void OnDisabled() override {}
};

TEST(ComponentTypeBits, OnDisabledAndOnDestroyedAreNotedOnlyForTypesThatOverrideThem) {
  struct Case {
    const char* type;
    const ComponentType& registered;
    bool disables;
    bool destroys;
  };
  const Case cases[] = {
      {"Plain", ComponentTypeOf<Plain>(), false, false},
      {"Recorder", ComponentTypeOf<Recorder>(), true, true},
      {"derived from Recorder", ComponentTypeOf<KeepsRecorders>(), true, true},
      {"private override", ComponentTypeOf<HidesOnDisabled>(), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((c.registered.hooks & kOnDisabledBit) != 0, c.disables) << c.type;
    EXPECT_EQ((c.registered.hooks & kOnDestroyedBit) != 0, c.destroys) << c.type;
  }
}

class Deactivation : public testing_support::RuntimeTest {
 protected:
  // An object with the components a, b, c (a acts when disabled); with `child`, it also
  // has a child object, which makes the runtime take its general walk.
  SceneObject& Build(bool child, std::function<void(Actor&)> act) {
    // Each call loads the level anew, so b_ refers to the object built last.
    Scene& s = Load("Level", [](Scene&) {});
    SceneObject& o = s.CreateObject("Unit");
    o.AddComponent<Actor>(&journal_, "a", std::move(act));
    b_ = &o.AddComponent<Recorder>(&journal_, "b");
    o.AddComponent<Recorder>(&journal_, "c");
    // The child carries a Plain, which writes nothing to the journal, so both kinds of walk can be
    // held to the same expected entries.
    if (child) s.CreateObject("Child", &o.GetTransform()).AddComponent<Plain>();
    // Lets the moments of creation and start pass before the journal is cleared, leaving only what
    // the test itself causes.
    Frame();
    journal_.clear();
    return o;
  }
  Recorder* b_ = nullptr;
};

TEST_F(Deactivation, MomentsThatChangeTheObjectsComponentsAgreeWithAndWithoutChildren) {
  struct Case {
    const char* what;
    std::function<void(Actor&, Recorder& b)> act;
    Journal atOnce;      // during SetActive(false)
    Journal frameAfter;  // the next frame, released objects included
  };
  // The object holds a, b, c at positions 0, 1, 2. When b is freed at once, c moves from 2 to 1,
  // and a walk that simply went on to 2 would miss it. A b that is only marked for destruction is
  // passed over now and gets its OnDisabled on release. The added d was never enabled, so it gets
  // OnCreated but no OnDisabled.
  const Case cases[] = {
      {"nothing", [](Actor&, Recorder&) {}, {"a:OnDisabled", "b:OnDisabled", "c:OnDisabled"}, {}},
      {"destroys b (released at the end of the frame)",
       [](Actor& a, Recorder& b) { a.GetRuntime()->Destroy(b); },
       {"a:OnDisabled", "c:OnDisabled"},
       {"b:OnDisabled", "b:OnDestroyed"}},
      {"frees b at once (the later components move up)",
       [](Actor& a, Recorder& b) { a.GetRuntime()->DestroyImmediate(b); },
       {"a:OnDisabled", "b:OnDisabled", "b:OnDestroyed", "c:OnDisabled"},
       {}},
      {"adds d (made, but the object is inactive)",
       [this](Actor& a, Recorder&) { a.GetSceneObject().AddComponent<Recorder>(&journal_, "d"); },
       {"a:OnDisabled", "d:OnCreated", "b:OnDisabled", "c:OnDisabled"},
       {}},
  };
  for (const Case& c : cases) {
    for (const bool child : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (child ? ", with a child" : ", no child"));
      // Built without an action, because the action needs b, which exists only once Build has
      // returned.
      SceneObject& o = Build(child, {});
      Recorder& b = *b_;
      // The cast holds because Build adds the Actor before the other components.
      Actor& actor = static_cast<Actor&>(o.ComponentAt(0));
      // The lambda refers to locals of this pass of the loop, so it must be cleared before they go
      // out of scope.
      actor.whenDisabled_ = [&](Actor& a) { c.act(a, b); };
      o.SetActive(false);
      actor.whenDisabled_ = {};  // once
      EXPECT_THAT(journal_, ElementsAreArray(c.atOnce));
      journal_.clear();
      Frame();
      EXPECT_THAT(Without(journal_, "OnPhysicsStep"), ElementsAreArray(c.frameAfter));
      journal_.clear();
      // Active again: every component left is enabled once.
      o.SetActive(true);
      // Every component on the object is a Recorder, so the number of entries must match the
      // count: 3, 2, 2 and 4 for the four cases.
      EXPECT_EQ(testing_support::Only(journal_, "OnEnabled").size(), o.ComponentCount());
      journal_.clear();
    }
  }
}

class TriggerDelivery : public testing_support::RuntimeTest {
 protected:
  // Returns the object that is to receive the contact, not the scene. The blade sits on an object
  // of its own and is replaced on each call.
  SceneObject& Scene_() {
    Scene& s = Load("Level", [](Scene&) {});
    blade_ = &s.CreateObject("Blade").AddComponent<SphereCollider>();
    return s.CreateObject("Unit");
  }
  Collider* blade_ = nullptr;
};

TEST_F(TriggerDelivery, EveryListenerHearsWhateverTheComponentsAround) {
  struct Case {
    const char* what;
    int plainBefore;  // components without OnTriggerEnter before the first listener
    int plainBetween;
    bool freeOneBetween;  // frees a component between them after the start
    bool addListenerInPlay;
    bool copy;  // delivered to a copy of the object
  };
  // Positions count from zero. With 3 and 15 plain components, the first listener is at 3 and the
  // second at 19. In the freed case the listeners start at 1 and 4, and freeing the component at 3
  // moves the second to 3.
  const Case cases[] = {
      {"two listeners", 0, 0, false, false, false},
      {"listeners among plain components", 2, 3, false, false, false},
      {"a freed component shifts the second listener", 1, 2, true, false, false},
      {"the second listener beyond the sixteenth position", 3, 15, false, false, false},
      {"a listener added during play", 1, 1, false, true, false},
      {"a copy", 2, 1, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneObject& unit = Scene_();
    for (int i = 0; i < c.plainBefore; ++i) unit.AddComponent<Plain>();
    unit.AddComponent<Recorder>(&journal_, "first");
    Plain* between = nullptr;
    // Keeps the last one added, directly before the second listener. A case that frees it
    // therefore needs plainBetween to be at least 1.
    for (int i = 0; i < c.plainBetween; ++i) between = &unit.AddComponent<Plain>();
    unit.AddComponent<Recorder>(&journal_, "second");
    SceneObject* target = &unit;
    if (c.copy) {
      target = &runtime_.Instantiate(unit);
      // The copy's recorders write the same labels to the same journal, so the original is taken
      // out of play.
      unit.SetActive(false);
    }
    Frame();
    if (c.freeOneBetween) runtime_.DestroyImmediate(*between);
    if (c.addListenerInPlay) {
      target->AddComponent<Recorder>(&journal_, "third");
      // Gives the added listener a frame in play before the contact is delivered.
      Frame();
    }
    journal_.clear();
    // Called directly, so no real overlap is needed; the unit does not even have a collider.
    runtime_.DeliverTriggerEnter(*target, *blade_);
    if (c.addListenerInPlay) {
      EXPECT_THAT(journal_, ElementsAre("first:OnTriggerEnter", "second:OnTriggerEnter", "third:OnTriggerEnter"));
    } else {
      EXPECT_THAT(journal_, ElementsAre("first:OnTriggerEnter", "second:OnTriggerEnter"));
    }
  }
}

TEST_F(TriggerDelivery, ListenersDisabledOrGoneHearNothing) {
  SceneObject& unit = Scene_();
  unit.AddComponent<Plain>();
  auto& first = unit.AddComponent<Recorder>(&journal_, "first");
  auto& second = unit.AddComponent<Recorder>(&journal_, "second");
  unit.AddComponent<Recorder>(&journal_, "third");
  Frame();
  first.SetEnabled(false);
  // Destroy releases at the end of the frame and no frame follows, so the second listener must be
  // silent from the moment it is marked.
  runtime_.Destroy(second);
  // Drops what disabling the first listener recorded, leaving only the delivery to be checked.
  journal_.clear();
  runtime_.DeliverTriggerEnter(unit, *blade_);
  EXPECT_THAT(journal_, ElementsAre("third:OnTriggerEnter"));
}

}  // namespace
}  // namespace platform
