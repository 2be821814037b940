// The coin counter follows the wallet at once; coin flights release pooled coins on a
// fixed beat, fly them to where the target was, and hand them back on real time; the
// Bézier follower travels its routes for ever.

#include "economy/bezier_follower.h"
#include "economy/coin_animator.h"
#include "economy/currency_viewer.h"
#include "economy/player_wallet.h"
#include "pooling/object_pooler.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <map>

namespace {

using platform::Ref;
using platform::SceneObject;
using platform::Vector3;
using Templates::PlayerWallet;
using Templates::UI::BezierFollower;
using Templates::UI::CoinAnimator;
using Templates::UI::CurrencyViewer;

// Follows coins from the wallet through the counter, the animator and the object pool, and then
// checks the Bézier follower on its own. LoadFlightScene puts wallet, pooler, counter and animator
// into one scene; SpawnMovingCoins takes coins from the pool, parents them under the animator and
// moves them from the start point to the counter's picture. Coins that have gone back stay there
// as inactive children, so the tests read the whole flight from child count, active state and
// position. A frame has to run after loading before the flight tests use the services, and changes
// to the pool must be made before the scene is loaded.
class CoinFlight : public testing_support::RuntimeTest {
 protected:
  static constexpr float kStep = 0.02f;  // whole milliseconds: real time and the wall clock agree

  CoinFlight() {
    coinTemplate_ = std::make_unique<SceneObject>(platform::Name("CoinUI"));
    coinPool_ = std::make_shared<ObjectPooling::Pool>();
    // The pool is handed a plain pointer, so the fixture keeps the template object itself.
    coinPool_->templateObject = coinTemplate_.get();
  }

  void LoadFlightScene(int32_t coins, float period, float life, int32_t defaultCoins = 100) {
    Load("Level", [=, this](platform::Scene& s) {
      SceneObject& services = s.CreateObject("Services");
      services.AddComponent<PlayerWallet>().defaultCoins = defaultCoins;
      services.AddComponent<ObjectPooling::ObjectPooler>().pools.emplace_back(coinPool_);
      SceneObject& counter = s.CreateObject("Counter");
      auto& viewer = counter.AddComponent<CurrencyViewer>();
      viewer._coinsText = &counter.AddComponent<platform::ui::Text>();
      SceneObject& picture = s.CreateObject("CoinPicture", &counter.GetTransform());
      // The picture, not the counter, is the flight's target, so its position differs clearly from
      // the start point at (500, 300).
      picture.GetTransform().SetPosition({100, 900, 0});
      viewer._coinImage = &picture;
      SceneObject& animator = s.CreateObject("Coins");
      auto& a = animator.AddComponent<CoinAnimator>();
      a._coinsCount = coins;
      a._spawnPeriod = period;
      a._lifeTime = life;
      s.CreateObject("Start").GetTransform().SetPosition({500, 300, 0});
    });
  }

  SceneObject& Find(const char* path) { return *runtime_.ActiveScene()->Find(path); }
  // The start point sits at the scene root in LoadFlightScene but under the canvas in the screen
  // test, so the second path is tried when the first finds nothing.
  platform::Transform& From() {
    SceneObject* start = runtime_.ActiveScene()->Find("Start");
    return (start ? *start : Find("Canvas/Start")).GetTransform();
  }
  platform::Transform& To() { return CurrencyViewer::Instance().CoinImage(); }
  std::string CounterText() { return Find("Counter").GetComponent<platform::ui::Text>()->text; }

  /// Active coins under the animator, by object id.
  std::vector<Ref<SceneObject>> CoinsOut() {
    // Filters by active state, because idle pooled coins remain children of the animator.
    std::vector<Ref<SceneObject>> out;
    platform::Transform& t = CoinAnimator::Instance().GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i)
      if (t.Child(i).Owner().ActiveSelf()) out.emplace_back(&t.Child(i).Owner());
    return out;
  }

  std::unique_ptr<SceneObject> coinTemplate_;
  std::shared_ptr<ObjectPooling::Pool> coinPool_;
};

TEST_F(CoinFlight, TheCounterShowsTheStoredAmountFromItsFirstFrame) {
  struct Case {
    std::optional<int32_t> stored;
    std::string shown;
  };
  // With no stored amount the wallet's default of 100 shows, while a stored 0 must show as 0 and
  // not fall back to the default.
  const Case cases[] = {{std::nullopt, "100"}, {0, "0"}, {123456789, "123456789"}, {-40, "-40"}};
  for (const Case& c : cases) {
    // Settings outlast a scene load, so the amount of the previous case would otherwise leak into
    // the one without a stored value.
    runtime_.GetSettings().DeleteKey("CoinAmount");
    if (c.stored) runtime_.GetSettings().SetInt("CoinAmount", *c.stored);
    LoadFlightScene(0, 0.1f, 1.0f, 100);
    Frame(kStep);
    EXPECT_EQ(CounterText(), c.shown);
  }
}

TEST_F(CoinFlight, TheCounterShowsANewAmountInTheSameFrameBeforeAnyCoinArrives) {
  LoadFlightScene(5, 0.1f, 1.0f);
  Frame(kStep);
  PlayerWallet::Instance().IncreaseCurrency("Coin", 40);
  CoinAnimator::Instance().SpawnMovingCoins(From(), To());
  EXPECT_EQ(CounterText(), "140") << "inside the change, before the flight";
  // 100 by default plus 40 makes 140, so this takes the wallet exactly to zero; no frame runs
  // between the change and the check.
  PlayerWallet::Instance().DecreaseCurrency("Coin", 140);
  EXPECT_EQ(CounterText(), "0");
}

TEST_F(CoinFlight, NoCoinsMeansNothingIsSpawned) {
  LoadFlightScene(0, 0.1f, 1.0f);
  Frame(kStep);
  CoinAnimator::Instance().SpawnMovingCoins(From(), To());
  RunFor(0.5f, kStep);
  EXPECT_EQ(Find("Coins").GetTransform().ChildCount(), 0u);
  // Pooled objects would have to appear under one of the two parents, so both are checked for
  // children.
  EXPECT_EQ(Find("Services").GetTransform().ChildCount(), 0u) << "the pool was not even asked";
}

TEST_F(CoinFlight, CoinsLeaveOnTheBeatLandOnTheTargetAndGoBackOneLifetimeLater) {
  LoadFlightScene(5, 0.1f, 1.0f);
  Frame(kStep);
  const double t0 = runtime_.Time().time;
  // Copied before the launch, so landing is measured against a fixed point.
  const Vector3 target = To().Position();
  struct Seen {
    // Seconds since the launch; -1 means the event has not been seen yet.
    double left = -1, landed = -1, back = -1;
  };
  std::map<uint32_t, Seen> seen;  // by object slot: the coins are alive the whole test
  // Notes the first frame in which each coin is seen active, on the target, and inactive again.
  // Later frames leave a recorded time alone.
  auto look = [&] {
    const double now = runtime_.Time().time - t0;
    platform::Transform& t = Find("Coins").GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) {
      SceneObject& coin = t.Child(i).Owner();
      Seen& s = seen[coin.Id().index];
      if (coin.ActiveSelf() && s.left < 0) s.left = now;
      if (s.landed < 0 && glm::distance(coin.GetTransform().Position(), target) < 1e-3f) s.landed = now;
      // Requires an earlier departure, so an inactive coin that has not flown yet is not taken for
      // one that came back.
      if (!coin.ActiveSelf() && s.left >= 0 && s.back < 0) s.back = now;
    }
  };
  CoinAnimator::Instance().SpawnMovingCoins(From(), To());
  // Looks once before any frame, so the first coin is recorded as leaving at 0.
  look();
  EXPECT_EQ(CoinsOut().size(), 1u) << "the first coin leaves inside the call";
  // 120 frames of 0.02 s make 2.4 s. The fifth coin leaves at 0.4 s and is due back at about 1.4
  // s, which leaves room to spare.
  for (int i = 0; i < 120; ++i) {
    Frame(kStep);
    look();
  }
  ASSERT_EQ(seen.size(), 5u) << "five coins, each a pooled object of its own";
  std::vector<Seen> coins;
  for (const auto& [id, s] : seen) coins.push_back(s);
  // The map is ordered by object slot, which says nothing about the order of departure.
  std::sort(coins.begin(), coins.end(), [](const Seen& a, const Seen& b) { return a.left < b.left; });
  for (size_t k = 0; k < coins.size(); ++k) {
    SCOPED_TRACE(k);
    // Coin k is due at k times the period, so the fourth one (k = 3) at 0.3 s. It can only leave
    // on a frame, hence up to one step late but not early.
    const double leave = 0.1 * static_cast<double>(k);
    EXPECT_NEAR(coins[k].left, leave, kStep + 1e-6);
    EXPECT_GE(coins[k].left, leave - 1e-6) << "never early";
    EXPECT_NEAR(coins[k].landed, coins[k].left + 1.0, kStep + 1e-6) << "lands when its lifetime ends";
    EXPECT_NEAR(coins[k].back, coins[k].left + 1.0, kStep + 1e-6) << "back in the pool one lifetime after it left";
  }
  EXPECT_EQ(ObjectPooling::ObjectPooler::Instance().IdleCount("CoinUI"), 5u);
}

TEST_F(CoinFlight, ACoinFliesToWhereTheTargetWasWhenItLeft) {
  LoadFlightScene(1, 0.1f, 0.5f);
  Frame(kStep);
  const Vector3 first = To().Position();
  CoinAnimator::Instance().SpawnMovingCoins(From(), To());
  // Held by Ref, because CoinsOut no longer lists the coin once it is back in the pool.
  Ref<SceneObject> coin = CoinsOut().at(0);
  EXPECT_EQ(coin->GetTransform().Position(), From().Position()) << "starts on the start point";
  // Moves the target after departure; a coin that kept reading the target's position would end up
  // here instead of at `first`.
  To().SetPosition({-300, -300, 0});
  // The lifetime of 0.5 s plus one frame.
  RunFor(0.52f, kStep);
  EXPECT_FALSE(coin->ActiveSelf());
  EXPECT_LT(glm::distance(coin->GetTransform().Position(), first), 1e-3f) << "landed before it went back";
}

TEST_F(CoinFlight, TwoFlightsInOneFrameShareThePoolAndLaterFlightsReuseItsCoins) {
  LoadFlightScene(5, 0.1f, 1.0f);
  Frame(kStep);
  auto& animator = CoinAnimator::Instance();
  animator.SpawnMovingCoins(From(), To());
  animator.SpawnMovingCoins(From(), To());
  EXPECT_EQ(CoinsOut().size(), 2u) << "each flight's first coin";
  Frame(kStep);
  // Together with the frame above 0.12 s have passed: each flight has reached its beat at 0.1 s
  // but not the one at 0.2 s, so two coins each are out.
  RunFor(0.1f, kStep);
  EXPECT_EQ(CoinsOut().size(), 4u) << "the two streams interleave";
  // 1.72 s after the launch. The last coins left at about 0.4 s and were due back one second
  // later.
  RunFor(1.6f, kStep);
  EXPECT_TRUE(CoinsOut().empty());
  const size_t made = Find("Coins").GetTransform().ChildCount();
  // The last coins leave at 0.4 s, before the first return at 1.0 s, so no coin can be reused
  // within these flights and all ten have to be made.
  EXPECT_EQ(made, 10u);
  animator.SpawnMovingCoins(From(), To());
  animator.SpawnMovingCoins(From(), To());
  RunFor(1.6f, kStep);
  EXPECT_EQ(Find("Coins").GetTransform().ChildCount(), made) << "no coin is made for a later flight";
}

TEST_F(CoinFlight, WithoutACoinPoolTheFlightStopsAtTheFirstCoin) {
  // Done before loading, while no scene uses the pool. It now answers only to the tag "Gems",
  // while the animator asks for "CoinUI".
  coinPool_->templateObject = nullptr;
  coinPool_->nameAsTag = false;
  coinPool_->poolTag = "Gems";
  LoadFlightScene(3, 0.1f, 1.0f);
  Frame(kStep);
  CoinAnimator::Instance().SpawnMovingCoins(From(), To());
  EXPECT_EQ(log_.Count(platform::log::Level::Error, "Threse is no pool with pooltag == CoinUI"), 1);
  // Covers the beats at 0.1 s and 0.2 s, where the other two coins would have logged the same
  // error again.
  RunFor(0.5f, kStep);
  EXPECT_EQ(log_.CountContaining("Threse is no pool"), 1) << "the flight ended there";
}

TEST_F(CoinFlight, OnAScreenCoinsFlyFromTheStartPointToTheCounterInPixels) {
  // As a level lays it out: the counter at the top left, the start point in the middle, the
  // animator and the pool on the canvas; the coin is a UI picture from the pool's template.
  namespace ui = platform::ui;
  ui::PlaceRect(*coinTemplate_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {84, 84});
  // Set before the scene is built, because the rects below are anchored to the canvas and so
  // depend on the screen's size.
  runtime_.Input().SetScreenSize({540, 960});
  Load("Screen", [this](platform::Scene& s) {
    SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<ui::RectTransform>();
    canvas.AddComponent<ui::Canvas>();
    SceneObject& services = s.CreateObject("Services", &canvas.GetTransform());
    services.AddComponent<PlayerWallet>();
    services.AddComponent<ObjectPooling::ObjectPooler>().pools.emplace_back(coinPool_);
    SceneObject& counter = s.CreateObject("Counter", &canvas.GetTransform());
    // Anchored to the top left corner: 120 units to the right of it and 100 below.
    ui::PlaceRect(counter, {0, 1}, {0, 1}, {0.5f, 0.5f}, {120, -100}, {100, 100});
    auto& viewer = counter.AddComponent<CurrencyViewer>();
    viewer._coinsText = &counter.AddComponent<ui::Text>();
    viewer._coinImage = &counter;
    SceneObject& start = s.CreateObject("Start", &canvas.GetTransform());
    ui::PlaceRect(start, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    SceneObject& coins = s.CreateObject("Coins", &canvas.GetTransform());
    // Stretched over the whole canvas, so the coins' parent covers the full flight.
    ui::PlaceRect(coins, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& a = coins.AddComponent<CoinAnimator>();
    a._coinsCount = 3;
    a._spawnPeriod = 0.1f;
    a._lifeTime = 0.6f;
  });
  Frame(kStep);
  // Both ends are read from the laid-out rects, so the test compares screen pixels and does not
  // depend on the parents' own coordinates.
  const platform::Vector2 from = Find("Canvas/Start").GetComponent<platform::ui::RectTransform>()->ScreenRect().Center();
  const platform::Vector2 to = Find("Canvas/Counter").GetComponent<platform::ui::RectTransform>()->ScreenRect().Center();
  CoinAnimator::Instance().SpawnMovingCoins(From(), To());
  Ref<SceneObject> first = CoinsOut().at(0);
  auto centre = [&] { return first->GetComponent<platform::ui::RectTransform>()->ScreenRect().Center(); };
  EXPECT_LT(glm::distance(centre(), from), 1.0f) << "leaves from the start point";
  // Half of the 0.6 s lifetime. The margins of 20 pixels only ask that the coin is clear of both
  // ends, and leave open how it speeds up or slows down.
  RunFor(0.3f, kStep);
  const float halfway = glm::distance(centre(), to);
  EXPECT_GT(halfway, 20.0f);
  EXPECT_LT(halfway, glm::distance(from, to) - 20.0f) << "on its way";
  // The lifetime is now over and the coin may be inactive again; the Ref still reaches it, so its
  // landing place can be read.
  RunFor(0.3f, kStep);
  EXPECT_LT(glm::distance(centre(), to), 1.0f) << "lands on the counter's picture";
}

// ---- Bézier routes -------------------------------------------------------------------

class Bezier : public testing_support::RuntimeTest {
 protected:
  /// Routes whose control points lie on x = 10·route + 0..3, y = 0.
  BezierFollower& LoadFollower(int routes, float speed) {
    // Builds each route as an object with four children, created in the order p0 to p3, and hands
    // it to the follower. Route 1, for example, runs from x = 10 to x = 13, so the routes never
    // overlap. The points lie at z = 5 so that a test can tell whether the follower takes over
    // their depth.
    Load("Bezier", [=](platform::Scene& s) {
      SceneObject& follower = s.CreateObject("Follower");
      auto& f = follower.AddComponent<BezierFollower>();
      f.speed = speed;
      for (int r = 0; r < routes; ++r) {
        SceneObject& route = s.CreateObject("Route" + std::to_string(r));
        for (int p = 0; p < 4; ++p)
          s.CreateObject("p" + std::to_string(p), &route.GetTransform())
              .GetTransform()
              .SetPosition({10.0f * r + p, 0.0f, 5.0f});
        f.routes.emplace_back(&route);
      }
    });
    return *runtime_.ActiveScene()->Find("Follower")->GetComponent<BezierFollower>();
  }
};

TEST_F(Bezier, TheCurveRunsThroughItsEndsAndItsPointsInBetween) {
  const platform::Vector2 p0{0, 0}, p1{0, 3}, p2{3, 3}, p3{3, 0};
  EXPECT_EQ(BezierFollower::BezierPoint(0, p0, p1, p2, p3), p0);
  EXPECT_EQ(BezierFollower::BezierPoint(1, p0, p1, p2, p3), p3);
  // At one half the weights are 1, 3, 3 and 1 eighths: x = (0 + 0 + 9 + 3) / 8 = 1.5 and y = (0 +
  // 9 + 9 + 0) / 8 = 2.25.
  const platform::Vector2 mid = BezierFollower::BezierPoint(0.5f, p0, p1, p2, p3);
  EXPECT_FLOAT_EQ(mid.x, 1.5f);
  EXPECT_FLOAT_EQ(mid.y, 2.25f);
}

TEST_F(Bezier, TwoRoutesAtSpeedOneTakeAboutASecondEachInTurn) {
  BezierFollower& f = LoadFollower(2, 1.0f);
  std::vector<int> order;
  // Matches no route index, so the first route is recorded too.
  int last = -1;
  for (int i = 0; i < 250; ++i) {  // five seconds
    Frame(0.02f);
    // Records changes only, so the list holds one entry per stretch on a route.
    if (f.currentRouteIndex != last) order.push_back(last = f.currentRouteIndex);
  }
  // Each route takes slightly more than a second, so the fifth stretch is still running when the
  // five seconds end.
  EXPECT_THAT(order, testing::ElementsAre(0, 1, 0, 1, 0));
  EXPECT_EQ(f.GetTransform().Position().z, 0.0f) << "the follower moves in the x-y plane";
}

TEST_F(Bezier, OneRouteRestartsTheSameCurveFromItsFirstPoint) {
  BezierFollower& f = LoadFollower(1, 1.0f);
  double maxX = 0;
  bool backAtStart = false;
  // 110 frames of 0.02 s are 2.2 s, enough for a full run of about a second and the restart after
  // it.
  for (int i = 0; i < 110; ++i) {
    Frame(0.02f);
    const float x = f.GetTransform().Position().x;
    maxX = std::max(maxX, double(x));
    // The control points are evenly spaced, so x = 3t: reaching 3 means the curve's end, and x
    // below 0.2 afterwards means a t below about 0.07, just after a restart.
    if (maxX >= 3.0 && x < 0.2f) backAtStart = true;
  }
  EXPECT_EQ(f.currentRouteIndex, 0);
  EXPECT_TRUE(backAtStart);
}

TEST_F(Bezier, TheLastPointOfASegmentIsTakenAtTheFirstParameterPastOne) {
  BezierFollower& f = LoadFollower(2, 2.0f);
  float before = 0.0f;
  // The limit of 40 frames keeps the test from hanging if the route never changes.
  for (int i = 0; i < 40 && f.currentRouteIndex == 0; ++i) {
    // Read before the frame, so after the loop it holds the last parameter used on route 0.
    before = f.tParam;
    Frame(0.03f);
  }
  ASSERT_EQ(f.currentRouteIndex, 1);
  // Each frame adds speed times frame time, 2 × 0.03 = 0.06. Sixteen steps give 0.96, which is
  // still inside the curve, and the seventeenth gives 1.02.
  EXPECT_NEAR(before, 1.02f, 1e-4f) << "17 steps of 0.06, unclamped";
}

TEST_F(Bezier, ARouteWithTooFewPointsEndsTheLoopWithAnError) {
  Load("Bad", [](platform::Scene& s) {
    SceneObject& route = s.CreateObject("Route");
    s.CreateObject("p0", &route.GetTransform());
    s.CreateObject("Follower").AddComponent<BezierFollower>().routes.emplace_back(&route);
  });
  // More than one frame, so a loop that kept running would have the chance to log the error again.
  Frames(3, 0.02f);
  EXPECT_EQ(log_.CountContaining("route 'Route' has 1 control points; it needs four"), 1);
}

TEST_F(Bezier, ReEnablingStartsOneNewLoopOnTheSameRoute) {
  BezierFollower& f = LoadFollower(2, 1.0f);
  // Route 0 ends after about a second, so the follower is about 0.3 into route 1.
  RunFor(1.3f, 0.02f);
  ASSERT_EQ(f.currentRouteIndex, 1);
  f.SetEnabled(false);
  f.SetEnabled(true);
  RunFor(0.5f, 0.02f);
  EXPECT_EQ(f.currentRouteIndex, 1) << "restarted route 1 from its start";
  // After a restart t is about 0.5. Going on from 0.3 would give about 0.8, and two loops
  // advancing the same t would give about 1.0.
  EXPECT_LT(f.tParam, 0.6f) << "one loop: t grows by one frame step at a time";
}

}  // namespace
