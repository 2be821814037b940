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
