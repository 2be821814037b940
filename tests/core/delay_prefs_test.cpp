// Delayed calls on their three clocks, and typed stored properties.

#include "core/delay_handler.h"
#include "core/prefs_property.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>

namespace Templates {
namespace {

using testing::ElementsAre;

// Delayed calls and stored properties are checked here against a live test runtime. The delay
// tests load a scene holding a DelayHandler, schedule closures that append to fired_, then move
// game time or the wall clock and compare what ran and in what order. The property tests write a
// key through one property, or straight into the settings, and read it back through another.
// Warnings and errors are counted in log_, because these failures are reported there instead of
// being thrown.
class Delays : public testing_support::RuntimeTest {
 protected:
  // Must run before a test schedules anything, since the handler it returns is a component of the
  // scene loaded here and belongs to that scene.
  DelayHandler& LoadDelays(const std::string& scene = "Level") {
    Load(scene, [](platform::Scene& s) { s.CreateObject("Delays").AddComponent<DelayHandler>(); });
    return DelayHandler::Instance();
  }
  std::vector<std::string> fired_;  // outlives the runtime's scenes
};

TEST_F(Delays, ScaledCallWaitsForTimeScaleAndRealtimeCallDoesNot) {
  DelayHandler& d = LoadDelays();
  d.DelayedCallRoutine(1.0f, [&] { fired_.push_back("scaled"); });
  d.DelayedCallRoutineRealtime(1.0f, [&] { fired_.push_back("real"); });
  // Time stops after both calls are scheduled, so the scaled one must follow the time scale while
  // it waits, not just when it starts. Two seconds then pass the real-time delay and add nothing
  // to the scaled one.
  runtime_.SetTimeScale(0.0f);
  RunFor(2.0f);
  EXPECT_THAT(fired_, ElementsAre("real"));
  runtime_.SetTimeScale(1.0f);
  // The extra 0.05 s leaves room for whole frames to add up past the full second.
  RunFor(1.05f);
  EXPECT_THAT(fired_, ElementsAre("real", "scaled"));
}

TEST_F(Delays, ZeroDelayRunsLaterForRoutinesAndAtOnceForTheAsyncCall) {
  DelayHandler& d = LoadDelays();
  d.DelayedCallRoutine(0.0f, [&] { fired_.push_back("routine"); });
  d.DelayedCallAsync(0.0f, [&] { fired_.push_back("async 0"); });
  d.DelayedCallAsync(0.0004f, [&] { fired_.push_back("async 0.4 ms"); });  // rounds to 0 ms
  // No frame has run yet, so both async actions ran inside their own calls, ahead of the routine
  // that was started before them.
  EXPECT_THAT(fired_, ElementsAre("async 0", "async 0.4 ms"));
  Frame();
  EXPECT_THAT(fired_, ElementsAre("async 0", "async 0.4 ms", "routine"));
}

TEST_F(Delays, ShorterDelayStartedInTheSameFrameRunsFirst) {
  DelayHandler& d = LoadDelays();
  // The longer delay is started first, so running in starting order would give "2", "1" and fail.
  d.DelayedCallRoutine(2.0f, [&] { fired_.push_back("2"); });
  d.DelayedCallRoutine(1.0f, [&] { fired_.push_back("1"); });
  RunFor(2.1f);
  EXPECT_THAT(fired_, ElementsAre("1", "2"));
}

TEST_F(Delays, RoutineCallDiesWithItsSceneWhileTheAsyncCallStillRuns) {
  // The name has to be in the catalog before LoadScene asks for it.
  runtime_.Catalog().Add("Next", [](platform::Scene& s) { s.CreateObject("Delays").AddComponent<DelayHandler>(); });
  DelayHandler& d = LoadDelays();
  d.DelayedCallRoutine(0.5f, [&] { fired_.push_back("routine"); });
  d.DelayedCallAsync(0.5f, [&] { fired_.push_back("async"); });
  runtime_.LoadScene("Next");
  // One second is past both 0.5 s delays, so a missing "routine" means the call was dropped with
  // its scene, not that it is still waiting.
  RunFor(1.0f);
  EXPECT_THAT(fired_, ElementsAre("async"));
}

TEST_F(Delays, AsyncErrorsAreLoggedNotRaised) {
  DelayHandler& d = LoadDelays();
  EXPECT_NO_THROW(d.DelayedCallAsync(-1.0f, [&] { fired_.push_back("never"); }));
  EXPECT_NO_THROW(d.DelayedCallAsync(0.1f, DelayHandler::Action()));
  // With a zero delay the action throws inside the call itself, so this line shows that the
  // exception is caught before it reaches the caller.
  EXPECT_NO_THROW(d.DelayedCallAsync(0.0f, [] { throw std::runtime_error("action failed"); }));
  d.DelayedCallRoutine(0.1f, DelayHandler::Action());  // a missing action is skipped silently
  RunFor(0.5f);
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(log_.CountContaining("Exception in a delayed asynchronous call: the delay must not be negative"), 1);
  EXPECT_EQ(log_.Count("Exception in a delayed asynchronous call: the action to call is missing"), 1);
  EXPECT_EQ(log_.Count("Exception in a delayed asynchronous call: action failed"), 1);
  // One error each for the negative delay, the missing action and the throwing action. A fourth
  // would mean that the routine call had reported its missing action too.
  EXPECT_EQ(log_.CountLevel(platform::log::Level::Error), 3);
}

TEST_F(Delays, AsyncDelayRoundsToTheNearestMillisecond) {
  DelayHandler& d = LoadDelays();
  d.DelayedCallAsync(0.0106f, [&] { fired_.push_back("10.6 ms"); });  // 11 ms
  d.DelayedCallAsync(0.0104f, [&] { fired_.push_back("10.4 ms"); });  // 10 ms
  // The wall clock is moved by hand and the ticks add no game time, so only wall time can release
  // the calls. Cutting off the fraction would release both at 10 ms and rounding up would release
  // both at 11 ms; rounding to the nearest splits them.
  wall_.Advance(9);
  runtime_.Tick(0.0f);
  EXPECT_TRUE(fired_.empty());
  wall_.Advance(1);
  runtime_.Tick(0.0f);
  EXPECT_THAT(fired_, ElementsAre("10.4 ms"));
  wall_.Advance(1);
  runtime_.Tick(0.0f);
  EXPECT_THAT(fired_, ElementsAre("10.4 ms", "10.6 ms"));
}

// ---- stored properties --------------------------------------------------------------

class Prefs : public testing_support::RuntimeTest {};

TEST_F(Prefs, BoolReadsTrueOnlyForTheStoredOne) {
  PrefsProperty<bool> flag("IsLevelCirclePassed", false);
  EXPECT_FALSE(flag.Value());
  EXPECT_FALSE(runtime_.GetSettings().HasKey("IsLevelCirclePassed")) << "reading never writes the default";
  flag.SetValue(true);
  EXPECT_TRUE(flag.Value());
  EXPECT_EQ(runtime_.GetSettings().GetInt("IsLevelCirclePassed"), 1);
  flag.SetValue(false);
  EXPECT_FALSE(flag.Value());
  // Writes through an integer property on the same key, because a bool property can only store its
  // own two values.
  PrefsProperty<int32_t>("IsLevelCirclePassed", 0).SetValue(2);
  EXPECT_FALSE(flag.Value()) << "any integer but 1 reads false";
  PrefsProperty<bool> defaultTrue("Absent", true);
  EXPECT_TRUE(defaultTrue.Value());
}

TEST_F(Prefs, PropertiesOnOneKeyShareTheValue) {
  // Both objects exist before the write, so b can read 7 only if a property looks the value up on
  // each read and keeps no copy.
  PrefsProperty<int32_t> a("CurrentDisplayLevelNumber", 1), b("CurrentDisplayLevelNumber", 1);
  EXPECT_EQ(a.Value(), 1);
  a.SetValue(7);
  EXPECT_EQ(b.Value(), 7);
  PrefsProperty<std::string> s("Name", "none");
  EXPECT_EQ(s.Value(), "none");
  s.SetValue("Rival 2");
  EXPECT_EQ(PrefsProperty<std::string>("Name", "").Value(), "Rival 2");
}

// A stored value of another type (an edited store, another version of the game) reads as
// the default, said once per key, and stays stored until the key is written.
TEST_F(Prefs, AValueOfAnotherTypeReadsAsTheDefaultAndIsSaidOncePerKey) {
  platform::Settings& store = runtime_.GetSettings();
  // One row per wrong type: store writes the raw setting past the property, and read returns the
  // property's value as text so that integers, bools and strings fit one table.
  struct Case {
    const char* key;
    void (*store)(platform::Settings&, const char* key);
    std::function<std::string()> read;
    std::string value;
    const char* warning;
  };
  // Each row needs its own key, since the warning comes once per key and all rows share one
  // runtime. The bool row expects "not an integer" because bools are stored as integers.
  const Case cases[] = {
      {"CurrentLevelIndex", [](platform::Settings& s, const char* k) { s.SetString(k, "3"); },
       [] { return std::to_string(PrefsProperty<int32_t>("CurrentLevelIndex", 0).Value()); }, "0",
       "stored setting 'CurrentLevelIndex' holds the text \"3\", not an integer; it reads as 0 until it is written "
       "again"},
      {"CurrentDisplayLevelNumber", [](platform::Settings& s, const char* k) { s.SetFloat(k, 2.5f); },
       [] { return std::to_string(PrefsProperty<int32_t>("CurrentDisplayLevelNumber", 1).Value()); }, "1",
       "stored setting 'CurrentDisplayLevelNumber' holds the float 2.5, not an integer; it reads as 1 until it is "
       "written again"},
      {"UpdateBarProgress",
       [](platform::Settings& s, const char* k) { s.SetFloat(k, std::numeric_limits<float>::quiet_NaN()); },
       [] { return std::to_string(PrefsProperty<int32_t>("UpdateBarProgress", 1).Value()); }, "1",
       "stored setting 'UpdateBarProgress' holds NULL, not an integer; it reads as 1 until it is written again"},
      {"IsLevelCirclePassed", [](platform::Settings& s, const char* k) { s.SetString(k, "yes"); },
       [] { return std::string(PrefsProperty<bool>("IsLevelCirclePassed", false).Value() ? "true" : "false"); },
       "false",
       "stored setting 'IsLevelCirclePassed' holds the text \"yes\", not an integer; it reads as false until it is "
       "written again"},
      {"Name", [](platform::Settings& s, const char* k) { s.SetInt(k, 12); },
       [] { return PrefsProperty<std::string>("Name", "none").Value(); }, "none",
       "stored setting 'Name' holds the integer 12, not a text; it reads as \"none\" until it is written again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    c.store(store, c.key);
    EXPECT_EQ(c.read(), c.value);
    // Each read builds a new property, so the single warning counted next shows that the record of
    // reported keys lives outside the property object.
    EXPECT_EQ(c.read(), c.value);
    EXPECT_EQ(log_.Count(platform::log::Level::Warning, c.warning), 1) << testing::PrintToString(log_.Texts());
    EXPECT_TRUE(store.HasKey(c.key)) << "reading changes nothing stored";
  }
}

TEST_F(Prefs, AnIntegerOutsideItsRangeReadsAsTheNearestEnd) {
  PrefsProperty<int32_t> level("CurrentDisplayLevelNumber", 1, platform::Range{1, 1000});
  // Values are stored as given and limited on reading: -7 reads as 1 and 2147483647 as 1000. The 0
  // comes before the other values outside the range, so it is the one the warning names.
  const std::pair<int32_t, int32_t> cases[] = {{5, 5}, {1, 1}, {1000, 1000}, {0, 1}, {-7, 1}, {2147483647, 1000}};
  for (const auto& [stored, read] : cases) {
    level.SetValue(stored);
    EXPECT_EQ(level.Value(), read) << stored;
  }
  EXPECT_EQ(log_.CountContaining("stored setting 'CurrentDisplayLevelNumber' holds 0, outside 1..1000; it reads as 1"), 1)
      << "once per key: the later values outside are not said again";
  EXPECT_EQ(log_.CountLevel(platform::log::Level::Warning), 1);
}

TEST(PrefsRestart, IntegerSurvivesARestartOfTheRuntime) {
  // The process id keeps test runs at the same time from sharing a folder.
  const auto folder = std::filesystem::temp_directory_path() / ("shearball-prefs-" + std::to_string(::getpid()));
  // A folder left by an earlier run would make the first read return its stored number in place of
  // the default.
  std::filesystem::remove_all(folder);
  {
    platform::RuntimeOptions o;
    o.dataFolder = folder;
    // The block ends this runtime before the next one opens the same folder, so the 4 read later
    // can only have come from disk.
    platform::Runtime rt(o);
    PrefsProperty<int32_t> level("CurrentLevelIndex", 1);
    EXPECT_EQ(level.Value(), 1);
    level.SetValue(4);
  }
  {
    platform::RuntimeOptions o;
    o.dataFolder = folder;
    platform::Runtime rt(o);
    EXPECT_EQ(PrefsProperty<int32_t>("CurrentLevelIndex", 1).Value(), 4);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Templates
