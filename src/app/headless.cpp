#include "app/headless.h"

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
Report PlayMatch(platform::Runtime& runtime, platform::ManualWallClock& wall, int frameLimit) {
  Report r;
  GameCore::AttachAutopilot(*runtime.ActiveScene(), 6);
  auto& hub = Templates::Observer::Instance();
  hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [&r] { r.result = "won"; });
  hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [&r] { r.result = "lost"; });
  auto tick = [&] {
    wall.AdvanceSeconds(kFrame);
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
  platform::ManualWallClock wall;
  platform::RuntimeOptions ro;
  ro.seed = options.seed;
  ro.wallClock = &wall;
  platform::Runtime runtime(ro);
  platform::ContentLibrary::Of(runtime).SetRoot(options.content);

  if (options.hair) {
    // A match built in code: a sphere with the asked-for hair, the default roster.
    GameCore::MatchConfig config = GameCore::MatchConfig::Sphere(8.0f, *options.hair);
    config.autopilot = false;
    GameCore::MatchTemplates templates = GameCore::MatchTemplates::Make(config);
    runtime.Catalog().Add("Sandbox", [&](platform::Scene& s) { GameCore::BuildMatch(s, config, templates); });
    runtime.LoadSceneNow("Sandbox");
    const Report r = PlayMatch(runtime, wall, options.frames);
    PrintMatch(out,
               fmt::format("Shearball — a sandbox match, seed {}, {} hair units", runtime.GetRandom().SeedValue(),
                           GameCore::HairSiteCount(config.surface, config.hairCount)),
               r);
    return 0;
  }

  const auto scenes = platform::RegisterBuildList(runtime);
  if (scenes.empty()) {
    out << "The build list of " << options.content.string() << " lists no scene.\n";
    return 1;
  }
  const std::string name = options.scene ? *options.scene : scenes.front().name;
  if (!runtime.Catalog().Find(name)) {
    std::string known;
    for (const auto& e : scenes) known += (known.empty() ? "" : ", ") + e.name;
    out << fmt::format("No scene named '{}' in the build list (scenes: {}).\n", name, known);
    return 1;
  }
  runtime.LoadSceneNow(name);
  if (!Templates::Observer::Exists() || !GameCore::GameManager::Exists()) {
    out << fmt::format("Scene '{}' holds no match to play (see the log for why).\n", name);
    return 1;
  }
  const Report r = PlayMatch(runtime, wall, options.frames);
  PrintMatch(out, fmt::format("Shearball — {}, seed {}", name, runtime.GetRandom().SeedValue()), r);
  return 0;
}

}  // namespace shearball
