// Scene-wide singletons and the game event hub.

#include "core/observer.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

namespace Templates {
namespace {

using testing::ElementsAre;

// Checks how a scene-wide singleton is searched for, stored and dropped, and how the hub's events
// and its launch flag work together. A test builds a scene through the runtime fixture, reaches
// the hub through Observer::Instance(), and judges the outcome by log lines, a caught error or
// what handlers recorded. LoadHub runs a frame before it hands the hub out, because the flag
// handler is added in that frame; a test that loads its own scene has to run that frame itself
// before it relies on the flag.
class Hub : public testing_support::RuntimeTest {
 protected:
  Observer& LoadHub() {
    Load("Level", [](platform::Scene& s) { s.CreateObject("Hub").AddComponent<Observer>(); });
    Frame();  // the hub's first frame adds the flag handler
    return Observer::Instance();
  }
};

TEST_F(Hub, InstanceSearchesOncePerSceneAndAgainAfterTheSceneIsReplaced) {
  runtime_.Catalog().Add("Second", [](platform::Scene& s) { s.CreateObject("Hub2").AddComponent<Observer>(); });
  Observer& first = LoadHub();
  // Taken while the first scene is alive: the plain reference dangles after the scene change, but
  // a Ref can still be asked whether its object exists.
  const platform::Ref<Observer> firstRef(&first);
  EXPECT_EQ(&Observer::Instance(), &first);
  // LoadHub made the first access and the line above the second, so one log line for two accesses
  // means one search.
  EXPECT_EQ(log_.CountContaining("назначен синглтоном"), 1) << "the second access uses the stored instance";
  EXPECT_EQ(log_.Count(platform::log::Level::Info,
                       "Templates.Observer: на объекте «Hub» этот компонент назначен синглтоном Templates.Observer."),
            1);
  runtime_.LoadScene("Second");
  Frame();
  Observer& second = Observer::Instance();
  // Not by address: the pool may give the new hub the old one's memory.
  EXPECT_FALSE(firstRef.IsValid()) << "the first hub went with its scene";
  EXPECT_EQ(second.GetSceneObject().GetName(), "Hub2");
}

TEST_F(Hub, NoInstanceRaisesTheErrorWithTheFullTypeNameAndStoresNothing) {
  Load("Empty", [](platform::Scene&) {});
  try {
    Observer::Instance();
    FAIL() << "expected an error";
  } catch (const SingletonNotFoundError& e) {
    EXPECT_STREQ(e.what(), "В сцене не найдено синглтона Templates.Observer");
  }
  // The failed search must leave nothing behind, or the later access would not look again.
  EXPECT_FALSE(Observer::Exists());
  // The next access searches again and finds one added meanwhile.
  runtime_.ActiveScene()->CreateObject("Late").AddComponent<Observer>();
  EXPECT_EQ(Observer::Instance().GetSceneObject().GetName(), "Late");
}

TEST_F(Hub, TwoInstancesLogTheErrorOncePerSearchAndUseTheFirst) {
  Load("Level", [](platform::Scene& s) {
    s.CreateObject("A").AddComponent<Observer>();
    s.CreateObject("B").AddComponent<Observer>();
  });
  EXPECT_EQ(Observer::Instance().GetSceneObject().GetName(), "A");
  // A second access on the same scene; the counts of 1 below cover both calls.
  Observer::Instance();
  EXPECT_EQ(log_.Count(platform::log::Level::Error, "В сцене найдено несколько синглтонов."), 1);
  // The fixed line names nothing; the next one says which instances and where.
  EXPECT_EQ(log_.Count(platform::log::Level::Error,
                       "  Templates.Observer has 2 active instances, the first is used; scene 'Level', object 'A', "
                       "component Templates.Observer; scene 'Level', object 'B', component Templates.Observer"),
            1)
      << testing::PrintToString(log_.Texts());
}

TEST_F(Hub, DefaultHandlersLogTheirNames) {
  Observer& hub = LoadHub();
  // Loading and finding the hub write log lines too, and ElementsAre accepts no extra entries.
  log_.Clear();
  hub.OnStartGame.Invoke();
  hub.OnWinLevel.Invoke();
  hub.OnLoseLevel.Invoke();
  hub.OnLoadNextScene.Invoke();
  hub.OnRestartScene.Invoke();
  // The last two texts differ from their event names: OnLoadNextScene logs "OnLoadNextLevel" and
  // OnRestartScene logs "OnRestart".
  EXPECT_THAT(log_.Texts(), ElementsAre("OnStartGame", "OnWinLevel", "OnLoseLevel", "OnLoadNextLevel", "OnRestart"));
}

TEST_F(Hub, WinAndLoseAreRaisedOncePerLaunchAndHandlersSeeTheFlagCleared) {
  Observer& hub = LoadHub();
  int wins = 0, losses = 0;
  // Starts true, so the check below also fails if the win handler never runs.
  bool flagSeenInHandler = true;
  hub.OnWinLevel += platform::Delegate<>([&] {
    ++wins;
    flagSeenInHandler = hub.IsGameLaunched();
  });
  hub.OnLoseLevel += platform::Delegate<>([&] { ++losses; });

  hub.CallOnWinLevel();  // before the start: nothing
  EXPECT_EQ(wins, 0);
  EXPECT_FALSE(hub.IsGameLaunched());

  hub.OnStartGame.Invoke();
  EXPECT_TRUE(hub.IsGameLaunched());
  hub.CallOnWinLevel();
  // The first call used up the launch, so neither a repeated win nor a loss after it reaches a
  // handler.
  hub.CallOnWinLevel();
  hub.CallOnLoseLevel();
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(losses, 0);
  EXPECT_FALSE(flagSeenInHandler);

  hub.OnStartGame.Invoke();  // a new launch
  hub.CallOnLoseLevel();
  EXPECT_EQ(losses, 1);
}

TEST_F(Hub, FlagHandlerStandsAfterHandlersAddedWhenCreated) {
  // A component that adds its handler when created sees the flag still false.
  struct Early : platform::Component {
    bool* seen;
    explicit Early(bool* s) : seen(s) {}
    void OnCreated() override {
      // Runs while the scene is being built, so the hub must have been created before this
      // component.
      Observer::Instance().OnStartGame += platform::Delegate<>::Bind(this, [this] {
        *seen = Observer::Instance().IsGameLaunched();
      });
    }
  };
  // Starts true, so a handler that never ran cannot pass for one that saw false.
  bool seen = true;
  Load("Level", [&](platform::Scene& s) {
    s.CreateObject("Hub").AddComponent<Observer>();
    s.CreateObject("Early").AddComponent<Early>(&seen);
  });
  // This frame puts the hub's flag handler behind Early's. Invoke then runs Early first, which
  // reads false, and the flag handler second, which leaves the flag true for the last check.
  Frame();
  Observer::Instance().OnStartGame.Invoke();
  EXPECT_FALSE(seen);
  EXPECT_TRUE(Observer::Instance().IsGameLaunched());
}

}  // namespace
}  // namespace Templates
