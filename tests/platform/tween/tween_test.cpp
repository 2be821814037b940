// Tweens: where a move or a jump puts its object over scaled time, when it lands and calls
// back, and how it ends with its object, the time scale and the frame loop.

#include "support/allocation_counter.h"
#include "platform/tween/tween.h"

#include "platform/runtime/runtime.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cmath>


namespace platform {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class Tweens : public testing_support::RuntimeTest {
 protected:
  // Frames of 0.1 s: easy shares of a one-second tween.
  static constexpr float kStep = 0.1f;

  // The builder passed to Load fills mover_ and other_. One frame passes before the test body
  // starts, so the tests count their frames from a scene that has already run.
  Tweens() {
    Load("Tweens", [this](Scene& s) {
      mover_ = &s.CreateObject("Mover");
      other_ = &s.CreateObject("Other");
    });
    Frame(kStep);
  }

  // Goes through mover_ at every call, so it must not be used once a test has destroyed the mover.
  Transform& Mover() { return mover_->GetTransform(); }

  SceneObject* mover_ = nullptr;
  SceneObject* other_ = nullptr;
  // Callbacks append here, so comparing the whole list checks how often they ran and in which
  // order.
  std::vector<std::string> calls_;
};

TEST(Ease, EveryCurveRunsFromZeroToOneInsideTheRange) {
  // The loop walks the enumerators by number and ends at InOutCubic; a curve placed after that one
  // would not be covered.
  for (int32_t i = 0; i <= static_cast<int32_t>(Ease::InOutCubic); ++i) {
    const Ease ease = static_cast<Ease>(i);
    EXPECT_EQ(EaseValue(ease, 0.0f), 0.0f) << i;
    EXPECT_EQ(EaseValue(ease, 1.0f), 1.0f) << i;
    float last = 0.0f;
    for (int k = 1; k < 100; ++k) {
      const float v = EaseValue(ease, k / 100.0f);
      // Each of the 99 inner points may equal the one before but not fall below it.
      EXPECT_GE(v, last) << "curve " << i << " goes back at " << k;
      EXPECT_LE(v, 1.0f) << i;
      last = v;
    }
  }
  // Shares outside 0 to 1 are clamped to the nearer end, and NaN counts as 0.
  EXPECT_EQ(EaseValue(Ease::OutQuad, -2.0f), 0.0f);
  EXPECT_EQ(EaseValue(Ease::OutQuad, 7.0f), 1.0f);
  EXPECT_EQ(EaseValue(Ease::OutQuad, std::nanf("")), 0.0f);
  // Out-quad is 1 - (1 - t)^2, so half time gives 1 - 0.25 = 0.75; in-quad is t^2 and gives 0.25.
  EXPECT_FLOAT_EQ(EaseValue(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(EaseValue(static_cast<Ease>(99), 0.3f), 0.3f) << "an unknown curve eases linearly";
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST_F(Tweens, MoveFollowsTheDefaultEasingAndLandsExactlyOnItsTarget) {
  Mover().SetPosition({0, 0, 0});
  Tween t = Tween::Move(Mover(), {10, 0, -20}, 1.0f);
  ExpectNear(Mover().Position(), {0, 0, 0});  // nothing moves inside the starting call
  Frame(kStep);
  // Out-quad at a tenth of the time is 1 - 0.9^2 = 0.19, so the object should be near (1.9, 0,
  // -3.8).
  ExpectNear(Mover().Position(), Vector3(10, 0, -20) * EaseValue(kDefaultEase, 0.1f));
  Frames(4, kStep);
  ExpectNear(Mover().Position(), Vector3(7.5f, 0, -15));  // out-quad at half time: three quarters
  EXPECT_TRUE(t.IsActive());
  EXPECT_NEAR(t.Elapsed(), 0.5f, 1e-5f);
  Frames(5, kStep);
  EXPECT_EQ(Mover().Position(), Vector3(10, 0, -20)) << "lands bit for bit";
  EXPECT_FALSE(t.IsActive());
  // Further frames must not carry the object past its target.
  Frames(3, kStep);
  EXPECT_EQ(Mover().Position(), Vector3(10, 0, -20));
}

TEST_F(Tweens, JumpArcsRiseToTheirPowerAboveTheLine) {
  struct Case {
    int32_t jumps;
    float power;
    float share;   // of the duration (linear easing: also of the way)
    float height;  // above the straight line
  };
  // Within one hop the height is 4 * power * s * (1 - s), with s the share of that hop: power 10
  // at a quarter gives 4 * 10 * 0.25 * 0.75 = 7.5. With two jumps, the share 0.5 is the landing
  // between them. Zero or negative jumps give the straight line, and a negative power dips below
  // it.
  const Case cases[] = {
      {1, 10.0f, 0.5f, 10.0f}, {1, 10.0f, 0.25f, 7.5f}, {1, 10.0f, 1.0f, 0.0f},
      {2, 4.0f, 0.25f, 4.0f},  {2, 4.0f, 0.5f, 0.0f},   {2, 4.0f, 0.75f, 4.0f},
      {0, 10.0f, 0.5f, 0.0f},  {-3, 10.0f, 0.5f, 0.0f}, {1, -2.0f, 0.5f, -2.0f},
  };
  for (const Case& c : cases) {
    Mover().SetPosition({0, 1, 0});
    Tween t = Tween::Jump(Mover(), {8, 1, 0}, c.power, c.jumps, 1.0f).SetEase(Ease::Linear);
    // Rounded because the float quotient may fall just under a whole number and would lose a frame
    // when cut; 0.25 / 0.05 must give 5.
    const int frames = static_cast<int>(std::lround(c.share / 0.05f));
    Frames(frames, 0.05f);
    const Vector3 onLine = Lerp(Vector3(0, 1, 0), Vector3(8, 1, 0), c.share);
    ExpectNear(Mover().Position(), onLine + Vector3(0, c.height, 0), 1e-3f);
    // Cases with a share below 1 leave their tween unfinished; it must not go on moving the object
    // during the next case.
    t.Kill();
    Frame(0.05f);
  }
}

TEST_F(Tweens, JumpPathIsFixedInSpaceWhateverTheEasing) {
  // The easing changes when the object passes a point, not the curve it passes along.
  Mover().SetPosition({0, 0, 0});
  Tween::Jump(Mover(), {4, 0, 0}, 3.0f, 1, 1.0f);
  for (int i = 0; i < 9; ++i) {
    Frame(kStep);
    const Vector3 p = Mover().Position();
    // The share is taken from x and not from the time, so the check holds for any easing. After
    // the first frame s is 0.19 and y should be 12 * 0.19 * 0.81, about 1.85.
    const float s = p.x / 4.0f;
    EXPECT_NEAR(p.y, 3.0f * 4.0f * s * (1.0f - s), 1e-4f) << "frame " << i;
  }
}

TEST_F(Tweens, CompletionComesOnceAfterLandingAndNeverForAKilledTween) {
  Mover().SetPosition({0, 0, 0});
  // The callback reads the position at the moment it runs, so the text "2.000000" proves that the
  // object had already landed.
  Tween::Move(Mover(), {1, 2, 3}, 0.3f).OnComplete([this] {
    calls_.push_back("landed at " + std::to_string(mover_->GetTransform().Position().y));
  });
  Tween killed = Tween::Move(other_->GetTransform(), {5, 5, 5}, 0.3f).OnComplete([this] { calls_.push_back("killed"); });
  Frame(kStep);
  // One of three frames has passed, so this tween is stopped on its way, neither at its start nor
  // at its target.
  killed.Kill();
  const Vector3 stoppedAt = other_->GetTransform().Position();
  Frames(5, kStep);
  EXPECT_THAT(calls_, testing::ElementsAre("landed at 2.000000"));
  EXPECT_EQ(other_->GetTransform().Position(), stoppedAt) << "a killed tween leaves its object where it was";
}

TEST_F(Tweens, CallbackReplacedByALaterOneAndBoundCallbacksDieWithTheirOwner) {
  Tween t = Tween::Move(Mover(), {1, 0, 0}, 0.2f).OnComplete([this] { calls_.push_back("first"); });
  t.OnComplete([this] { calls_.push_back("second"); });
  // This tween moves other_, which lives on, but its callback is bound to mover_; destroying
  // mover_ must silence it all the same.
  Tween::Move(other_->GetTransform(), {1, 0, 0}, 0.2f)
      .OnComplete(Delegate<>::Bind(mover_, [this] { calls_.push_back("bound to mover"); }));
  Frame(kStep);
  runtime_.Destroy(*mover_);
  Frames(3, kStep);
  EXPECT_TRUE(calls_.empty()) << testing::PrintToString(calls_);
  EXPECT_FALSE(t.IsActive()) << "the tween died with the object it moved";
  t.Kill();  // harmless on a dead tween
  // The chained setters accept a dead tween too and still return something to chain on.
  t.SetEase(Ease::Linear).OnComplete([] {});
}

TEST_F(Tweens, ScaledTimeDrivesThemAndInactiveObjectsPause) {
  Mover().SetPosition({0, 0, 0});
  Tween t = Tween::Move(Mover(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
  Frame(kStep);
  // Over the whole test x goes to 1 in the first frame, stays there at scale 0, gains 2 * 0.5 at
  // half speed, rests at 2 while the object is inactive and covers the last 8 in eight full
  // frames.
  runtime_.SetTimeScale(0.0f);
  Frames(20, kStep);
  ExpectNear(Mover().Position(), {1, 0, 0});
  runtime_.SetTimeScale(0.5f);
  Frames(2, kStep);
  ExpectNear(Mover().Position(), {2, 0, 0});
  runtime_.SetTimeScale(1.0f);
  mover_->SetActive(false);
  Frames(20, kStep);
  mover_->SetActive(true);
  ExpectNear(Mover().Position(), {2, 0, 0});
  EXPECT_TRUE(t.IsActive());
  Frames(8, kStep);
  EXPECT_EQ(Mover().Position(), Vector3(10, 0, 0));
}

TEST_F(Tweens, ATweenStartedDuringTheFrameAdvancesFromTheNextOne) {
  // A tween started by a component's frame moment must not take that frame's length.
  struct Starter : Component {
    Tween tween;
    void OnUpdate() override {
      // Starts the tween just once: it is active while under way, and after landing x is 1, which
      // blocks a restart.
      if (tween.IsActive() || GetTransform().Position().x > 0.0f) return;
      tween = Tween::Move(GetTransform(), {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    }
  };
  Starter& starter = other_->AddComponent<Starter>();
  other_->AddComponent<TweenPlayer>();  // the player's own update runs after the starter's
  Frame(kStep);  // the starter starts it; the player meets it later in the same walk
  ASSERT_TRUE(starter.tween.IsActive());
  EXPECT_EQ(other_->GetTransform().Position().x, 0.0f);
  Frame(kStep);
  // One frame's worth of the way, 0.1; if the starting frame had counted as well, x would be 0.2.
  EXPECT_NEAR(other_->GetTransform().Position().x, 0.1f, 1e-5f);
}

TEST_F(Tweens, CallbacksMayChainTweensAndIdlePlayersLeaveTheFrame) {
  // Taken before the object has a player, so the later counts show the hook that a busy player
  // adds and an idle one gives back.
  const size_t before = runtime_.FrameHookCount(FrameHook::Update);
  Mover().SetPosition({0, 0, 0});
  Tween::Move(Mover(), {1, 0, 0}, 0.2f).OnComplete([this] {
    calls_.push_back("first");
    // Starts at (1, 0, 0) during the second frame and needs two more, so y is 2.5 after the third
    // and 5 after the fourth.
    Tween::Move(Mover(), {1, 5, 0}, 0.2f).SetEase(Ease::Linear).OnComplete([this] { calls_.push_back("second"); });
  });
  Frame(kStep);  // the player starts and takes its first advance
  EXPECT_EQ(runtime_.FrameHookCount(FrameHook::Update), before + 1);
  Frame(kStep);
  EXPECT_THAT(calls_, testing::ElementsAre("first"));
  ExpectNear(Mover().Position(), {1, 0, 0});  // the chained tween waits for the next frame
  Frame(kStep);
  ExpectNear(Mover().Position(), {1, 2.5f, 0});
  Frame(kStep);
  EXPECT_THAT(calls_, testing::ElementsAre("first", "second"));
  EXPECT_EQ(mover_->GetComponent<TweenPlayer>()->ActiveCount(), 0u);
  EXPECT_EQ(runtime_.FrameHookCount(FrameHook::Update), before) << "an idle player costs no frame call";
  Tween::Move(Mover(), {0, 0, 0}, 0.1f);
  Frames(2, kStep);
  EXPECT_EQ(Mover().Position(), Vector3(0, 0, 0)) << "a player that went idle comes back for a new tween";
  EXPECT_EQ(mover_->GetComponents<TweenPlayer>().size(), 1u) << "one player per object";
}

TEST_F(Tweens, ZeroOrBadDurationsLandAtTheNextFrameAndSnappingRounds) {
  for (float duration : {0.0f, -1.0f, std::nanf("")}) {
    Mover().SetPosition({0, 0, 0});
    Tween::Move(Mover(), {3, 4, 5}, duration).OnComplete([this] { calls_.push_back("landed"); });
    // Even a tween without a usable duration moves nothing inside the starting call.
    EXPECT_EQ(Mover().Position(), Vector3(0, 0, 0));
    Frame(kStep);
    EXPECT_EQ(Mover().Position(), Vector3(3, 4, 5)) << duration;
  }
  EXPECT_EQ(calls_.size(), 3u);
  Mover().SetPosition({0, 0, 0});
  Tween::Move(Mover(), {10, -10, 3}, 1.0f, /*snapping=*/true).SetEase(Ease::Linear);
  Frames(3, kStep);
  EXPECT_EQ(Mover().Position(), Vector3(3, -3, 1));  // 3, -3, 0.9 rounded
}

TEST_F(Tweens, PlayerKillAllAndCopiesStartWithoutTweens) {
  Tween a = Tween::Move(Mover(), {1, 0, 0}, 1.0f);
  // A second tween on the same object joins the first and does not replace it, hence the count of
  // 2.
  Tween b = Tween::Jump(Mover(), {0, 0, 1}, 1.0f, 2, 1.0f);
  TweenPlayer& player = *mover_->GetComponent<TweenPlayer>();
  EXPECT_EQ(player.ActiveCount(), 2u);
  SceneObject& copy = runtime_.Instantiate(*mover_);
  ASSERT_NE(copy.GetComponent<TweenPlayer>(), nullptr);
  // The copy gets the player component but none of the tweens under way, which go on belonging to
  // the original.
  EXPECT_EQ(copy.GetComponent<TweenPlayer>()->ActiveCount(), 0u);
  player.KillAll();
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
}

TEST_F(Tweens, AnObjectOutsideALiveSceneIsRefused) {
  // Built directly and not through a scene, so the tween has no frame loop to run in; the error
  // must name the object.
  SceneObject detached("Template");
  try {
    Tween::Move(detached.GetTransform(), {1, 1, 1}, 1.0f);
    FAIL() << "expected a logic_error";
  } catch (const std::logic_error& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("'Template'"));
  }
}


TEST_F(Tweens, AdvancingAllocatesNothing) {
  using testing_support::AllocationCounter;
  if (!AllocationCounter::Available()) GTEST_SKIP() << "allocation counting needs the address sanitizer build";
  int landed = 0;
  // Durations of 0.1, 0.2 and 0.3 s make the tweens land at different steps, not all together.
  for (int i = 0; i < 3; ++i)
    Tween::Jump(Mover(), {1, 0, float(i)}, 2.0f, 2, 0.1f * (i + 1)).OnComplete([&landed] { ++landed; });
  Frame(kStep);  // the player's first frame (its start)
  TweenPlayer& player = *mover_->GetComponent<TweenPlayer>();
  AllocationCounter::Start();
  // Updates are called directly, so the count covers the player's work and not the rest of a
  // frame.
  for (int i = 0; i < 4; ++i) player.OnUpdate();  // advances, landings, callbacks, clean-up
  // Counting stops before the checks below, whose own allocations would otherwise be included.
  const int allocations = AllocationCounter::Stop();
  EXPECT_EQ(landed, 3);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace platform
