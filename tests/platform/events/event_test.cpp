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
