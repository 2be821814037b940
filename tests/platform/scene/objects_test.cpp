// Scene objects: references, look-ups, instantiation, keeping objects across loads.

#include "support/recorder.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using testing::ElementsAre;
using testing_support::Journal;
using testing_support::Recorder;

class Objects : public testing_support::RuntimeTest {};

// A component with editor-set fields, including references inside and outside its subtree.
class Holder : public Component {
 public:
  // Hands the editor-set fields to the visitor under their stored names. runtimeOnly is left out,
  // so a visitor does not learn of it. A new field that holds a reference has to be listed here to
  // be visited.
  void VisitFields(FieldVisitor& v) override {
    v.Field("_count", count);
    v.Field("_child", child);
    v.Field("_outside", outside);
    VisitList(v, "_list", list);
  }
  int32_t count = 0;
  Ref<SceneObject> child;
  Ref<SceneObject> outside;
  std::vector<Ref<Recorder>> list;
  int runtimeOnly = 0;
};

// Names are numbers in one table for the process: texts interned on different threads at
// once (past the table's first chunks) must get one number each and read back whole.
TEST(Names, EqualTextsGetOneNumberOnEveryThreadAndReadBack) {
  EXPECT_TRUE(Name() == Name(""));
  EXPECT_TRUE(Name().Empty());
  EXPECT_EQ(Name().Str(), "");
  EXPECT_FALSE(Name("Hair") == Name("Hairs"));
  EXPECT_TRUE(Name("Hair") == "Hair");
  constexpr int kThreads = 4;
  constexpr int kTexts = 9000;  // more than two chunks of new numbers
  std::vector<std::vector<Name>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      // Each thread walks the texts from another starting point, so they race to add them.
      for (int i = 0; i < kTexts; ++i) {
        const int k = (i + t * kTexts / kThreads) % kTexts;
        made[static_cast<size_t>(t)].emplace_back("names-test-" + std::to_string(k));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kTexts; ++i) {
      const int k = (i + t * kTexts / kThreads) % kTexts;
      const Name& n = made[static_cast<size_t>(t)][static_cast<size_t>(i)];
      ASSERT_EQ(n.Str(), "names-test-" + std::to_string(k)) << "thread " << t;
      ASSERT_TRUE(n == made[0][static_cast<size_t>(k)]) << n.Str();  // thread 0 made text k k-th
    }
  }
  EXPECT_FALSE(made[0][0] == made[0][1]);
}

TEST_F(Objects, InstantiateCopiesTheSubtreeAndPointsInnerReferencesAtTheCopies) {
  Journal& j = journal_;
  SceneObject* outside = nullptr;
  Scene& s = Load("Level", [&](Scene& sc) { outside = &sc.CreateObject("Outside"); });
  // A template: detached from any scene, so it never receives moments.
  SceneObject tmpl("Row");
  // The child belongs to the template, not to a scene, so the Recorder added to it below stays
  // silent until a copy is made.
  SceneObject& label = tmpl.CreateChild("Label");
  label.GetTransform().SetLocalPosition({1, 2, 3});
  Recorder& rec = label.AddComponent<Recorder>(&j, "label");
  Holder& h = tmpl.AddComponent<Holder>();
  h.count = 7;
  h.child = &label;
  h.outside = outside;
  h.list = {Ref<Recorder>(&rec)};
  h.runtimeOnly = 99;
  EXPECT_TRUE(j.empty()) << "templates get no moments";

  // The copy becomes a child of `outside` and through it enters the loaded scene, so its moments
  // are delivered before Instantiate returns.
  SceneObject& copy = runtime_.Instantiate(tmpl, &outside->GetTransform());
  Holder* hc = copy.GetComponent<Holder>();
  ASSERT_NE(hc, nullptr);
  EXPECT_EQ(hc->count, 7);
  EXPECT_EQ(hc->child.Get(), &copy.ChildAt(0)) << "inner reference follows the copy";
  EXPECT_EQ(hc->outside.Get(), outside) << "outer reference stays";
  // References in lists and references to components are redirected too: the entry that pointed at
  // the template's Recorder now points at the one on the copied label.
  EXPECT_EQ(hc->list[0].Get(), copy.ChildAt(0).GetComponent<Recorder>());
  EXPECT_EQ(copy.ChildAt(0).GetTransform().LocalPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(copy.GetTransform().Parent(), &outside->GetTransform());
  EXPECT_EQ(copy.GetScene(), &s);
  // The copied Recorder writes to the same journal under the same label, so these two entries are
  // the first the journal receives.
  EXPECT_THAT(j, ElementsAre("label:OnCreated", "label:OnEnabled")) << "the copy is live at once";
  // The template is untouched.
  EXPECT_EQ(h.child.Get(), &label);
}

TEST_F(Objects, ReferencesTellThatTheirTargetIsGone) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject& a = s.CreateObject("A");
  Recorder& r = a.AddComponent<Recorder>();
  Ref<SceneObject> ra(a);
  Ref<Recorder> rr(r);
  Ref<Component> rc = rr;  // up-cast keeps the target
  EXPECT_EQ(rc.Get(), &r);
  EXPECT_EQ(RefCast<Recorder>(rc).Get(), &r);
  // A cast to a type the target does not have gives an invalid reference instead of throwing, so
  // the result has to be tested before use.
  EXPECT_FALSE(RefCast<Holder>(rc).IsValid());
  runtime_.Destroy(a);
  Frame();
  // The slot may be reused by a new object: the old reference must not see it.
  SceneObject& b = s.CreateObject("B");
  b.AddComponent<Recorder>();
  EXPECT_FALSE(ra.IsValid());
  EXPECT_FALSE(rr.IsValid());
  // Access through a dead reference throws instead of reading released memory. IsValid and Get are
  // the ways to ask without an exception.
  EXPECT_THROW((void)rr->label_, MissingReferenceError);
  EXPECT_EQ(Ref<SceneObject>().Get(), nullptr);
}

TEST_F(Objects, FindAllActiveSkipsInactiveObjectsAndKeepsCreationOrder) {
  SceneObject* second = nullptr;
  Load("Level", [&](Scene& s) {
    s.CreateObject("One").AddComponent<Recorder>(nullptr, "1");
    SceneObject& off = s.CreateObject("Off");
    off.AddComponent<Recorder>(nullptr, "off");
    off.SetActive(false);
    second = &s.CreateObject("Two");
    second->AddComponent<Holder>();
    second->AddComponent<Recorder>(nullptr, "2");
  });
  std::vector<std::string> labels;
  for (Recorder* r : runtime_.FindAllActive<Recorder>()) labels.push_back(r->label_);
  EXPECT_THAT(labels, ElementsAre("1", "2"));
  // The three are Recorder "1" and the Holder and Recorder "2" on the second object. The one on
  // the inactive object is left out here as well.
  EXPECT_EQ(runtime_.FindAllActive<Component>().size(), 3u) << "base types find every derived one";
  // A disabled component on an active object still counts as an active instance.
  second->GetComponent<Recorder>()->SetEnabled(false);
  EXPECT_EQ(runtime_.FindAllActive<Recorder>().size(), 2u);
}

// The walk that keeps no list must give the list's answer: creation order (not the
// tree's), active objects only, destroyed components left out, before and after a list
// for the type exists.
TEST_F(Objects, FindAllActiveUnlistedGivesTheListsAnswer) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject& a = s.CreateObject("A");
  SceneObject& b = s.CreateObject("B");
  SceneObject& off = s.CreateObject("Off");
  SceneObject& underOff = off.CreateChild("UnderOff");
  b.AddComponent<Recorder>(nullptr, "b1");
  a.AddComponent<Recorder>(nullptr, "a2");
  underOff.AddComponent<Recorder>(nullptr, "hidden");
  off.AddComponent<Recorder>(nullptr, "off");
  Recorder& gone = a.CreateChild("A child").AddComponent<Recorder>(nullptr, "gone");
  b.AddComponent<Recorder>(nullptr, "b3");
  off.SetActive(false);
  Frame();
  auto labels = [](const std::vector<Recorder*>& found) {
    std::vector<std::string> out;
    for (const Recorder* r : found) out.push_back(r->label_);
    return out;
  };
  EXPECT_THAT(labels(runtime_.FindAllActiveUnlisted<Recorder>()), ElementsAre("b1", "a2", "gone", "b3"));
  runtime_.Destroy(gone);
  EXPECT_THAT(labels(runtime_.FindAllActiveUnlisted<Recorder>()), ElementsAre("b1", "a2", "b3"));
  EXPECT_THAT(labels(runtime_.FindAllActive<Recorder>()), ElementsAre("b1", "a2", "b3"));
  off.SetActive(true);
  a.AddComponent<Recorder>(nullptr, "a4");
  EXPECT_THAT(labels(runtime_.FindAllActiveUnlisted<Recorder>()), ElementsAre("b1", "a2", "hidden", "off", "b3", "a4"));
  EXPECT_EQ(labels(runtime_.FindAllActiveUnlisted<Recorder>()), labels(runtime_.FindAllActive<Recorder>()));
}

// A component in a per-frame list keeps its creation serial beside its list positions:
// the first question about a type must still answer in creation order, whether the
// components are in lists, were in one, or never are.
TEST_F(Objects, FindAllActiveKeepsCreationOrderForComponentsInPerFrameLists) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject& a = s.CreateObject("A");
  SceneObject& b = s.CreateObject("B");
  // Made in an order that is not the tree's.
  Recorder& first = b.AddComponent<Recorder>(nullptr, "b1");
  a.AddComponent<Holder>().count = 2;  // never in a list: it has no per-frame moment
  a.AddComponent<Recorder>(nullptr, "a3");
  b.AddComponent<Holder>().count = 4;
  b.AddComponent<Recorder>(nullptr, "b5");
  Frame();  // the recorders are in the per-frame lists now
  first.SetEnabled(false);  // out of them again (and still an active instance)
  std::vector<std::string> order;
  for (Component* c : runtime_.FindAllActive<Component>()) {
    if (auto* r = dynamic_cast<Recorder*>(c)) order.push_back(r->label_);
    if (auto* h = dynamic_cast<Holder*>(c)) order.push_back("h" + std::to_string(h->count));
  }
  EXPECT_THAT(order, ElementsAre("b1", "h2", "a3", "h4", "b5"));
}

// Root (Recorder "root") / Middle (Holder, Recorder "middle") / Leaf (no components).
TEST_F(Objects, LookUpsUpTheTreeFindTheNearestAndSkipInactiveObjects) {
  SceneObject *root = nullptr, *middle = nullptr, *leaf = nullptr;
  Load("Level", [&](Scene& s) {
    root = &s.CreateObject("Root");
    root->AddComponent<Recorder>(nullptr, "root");
    middle = &root->CreateChild("Middle");
    middle->AddComponent<Holder>();
    middle->AddComponent<Recorder>(nullptr, "middle");
    leaf = &middle->CreateChild("Leaf");
  });
  ASSERT_NE(leaf->GetComponentInParent<Recorder>(), nullptr);
  EXPECT_EQ(leaf->GetComponentInParent<Recorder>()->label_, "middle") << "the nearest one wins";
  EXPECT_EQ(middle->GetComponentInParent<Recorder>()->label_, "middle") << "the object itself comes first";
  EXPECT_EQ(root->GetComponentInParent<Holder>(), nullptr) << "never below";
  // Middle has both a Holder and a Recorder. The Holder was added first, so a search for their
  // common base returns it.
  EXPECT_EQ(leaf->GetComponentInParent<Component>(), middle->GetComponent<Holder>()) << "derived types count";
  EXPECT_EQ(root->GetComponentInChildren<Holder>(), middle->GetComponent<Holder>());

  // From a component, as a trigger handler would ask.
  Recorder& onRoot = *root->GetComponent<Recorder>();
  // The search from a component begins on its own object, so the root's Recorder finds itself.
  EXPECT_EQ(onRoot.GetComponentInParent<Recorder>(), &onRoot);

  // An inactive object is passed over (its active parent still counts) unless asked for.
  middle->SetActive(false);
  ASSERT_NE(leaf->GetComponentInParent<Recorder>(), nullptr);
  EXPECT_EQ(leaf->GetComponentInParent<Recorder>()->label_, "root");
  EXPECT_EQ(leaf->GetComponentInParent<Recorder>(/*includeInactive=*/true)->label_, "middle");
  // The only Holder above the leaf sits on the inactive object, so nothing is left to find, unlike
  // the Recorder, which also exists on the root.
  EXPECT_EQ(leaf->GetComponentInParent<Holder>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Holder>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Holder>(/*includeInactive=*/true), nullptr);

  // A destroyed component reads as absent at once.
  middle->SetActive(true);
  runtime_.Destroy(*middle->GetComponent<Recorder>());
  EXPECT_EQ(leaf->GetComponentInParent<Recorder>()->label_, "root");
}

// The first question for a type lists what exists; later components join that list as
// they are made (added, instantiated, built with a new scene) and keep creation order.
TEST_F(Objects, FindAllActiveSeesComponentsMadeAfterItsFirstQuestion) {
  SceneObject* first = nullptr;
  Load("Level", [&](Scene& s) {
    first = &s.CreateObject("One");
    first->AddComponent<Recorder>(nullptr, "1");
  });
  // This first question creates the list that the components made below have to join; asking only
  // at the end would not test that.
  ASSERT_EQ(runtime_.FindAllActive<Recorder>().size(), 1u);
  // The template's own Recorder must not be listed, only the one on its copy. If both were, "copy"
  // would appear twice.
  SceneObject tmpl("Template");
  tmpl.AddComponent<Recorder>(nullptr, "copy");
  runtime_.Instantiate(tmpl);
  runtime_.ActiveScene()->CreateObject("Two").AddComponent<Recorder>(nullptr, "2");
  first->AddComponent<Recorder>(nullptr, "1b");
  std::vector<std::string> labels;
  for (Recorder* r : runtime_.FindAllActive<Recorder>()) labels.push_back(r->label_);
  // The order follows the moment each component was made, not its place in the tree: "1b" sits on
  // the first object but was added last.
  EXPECT_THAT(labels, ElementsAre("1", "copy", "2", "1b"));
  EXPECT_EQ(runtime_.FindAllActive<Component>().size(), 4u) << "a base type asked first also lists later ones";

  runtime_.Catalog().Add("Next", [](Scene& s) { s.CreateObject("Three").AddComponent<Recorder>(nullptr, "3"); });
  runtime_.LoadScene("Next");
  Frame();
  labels.clear();
  for (Recorder* r : runtime_.FindAllActive<Recorder>()) labels.push_back(r->label_);
  EXPECT_THAT(labels, ElementsAre("3")) << "a replaced scene's components are gone";
}

// Another runtime's questions can be put before a level loads (a headless run hands them
// from one level's runtime to the next): the answers must be those of asking afterwards,
// including for what was loaded before the runtime was told.
TEST_F(Objects, TypesToldInAdvanceAnswerAsTypesAskedAfterwards) {
  std::vector<Runtime::TypeQuestion> asked;
  {
    Runtime earlier(MakeOptions(RunMode::Play));
    earlier.FindAllActive<Recorder>();
    earlier.FindAllActive<Holder>();
    asked = earlier.AskedTypes();
  }
  ASSERT_EQ(asked.size(), 2u);
  SceneObject* loadedFirst = nullptr;
  Scene& s = Load("Level", [&](Scene& sc) {
    loadedFirst = &sc.CreateObject("Before");
    loadedFirst->AddComponent<Recorder>(nullptr, "before");
  });
  runtime_.Ask(asked);
  runtime_.Ask(asked);
  EXPECT_EQ(runtime_.AskedTypes().size(), 2u) << "a type told twice is listed once";
  SceneObject& off = s.CreateObject("Off");
  off.AddComponent<Recorder>(nullptr, "off");
  off.SetActive(false);
  SceneObject& two = s.CreateObject("Two");
  Recorder& gone = two.AddComponent<Recorder>(nullptr, "gone");
  two.AddComponent<Holder>();
  loadedFirst->AddComponent<Recorder>(nullptr, "after");
  runtime_.Destroy(gone);
  std::vector<std::string> labels;
  for (Recorder* r : runtime_.FindAllActive<Recorder>()) labels.push_back(r->label_);
  EXPECT_THAT(labels, ElementsAre("before", "after"));
  EXPECT_EQ(runtime_.FindAllActive<Holder>().size(), 1u);
}

TEST_F(Objects, KeptObjectSurvivesSceneLoadsAndOthersDoNot) {
  runtime_.Catalog().Add("Other", [](Scene& s) { s.CreateObject("OtherRoot"); });
  Journal& j = journal_;
  SceneObject* kept = nullptr;
  Load("Level", [&](Scene& s) {
    kept = &s.CreateObject("Ads");
    kept->AddComponent<Recorder>(&j, "kept");
    s.CreateObject("Gone").AddComponent<Recorder>(&j, "gone");
  });
  // The mark is set after the load and before the next one. It concerns only this object; "Gone"
  // stays bound to its scene.
  runtime_.KeepAcrossLoads(*kept);
  Frame();
  Ref<SceneObject> ref(kept);
  runtime_.LoadScene("Other");
  Frame();
  EXPECT_TRUE(ref.IsValid());
  EXPECT_EQ(runtime_.FindAllActive<Recorder>().size(), 1u);
  // The whole journal holds a single OnDestroyed, so the kept component was not torn down and made
  // again.
  EXPECT_EQ(testing_support::Only(j, "OnDestroyed"), Journal{"gone:OnDestroyed"});
  // The active scene "Other" is one of the two. A second one is still loaded because the kept
  // object outlives the scene it was made in.
  EXPECT_EQ(runtime_.LoadedScenes().size(), 2u);
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "Other");
}

TEST_F(Objects, ReloadActiveSceneBuildsItAgainByIndex) {
  int builds = 0;
  // Registered ahead of "Level" so that the scene under test gets index 1. A reload that always
  // picked the first entry would then be noticed.
  runtime_.Catalog().Add("First", [](Scene&) {});
  Load("Level", [&](Scene& s) {
    ++builds;
    s.CreateObject("X");
  });
  const int index = runtime_.ActiveScene()->BuildIndex();
  EXPECT_EQ(index, 1);
  runtime_.ReloadActiveScene();
  Frame();
  // One build from Load and one from the reload, which calls the same builder again.
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(runtime_.ActiveScene()->BuildIndex(), index);
  // An unknown name or an index beyond the two registered scenes throws during the call, while a
  // valid load waits for the next frame.
  EXPECT_THROW(runtime_.LoadScene("Missing"), std::invalid_argument);
  EXPECT_THROW(runtime_.LoadScene(9), std::invalid_argument);
}

TEST_F(Objects, SceneThatFailsToBuildLeavesAnEmptySceneAndSaysWhy) {
  Load("Broken", [](Scene& s) {
    s.CreateObject("Half");
    throw std::runtime_error("file scenes/broken.json: object 'Half': field '_speed' must be a number");
  });
  // The exception does not leave Load, and "Half", made before the throw, is discarded, so no
  // partly built scene stays behind.
  EXPECT_EQ(runtime_.ActiveScene()->RootCount(), 0u);
  EXPECT_EQ(log_.CountContaining("Cannot load scene 'Broken': file scenes/broken.json"), 1);
  Frame();
}

// ---- transforms ---------------------------------------------------------------------

void ExpectNear(const Vector3& a, const Vector3& b) {
  // Compares each coordinate within 1e-4, since rotations and scales pass through floating-point
  // sines and products that are rarely exact.
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Objects, WorldPlacementFollowsTheParentChain) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject& root = s.CreateObject("Root");
  SceneObject& child = s.CreateObject("Child", &root.GetTransform());
  root.GetTransform().SetPosition({10, 0, 0});
  root.GetTransform().SetRotation(Euler({0, 90, 0}));
  root.GetTransform().SetLocalScale({2, 2, 2});
  child.GetTransform().SetLocalPosition({0, 0, 1});
  // The local point (0, 0, 1) is scaled by 2 to (0, 0, 2), turned 90 degrees about Y to (2, 0, 0),
  // then moved by 10 to (12, 0, 0).
  ExpectNear(child.GetTransform().Position(), {12, 0, 0});
  ExpectNear(child.GetTransform().Forward(), vec::Right);
  ExpectNear(root.GetTransform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  child.GetTransform().SetPosition({10, 4, 0});
  // Setting a world position solves for the local one: the offset from the parent is (0, 4, 0),
  // the turn about Y leaves it as it is, and the scale of 2 halves it to (0, 2, 0).
  ExpectNear(child.GetTransform().LocalPosition(), {0, 2, 0});
  // Moving the parent moves the child's cached world position too.
  root.GetTransform().SetPosition({0, 0, 0});
  ExpectNear(child.GetTransform().Position(), {0, 4, 0});
}

// Only objects with children cache their world pose; the others derive it at each read.
// An object that gains a child after its pose was read (clean), or while it is dirty, must
// give that child the same pose to the bit as one that had the child from the start.
TEST_F(Objects, AnObjectThatGainsAChildLaterGivesItTheSamePoseToTheBit) {
  Scene& s = Load("Level", [](Scene&) {});
  auto chain = [&](const char* name) {
    SceneObject& root = s.CreateObject(name);
    root.GetTransform().SetPosition({3, -1, 2});
    root.GetTransform().SetRotation(Euler({10, 70, -20}));
    root.GetTransform().SetLocalScale({1.5f, 0.5f, 2});
    SceneObject& mid = s.CreateObject("Mid", &root.GetTransform());
    mid.GetTransform().SetLocalPosition({0.3f, 1.7f, -0.9f});
    mid.GetTransform().SetLocalRotation(Euler({-35, 5, 80}));
    return &mid;
  };
  SceneObject* early = chain("Early");
  SceneObject& earlyLeaf = s.CreateObject("Leaf", &early->GetTransform());
  SceneObject* clean = chain("Clean");
  (void)clean->GetTransform().Position();  // read: clean when the child comes
  SceneObject& cleanLeaf = s.CreateObject("Leaf", &clean->GetTransform());
  SceneObject* dirty = chain("Dirty");      // never read: dirty when the child comes
  SceneObject& other = s.CreateObject("Leaf");
  other.GetTransform().SetParent(&dirty->GetTransform(), false);
  SceneObject* copied = chain("Copied");
  (void)copied->GetTransform().Rotation();
  SceneObject tmpl("Leaf");
  SceneObject& copiedLeaf = runtime_.Instantiate(tmpl, &copied->GetTransform());
  for (SceneObject* leaf : {&earlyLeaf, &cleanLeaf, &other, &copiedLeaf})
    leaf->GetTransform().SetLocalPosition({1, 2, 3});

  auto expectSame = [&] {
    for (SceneObject* leaf : {&cleanLeaf, &other, &copiedLeaf}) {
      EXPECT_EQ(leaf->GetTransform().Position(), earlyLeaf.GetTransform().Position());
      EXPECT_EQ(leaf->GetTransform().Rotation(), earlyLeaf.GetTransform().Rotation());
      EXPECT_EQ(leaf->GetTransform().LossyScale(), earlyLeaf.GetTransform().LossyScale());
    }
  };
  expectSame();
  // Moves up the chain reach every leaf alike.
  for (SceneObject* mid : {early, clean, dirty, copied}) {
    mid->GetTransform().Parent()->SetLocalRotation(Euler({0, -40, 15}));
    mid->GetTransform().SetLocalScale({0.7f, 1.1f, 0.9f});
  }
  expectSame();
}

class MoveWatcher : public Component {
 public:
  void OnTransformChanged() override { ++moves; }
  int moves = 0;
};

// Colliders and renderers learn of moves this way: a move of the object or of any parent
// must reach them, and nothing must reach a component that stopped watching or is gone.
TEST_F(Objects, WatchedComponentsHearOfEveryMoveUpTheChainUntilTheyStopWatching) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject& root = s.CreateObject("Root");
  SceneObject& child = s.CreateObject("Child", &root.GetTransform());
  MoveWatcher& watcher = child.AddComponent<MoveWatcher>();
  MoveWatcher& bystander = child.AddComponent<MoveWatcher>();
  MoveWatcher& gone = child.AddComponent<MoveWatcher>();
  child.WatchTransform(watcher);
  child.WatchTransform(watcher);  // twice: still told once per move
  child.WatchTransform(gone);
  (void)child.GetTransform().Position();  // a clean pose: the next move is news

  root.GetTransform().SetPosition({1, 0, 0});
  EXPECT_EQ(watcher.moves, 1);
  EXPECT_EQ(gone.moves, 1);
  // Being on the moved object is not enough: only components passed to WatchTransform are told.
  EXPECT_EQ(bystander.moves, 0);

  runtime_.Destroy(gone);
  Frame();
  (void)child.GetTransform().Position();
  // A turn of the object itself counts like a move of its parent, so the watcher goes from 1 to 2.
  // `gone` was released by the Frame above, so its counter can no longer be read.
  child.GetTransform().SetLocalRotation(Euler({0, 30, 0}));
  EXPECT_EQ(watcher.moves, 2);

  child.UnwatchTransform(watcher);
  (void)child.GetTransform().Position();
  child.GetTransform().SetLocalPosition({0, 1, 0});
  EXPECT_EQ(watcher.moves, 2);
  // An object accepts only its own components as watchers; `bystander` sits on the child.
  EXPECT_THROW(root.WatchTransform(bystander), std::logic_error);  // not one of root's
}

TEST_F(Objects, SetParentKeepsWorldPlacementOrLocalAsAsked) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject& a = s.CreateObject("A");
  SceneObject& b = s.CreateObject("B");
  a.GetTransform().SetPosition({5, 0, 0});
  b.GetTransform().SetPosition({1, 1, 1});
  // With true the world position is kept and the local one is worked out anew: (1, 1, 1) minus the
  // parent's (5, 0, 0) gives (-4, 1, 1).
  b.GetTransform().SetParent(&a.GetTransform(), true);
  ExpectNear(b.GetTransform().Position(), {1, 1, 1});
  ExpectNear(b.GetTransform().LocalPosition(), {-4, 1, 1});
  // With false the local values are kept, so without a parent (-4, 1, 1) becomes the world
  // position and the object jumps.
  b.GetTransform().SetParent(nullptr, false);
  ExpectNear(b.GetTransform().Position(), {-4, 1, 1});
  // An object without a parent counts as a root of its scene again, so both A and B are roots.
  EXPECT_EQ(s.RootCount(), 2u);
  EXPECT_THROW(a.GetTransform().SetParent(&a.GetTransform()), std::invalid_argument);
}

TEST_F(Objects, SiblingOrderCanBeChanged) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject& p = s.CreateObject("P");
  for (const char* n : {"a", "b", "c"}) s.CreateObject(n, &p.GetTransform());
  // Starting from a, b, c, this gives c, a, b. The next line then moves index 1, now "a", to index
  // 2, which gives c, b, a.
  p.ChildAt(2).GetTransform().SetAsFirstSibling();
  p.ChildAt(1).GetTransform().SetSiblingIndex(2);
  std::vector<std::string> names;
  for (size_t i = 0; i < p.ChildCount(); ++i) names.push_back(p.ChildAt(i).GetName().Str());
  EXPECT_THAT(names, ElementsAre("c", "b", "a"));
  EXPECT_EQ(p.GetTransform().Find("b")->Owner().GetTransform().SiblingIndex(), 1);
  // The path starts with the root's name and goes down one level per slash. A missing last part
  // gives null, not the nearest match.
  EXPECT_EQ(s.Find("P/a"), &p.ChildAt(2));
  EXPECT_EQ(s.Find("P/z"), nullptr);
}

}  // namespace
}  // namespace platform
