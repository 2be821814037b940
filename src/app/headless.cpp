#include "app/headless.h"

#include "app/game_setup.h"
#include "app/level_run.h"

#include "core/observer.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <ostream>

namespace shearball {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
// Before the tap: the time a player would take to look at the level.
constexpr float kSecondsBeforeStart = 0.5f;

struct Report {
  std::string result;  // "won", "lost" or empty when stopped early
  int frames = 0;
};

// Plays the loaded match with the autopilot, frame by frame on virtual clocks.
Report PlayMatch(GameSetup& setup, int frameLimit) {
  platform::Runtime& runtime = setup.GetRuntime();
  Report r;
  GameCore::AttachAutopilot(*runtime.ActiveScene(), 6);
  auto& hub = Templates::Observer::Instance();
  hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [&r] { r.result = "won"; });
  hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [&r] { r.result = "lost"; });
  auto tick = [&] {
    setup.AdvanceWall(kFrame);
    runtime.Tick(kFrame);
    ++r.frames;
  };
  const int startFrame = static_cast<int>(kSecondsBeforeStart / kFrame);
  while (r.frames < startFrame) tick();
  hub.OnStartGame.Invoke();
  const int limit = frameLimit > 0 ? frameLimit : std::numeric_limits<int>::max();
  while (r.result.empty() && r.frames < limit) tick();
  return r;
}

void PrintMatch(std::ostream& out, const std::string& title, const Report& r) {
  const auto roster = GameCore::GameManager::Instance().GetPlayersDatas();
  std::vector<const GameCore::PlayerData*> ranked;
  for (const auto& p : roster) ranked.push_back(&p);
  std::stable_sort(ranked.begin(), ranked.end(), [](auto* a, auto* b) { return a->GetScore() > b->GetScore(); });
  out << title << "\n";
  int cut = 0;
  for (const auto* p : ranked) {
    cut += p->GetScore();
    out << fmt::format("  {:<10} {:>6}{}\n", p->Name(), p->GetScore(), p->IsMainPlayer() ? "   <- you" : "");
  }
  const double seconds = r.frames * static_cast<double>(kFrame);
  if (r.result.empty()) {
    out << fmt::format("Stopped after {} frames ({:.1f} s) before the result; {} units cut\n", r.frames, seconds, cut);
  } else {
    out << fmt::format("Result: {} after {:.1f} s; {} units cut\n", r.result, seconds - kSecondsBeforeStart, cut);
  }
}

}  // namespace

int RunHeadless(const Options& options, std::ostream& out) {
  if (options.jobs) return PlayIndependentLevels(options, options.levels.value_or(1), *options.jobs, out);
  GameSetup setup(options, /*virtualClocks=*/true);
  platform::Runtime& runtime = setup.GetRuntime();
  if (!setup.LoadFirstScene(out)) return 1;
  if (options.levels || (!options.scene && !options.hair)) {
    // The real flow: the first scene (the preloader) resumes the stored level.
    const int code = PlayLevels(setup, options.levels.value_or(1), options.restartOnLoss, options.matchLength, out);
    if (options.printSettings) PrintSettings(runtime, out);
    return code;
  }
  if (!Templates::Observer::Exists() || !GameCore::GameManager::Exists()) {
    out << fmt::format("Scene '{}' holds no match to play (see the log for why).\n", setup.FirstSceneName());
    return 1;
  }
  const Report r = PlayMatch(setup, options.frames);
  const std::string title =
      options.hair ? fmt::format("Shearball — a sandbox match, seed {}, {} hair units", runtime.GetRandom().SeedValue(),
                                 GameCore::HairSiteCount(GameCore::MatchConfig::Sphere(8.0f, *options.hair).surface,
                                                         *options.hair))
                   : fmt::format("Shearball — {}, seed {}", setup.FirstSceneName(), runtime.GetRandom().SeedValue());
  PrintMatch(out, title, r);
  if (options.printSettings) PrintSettings(runtime, out);
  return 0;
}

}  // namespace shearball
