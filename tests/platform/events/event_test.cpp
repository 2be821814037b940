// Multicast callback fields and their handlers.

#include "platform/events/event.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

using testing::ElementsAre;

struct Listener {
  std::vector<std::string>* out;
  void Hello() { out->push_back("hello"); }
  void Bye() { out->push_back("bye"); }
};

TEST(Events, HandlersRunInTheOrderAddedAndRemoveTakesTheLastEqualOne) {
  std::vector<std::string> out;
  Listener l{&out};
  Event<> e;
  e += Delegate<>::Bind<&Listener::Hello>(&l);
  e += Delegate<>::Bind<&Listener::Bye>(&l);
  e += Delegate<>::Bind<&Listener::Hello>(&l);
  e.Invoke();
  EXPECT_THAT(out, ElementsAre("hello", "bye", "hello"));
  out.clear();
  e -= Delegate<>::Bind<&Listener::Hello>(&l);  // equal by target and method
  e.Invoke();
  EXPECT_THAT(out, ElementsAre("hello", "bye"));
  Listener other{&out};
  e -= Delegate<>::Bind<&Listener::Hello>(&other);  // same method, other target: no match
  EXPECT_EQ(e.Count(), 2u);
}

TEST(Events, LambdaDelegatesAreEqualOnlyToTheirCopies) {
  int n = 0;
  Delegate<> a([&] { ++n; });
  Delegate<> b([&] { ++n; });
  Delegate<> copy = a;
  EXPECT_TRUE(a == copy);
  EXPECT_FALSE(a == b);
  Event<> e;
  e += a;
  e += b;
  e -= copy;
  e.Invoke();
  EXPECT_EQ(n, 1);
}

TEST(Events, ChangesDuringInvokeTakeEffectNextTime) {
  Event<int> e;
  std::vector<int> seen;
  Delegate<int> second([&](int v) { seen.push_back(v * 10); });
  Delegate<int> first([&](int v) {
    seen.push_back(v);
    e.Add(second);     // not called in this invoke
    e.Remove(second);  // nor is a removal of it a problem
    e.Add(second);
  });
  e.Add(first);
  e.Invoke(1);
  EXPECT_THAT(seen, ElementsAre(1));
  seen.clear();
  e.Invoke(2);
  EXPECT_THAT(seen, ElementsAre(2, 20));
}

class Target : public Component {
 public:
  void Ping() { ++pings; }
  int pings = 0;
};

class EventsWithObjects : public testing_support::RuntimeTest {};

TEST_F(EventsWithObjects, HandlerOfADestroyedComponentIsSkipped) {
  Scene& s = Load("Level", [](Scene&) {});
  Target& t = s.CreateObject("T").AddComponent<Target>();
  Event<> e;
  e += Delegate<>::Bind<&Target::Ping>(&t);
  int others = 0;
  e += Delegate<>([&] { ++others; });
  e.Invoke();
  EXPECT_EQ(t.pings, 1);
  runtime_.Destroy(t.GetSceneObject());
  e.Invoke();  // t is still in memory until the end of the frame, but reads absent
  EXPECT_EQ(t.pings, 1);
  Frame();
  e.Invoke();  // memory released: the handler must not touch it
  EXPECT_EQ(others, 3);
}

// Handlers bound to components keep only the component's id: a copy of the event calls
// the same components, and each stops with its own component.
TEST_F(EventsWithObjects, CopiedEventsCallTheSameComponentsUntilEachIsGone) {
  Scene& s = Load("Level", [](Scene&) {});
  Target& a = s.CreateObject("A").AddComponent<Target>();
  Target& b = s.CreateObject("B").AddComponent<Target>();
  Event<> e;
  e += Delegate<>::Bind<&Target::Ping>(&a);
  e += Delegate<>::Bind<&Target::Ping>(&b);
  e += Delegate<>::Bind<&Target::Ping>(&a);
  e += Delegate<>::Bind<&Target::Ping>(&b);
  Event<> copy = e;
  copy.Invoke();
  EXPECT_EQ(a.pings, 2);
  EXPECT_EQ(b.pings, 2);
  EXPECT_TRUE(Delegate<>::Bind<&Target::Ping>(&a) == Delegate<>::Bind<&Target::Ping>(&a));
  EXPECT_FALSE(Delegate<>::Bind<&Target::Ping>(&a) == Delegate<>::Bind<&Target::Ping>(&b));
  runtime_.Destroy(a.GetSceneObject());
  Frame();  // a's memory is released; its handlers must not touch it
  e.Invoke();
  copy.Invoke();
  EXPECT_EQ(b.pings, 6);
  e -= Delegate<>::Bind<&Target::Ping>(&b);  // the last one equal, the spilled one
  EXPECT_EQ(e.Count(), 3u);
  EXPECT_EQ(copy.Count(), 4u);
}

TEST_F(EventsWithObjects, AFreeCallableBoundToAComponentStopsWhenTheComponentGoes) {
  Scene& s = Load("Level", [](Scene&) {});
  Target& t = s.CreateObject("T").AddComponent<Target>();
  int calls = 0;
  Delegate<> d = Delegate<>::Bind(&t, [&] { ++calls; });
  Delegate<> copy = d;
  EXPECT_TRUE(d == copy);
  EXPECT_FALSE(d == Delegate<>::Bind(&t, [&] { ++calls; }));  // another callable
  copy();
  runtime_.Destroy(t.GetSceneObject());
  d();
  copy();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(copy.IsAlive());
}

// Events past the inline handlers keep the rest apart; copies must take those too, and a
// moved-from event must not point at a list it gave away.
TEST(Events, CopiesAndMovesKeepEveryHandlerInOrder) {
  std::vector<int> seen;
  Event<int> e;
  for (int i = 0; i < 6; ++i) e += Delegate<int>([&seen, i](int v) { seen.push_back(v * 10 + i); });
  Event<int> copy = e;
  e.Invoke(1);
  copy.Invoke(2);
  EXPECT_THAT(seen, ElementsAre(10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25));
  seen.clear();

  Event<int> moved = std::move(copy);
  EXPECT_EQ(copy.Count(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
  copy.Invoke(3);
  moved.Invoke(4);
  EXPECT_THAT(seen, ElementsAre(40, 41, 42, 43, 44, 45));
  seen.clear();

  Event<int> assigned;
  assigned += Delegate<int>([&seen](int) { seen.push_back(-1); });
  assigned = e;  // replaces the handler it had
  assigned.Invoke(5);
  EXPECT_THAT(seen, ElementsAre(50, 51, 52, 53, 54, 55));
}

// The number of inline handlers shares a word with the spilled list: every way of
// emptying and refilling both parts must keep the order and the count.
TEST(Events, RemovingFromTheInlineOrTheSpilledHandlersKeepsOrderAndCount) {
  struct Case {
    int added;
    std::vector<int> removed;  // by the value the handler records
    std::vector<int> left;
  };
  const Case cases[] = {
      {5, {4}, {0, 1, 2, 3}},           // the last spilled one
      {5, {0}, {1, 2, 3, 4}},           // an inline one: the spilled ones move up
      {5, {3, 4}, {0, 1, 2}},           // the spilled part emptied
      {5, {3, 4, 2, 1, 0}, {}},         // everything, spilled part first
      {4, {0, 1, 2, 3}, {}},            // everything, inline part first
      {3, {1}, {0, 2}},                 // inline only
      {6, {5, 0, 2}, {1, 3, 4}},        // from both parts
  };
  for (const Case& c : cases) {
    std::vector<int> seen;
    std::vector<Delegate<>> handlers;
    for (int i = 0; i < c.added; ++i) handlers.emplace_back([&seen, i] { seen.push_back(i); });
    Event<> e;
    for (const Delegate<>& h : handlers) e += h;
    for (int r : c.removed) e -= handlers[static_cast<size_t>(r)];
    e.Invoke();
    EXPECT_EQ(seen, c.left) << c.added << " handlers";
    EXPECT_EQ(e.Count(), c.left.size()) << c.added << " handlers";
    EXPECT_EQ(e.Empty(), c.left.empty()) << c.added << " handlers";
    // Refilled past the inline places, the newcomers run after the ones left.
    seen.clear();
    for (int i = 0; i < 4; ++i) e += handlers[static_cast<size_t>(i % c.added)];
    e.Invoke();
    std::vector<int> expected = c.left;
    for (int i = 0; i < 4; ++i) expected.push_back(i % c.added);
    EXPECT_EQ(seen, expected) << c.added << " handlers, refilled";
    EXPECT_EQ(e.Count(), c.left.size() + 4);
    e.Clear();
    EXPECT_EQ(e.Count(), 0u);
    EXPECT_TRUE(e.Empty());
  }
}

TEST(Events, EmptyHandlersCountAndPlainTargetsCompareByTargetAndMethod) {
  std::vector<std::string> out;
  Listener l{&out};
  Listener other{&out};
  Event<> e;
  e += Delegate<>();  // counted like any handler, never called
  e += Delegate<>::Bind<&Listener::Hello>(&l);
  EXPECT_EQ(e.Count(), 2u);
  e -= Delegate<>();  // an empty handler equals nothing
  EXPECT_EQ(e.Count(), 2u);
  e.Invoke();
  EXPECT_THAT(out, ElementsAre("hello"));
  EXPECT_TRUE(Delegate<>::Bind<&Listener::Hello>(&l) == Delegate<>::Bind<&Listener::Hello>(&l));
  EXPECT_FALSE(Delegate<>::Bind<&Listener::Hello>(&l) == Delegate<>::Bind<&Listener::Bye>(&l));
  EXPECT_FALSE(Delegate<>::Bind<&Listener::Hello>(&l) == Delegate<>::Bind<&Listener::Hello>(&other));
  EXPECT_FALSE(Delegate<>() == Delegate<>());
  EXPECT_FALSE(Delegate<>().IsAlive());
}

TEST(Events, ExceptionInAHandlerStopsTheWalkAndReachesTheCaller) {
  Event<> e;
  int after = 0;
  e += Delegate<>([] { throw std::runtime_error("handler failed"); });
  e += Delegate<>([&] { ++after; });
  EXPECT_THROW(e.Invoke(), std::runtime_error);
  EXPECT_EQ(after, 0);
}

}  // namespace
}  // namespace platform
