#include "app/headless.h"

#include "core/observer.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/match/timer_panel.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <ostream>

namespace shearball {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
// Before the tap: the time a player would take to look at the level.
constexpr float kSecondsBeforeStart = 0.5f;
}  // namespace

int RunHeadless(const Options& options, std::ostream& out) {
  platform::ManualWallClock wall;
  platform::RuntimeOptions ro;
  ro.seed = options.seed;
  ro.wallClock = &wall;
  platform::Runtime runtime(ro);

  GameCore::MatchConfig config;
  config.hairCount = options.hair;
  GameCore::MatchTemplates templates = GameCore::MatchTemplates::Make(config);
  runtime.Catalog().Add("Match", [&](platform::Scene& s) { GameCore::BuildMatch(s, config, templates); });
  runtime.LoadSceneNow("Match");

  std::string result;
  auto& hub = Templates::Observer::Instance();
  hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [&] { result = "won"; });
  hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [&] { result = "lost"; });

  auto tick = [&] {
    wall.AdvanceSeconds(kFrame);
    runtime.Tick(kFrame);
  };
  const int startFrame = static_cast<int>(kSecondsBeforeStart / kFrame);
  int frames = 0;
  for (; frames < startFrame; ++frames) tick();
  hub.OnStartGame.Invoke();
  const int limit = options.frames > 0 ? options.frames : std::numeric_limits<int>::max();
  while (result.empty() && frames < limit) {
    tick();
    ++frames;
  }

  const auto roster = GameCore::GameManager::Instance().GetPlayersDatas();
  const int units = GameCore::HairSiteCount(options.hair);
  out << fmt::format("Shearball — one match, seed {}, {} hair units, {} players\n", runtime.GetRandom().SeedValue(),
                     units, roster.size());
  std::vector<const GameCore::PlayerData*> ranked;
  for (const auto& p : roster) ranked.push_back(&p);
  std::stable_sort(ranked.begin(), ranked.end(), [](auto* a, auto* b) { return a->GetScore() > b->GetScore(); });
  int cut = 0;
  for (const auto* p : ranked) {
    cut += p->GetScore();
    out << fmt::format("  {:<10} {:>6}{}\n", p->Name(), p->GetScore(), p->IsMainPlayer() ? "   <- you" : "");
  }
  const double seconds = frames * static_cast<double>(kFrame);
  if (result.empty()) {
    out << fmt::format("Stopped after {} frames ({:.1f} s) before the result; {} units cut\n", frames, seconds, cut);
    return 0;
  }
  out << fmt::format("Result: {} after {:.1f} s of play; {} of {} units cut\n", result,
                     runtime.Time().time - kSecondsBeforeStart, cut, units);
  return 0;
}

}  // namespace shearball
