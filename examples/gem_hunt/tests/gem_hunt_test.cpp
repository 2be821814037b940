// Gem Hunt played from its own content, headless: the autopilot wins the meadow, a round
// whose clock runs out is lost, and the content is what the saver writes.

#include "core/entity_system/entity.h"
#include "core/observer.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/canonical.h"
#include "platform/serialization/content_library.h"
#include "platform/ui/text.h"
#include "round.h"
#include "runner.h"

#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace GemHunt {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Plays the real content through the runtime fixture. Tests change the round through the callback
// given to Play, which also turns the hub's two end events into a string they can compare.
class GemHuntGame : public testing_support::RuntimeTest {
 protected:
  GemHuntGame() {
    // The root comes first because the build list is read from the content below it.
    platform::ContentLibrary::Of(runtime_).SetRoot(GEM_HUNT_CONTENT_DIR);
    platform::RegisterBuildList(runtime_);
  }
  // Loads the meadow, lets `setUp` change it, starts the round and plays it out (at most a
  // minute); returns "won" or "lost".
  std::string Play(const std::function<void()>& setUp = {}) {
    runtime_.LoadSceneNow("Meadow");
    EXPECT_EQ(log_.CountLevel(platform::log::Level::Error), 0) << testing::PrintToString(log_.Texts());
    // Runs once the scene is loaded, so Round::Instance() exists, and before OnStartGame starts
    // the clock.
    if (setUp) setUp();
    std::string result;
    auto& hub = Templates::Observer::Instance();
    hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [&] { result = "won"; });
    hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [&] { result = "lost"; });
    Frames(10);
    hub.OnStartGame.Invoke();
    // Stops at the first end event. If neither comes within 3600 frames, the result stays empty
    // and matches neither "won" nor "lost".
    for (int i = 0; i < 60 * 60 && result.empty(); ++i) Frame();
    return result;
  }
};

TEST_F(GemHuntGame, TheAutopilotCollectsTheGemsWithinTheClockAndTheBestCountIsStored) {
  EXPECT_EQ(Play(), "won");
  const Round& round = Round::Instance();
  // Once the target is reached, End clears _running, and Collect then ignores further gems.
  EXPECT_EQ(round.Collected(), 10);
  EXPECT_LT(round.Elapsed(), round._length);
  EXPECT_THAT(round._label->text, HasSubstr("Gems 10/10"));
  EXPECT_EQ(runtime_.GetSettings().GetInt("GemHunt.BestGems"), 10);
  const auto runners = runtime_.FindAllActive<RunnerMove>();
  // An assertion rather than an expectation, since runners[0] is read next.
  ASSERT_EQ(runners.size(), 1u);
  EXPECT_GE(runners[0]->BoostsTaken(), 1) << "the pickups lie on the autopilot's way";
}

TEST_F(GemHuntGame, ARoundWhoseClockRunsOutIsLostAndKeepsTheBestCount) {
  // Stored beforehand so that End has a best count to compare with; it writes only a strictly
  // greater one.
  runtime_.GetSettings().SetInt("GemHunt.BestGems", 9);
  // Two seconds are too short for the autopilot to reach the target, so the clock ends the round.
  EXPECT_EQ(Play([] { Round::Instance()._length = 2.0f; }), "lost");
  EXPECT_LT(Round::Instance().Collected(), 9);
  EXPECT_EQ(Round::Instance().Best(), 9) << "a worse round leaves the best count alone";
  // OnUpdate clamps _elapsed to _length and redraws before it reports the loss, which leaves 0
  // seconds on the label.
  EXPECT_THAT(Round::Instance()._label->text, HasSubstr("0 s"));
}

TEST_F(GemHuntGame, TheRunnersComponentsRunInTheOrderOfTheirPriorities) {
  runtime_.LoadSceneNow("Meadow");
  const auto entities = runtime_.FindAllActive<Templates::EntitySystem::Entity>();
  ASSERT_EQ(entities.size(), 1u);
  std::vector<std::string> order;
  // Name and priority are joined so that one ordered match checks both the sequence and the values
  // set in the scene.
  for (const auto* c : entities[0]->Components()) order.push_back(c->Type().name + " " + std::to_string(c->Priority()));
  EXPECT_THAT(order, ElementsAre("GemHunt.RunnerInput 0", "GemHunt.RunnerMove 250", "GemHunt.RunnerBounds 300"));
}

TEST(GemHuntContent, EveryFileIsWhatTheSaverWrites) {
  const std::filesystem::path root = GEM_HUNT_CONTENT_DIR;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".json") continue;
    const std::string path = entry.path().lexically_relative(root).generic_string();
    // Binary mode keeps line endings as they are on disk, so the comparison sees the exact bytes.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const platform::FirstDifference d = platform::FindFirstDifference(text.str(), platform::CanonicalText(root, path));
    EXPECT_EQ(d.line, 0u) << path << " differs from what the saver writes at line " << d.line << ":\n  file:  " << d.was
                          << "\n  saver: " << d.becomes << "\nFix it with: gem_hunt format";
  }
}

}  // namespace
}  // namespace GemHunt
