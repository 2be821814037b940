#include "app/game_setup.h"

#include "ads/ads_demo.h"
#include "app/stored_progress.h"

#include "gameplay/match/game_manager.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"
#include "platform/settings/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>

namespace shearball {

bool ErrorTally::Report(std::ostream& out) const {
  if (count_ == 0) return false;
  out << fmt::format("The run logged {} error{}; the first: {}\n", count_, count_ == 1 ? "" : "s", first_);
  return true;
}

GameSetup::GameSetup(const Options& options, bool virtualClocks, bool inMemorySettings,
                     platform::BuildListFiles sceneFiles)
    : options_(options) {
  platform::RuntimeOptions ro;
  ro.seed = options.seed;
  // One scene or a sandbox plays on its own, in memory: the player's progress stays as it is.
  if (!inMemorySettings && !PlaysOnItsOwn(options))
    ro.dataFolder = options.dataDir ? *options.dataDir : platform::Settings::DefaultFolder();
  if (virtualClocks) {
    wall_ = std::make_unique<platform::ManualWallClock>();
    ro.wallClock = wall_.get();
  }
  runtime_ = std::make_unique<platform::Runtime>(ro);
  InstallAds(*runtime_, options.ads, options.seed, /*headless=*/virtualClocks);
  // A store that stops taking writes mid-game (a full disk) must not throw into the level
  // flow: the game plays on from memory and says so once.
  runtime_->GetSettings().SetMemoryFallback(true);
  platform::ContentLibrary::Of(*runtime_).SetRoot(options.content);
  // The game plays what it loads and never saves it.
  platform::ContentLibrary::Of(*runtime_).SetRememberForSaving(false);
  if (!options.hair) buildList_ = platform::RegisterBuildList(*runtime_, platform::kBuildListFile, sceneFiles);
  // A damaged store set aside while opening is said in the log and the game starts afresh:
  // that does not make the run fail. What goes wrong from here on does.
  errors_.Reset();
}

void GameSetup::AdvanceWall(double seconds) {
  if (wall_) wall_->AdvanceSeconds(seconds);
}

bool GameSetup::LoadFirstScene(std::ostream& out) {
  platform::Runtime& rt = *runtime_;
  if (options_.hair) {
    // A match built in code: a sphere with the asked-for hair and the default roster.
    sandbox_ = GameCore::MatchConfig::Sphere(8.0f, *options_.hair);
    sandbox_.autopilot = false;
    sandboxTemplates_ = GameCore::MatchTemplates::Make(sandbox_);
    rt.Catalog().Add("Sandbox", [this](platform::Scene& s) { GameCore::BuildMatch(s, sandbox_, sandboxTemplates_); });
    firstScene_ = "Sandbox";
    rt.LoadSceneNow(firstScene_);
    return true;
  }
  const auto& entries = rt.Catalog().Entries();
  if (entries.empty()) {
    out << "The build list of " << options_.content.string() << " lists no scene.\n";
    return false;
  }
  firstScene_ = options_.scene ? *options_.scene : entries.front().name;
  // Not in the build list: the ads demo scene exists only when asked for by name.
  if (firstScene_ == Templates::Ads::kAdsDemoScene && !rt.Catalog().Find(firstScene_))
    rt.Catalog().Add(firstScene_, Templates::Ads::BuildAdsDemoScene);
  if (!rt.Catalog().Find(firstScene_)) {
    std::string known;
    for (const auto& e : entries) known += (known.empty() ? "" : ", ") + e.name;
    out << fmt::format("No scene named '{}' in the build list (scenes: {}).\n", firstScene_, known);
    return false;
  }
  rt.LoadSceneNow(firstScene_);
  if (PlaysOnItsOwn(options_)) PlaceSceneInItsQueue(rt, out);
  return true;
}

void GameSetup::PrintStatus(std::ostream& out) const {
  if (!GameCore::GameManager::Exists()) return;
  const auto roster = GameCore::GameManager::Instance().GetPlayersDatas();
  std::vector<const GameCore::PlayerData*> ranked;
  for (const auto& p : roster) ranked.push_back(&p);
  std::stable_sort(ranked.begin(), ranked.end(), [](auto* a, auto* b) { return a->GetScore() > b->GetScore(); });
  for (const auto* p : ranked)
    out << fmt::format("  {:<10} {:>6}{}\n", p->Name(), p->GetScore(), p->IsMainPlayer() ? "   <- you" : "");
}

}  // namespace shearball
