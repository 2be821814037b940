#include "app/headless.h"

#include "app/game_setup.h"
#include "app/input_script.h"
#include "app/level_run.h"
#include "app/shop_script.h"
#include "app/stored_progress.h"

#include "core/observer.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/match/timer_panel.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <ostream>

namespace shearball {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
// Before the tap: the time a player would take to look at the level.
constexpr float kSecondsBeforeStart = 0.5f;
// A scene without a match, frame limit or script runs this long (10 s).
constexpr int kDefaultSceneFrames = 600;

struct Report {
  std::string result;  // "won", "lost" or empty when stopped early
  int frames = 0;
  bool stuck = false;  // played to no result although no frame count was given
  bool brokenStart = false;  // errors were logged before the match began: not played
};

// The events of --script, fed into the runtime's input like the window's (the same
// InputState), on the virtual clock: the events of second t go in before the frame that
// ends at t.
class HeadlessScript {
 public:
  explicit HeadlessScript(const Options& options, std::ostream& out) : out_(&out) {
    if (options.script) script_ = InputScript::Load(*options.script);
  }
  bool Present() const { return script_.has_value(); }
  bool Ended() const { return quit_ || (script_ && script_->Finished()); }
  void BeforeFrame(int frame, platform::InputState& input) {
    if (!script_) return;
    const InputScript::Hooks hooks{
        [this](const std::string& file) { *out_ << "screenshot " << file << " skipped: screenshots need the window\n"; },
        [this] { quit_ = true; }};
    script_->Advance((frame + 1) * static_cast<double>(kFrame), input, hooks);
  }

 private:
  std::ostream* out_;
  std::optional<InputScript> script_;
  bool quit_ = false;
};

// Plays the loaded match with the autopilot, frame by frame on virtual clocks.
Report PlayMatch(GameSetup& setup, int frameLimit, HeadlessScript& script) {
  platform::Runtime& runtime = setup.GetRuntime();
  Report r;
  GameCore::AttachAutopilot(*runtime.ActiveScene(), 6);
  auto& hub = Templates::Observer::Instance();
  hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [&r] { r.result = "won"; });
  hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [&r] { r.result = "lost"; });
  auto tick = [&] {
    script.BeforeFrame(r.frames, runtime.Input());
    setup.AdvanceWall(kFrame);
    runtime.Tick(kFrame);
    ++r.frames;
  };
  const int startFrame = static_cast<int>(kSecondsBeforeStart / kFrame);
  while (r.frames < startFrame) tick();
  // Errors while the scene was built or its components started (their first frame
  // included): the match would not be the level.
  if (setup.Errors().Count() > 0) {
    r.brokenStart = true;
    return r;
  }
  hub.OnStartGame.Invoke();
  // Without a frame count the match plays to its result; one that gives none within two
  // minutes past its clock's length never will.
  double seconds = 120.0;
  for (auto* clock : runtime.FindAllActive<GameCore::UI::TimerPanel>())
    seconds = std::max(seconds, 120.0 + static_cast<double>(clock->_time));
  const int limit = frameLimit > 0 ? frameLimit : startFrame + static_cast<int>(seconds / kFrame);
  while (r.result.empty() && r.frames < limit) tick();
  r.stuck = frameLimit <= 0 && r.result.empty();
  return r;
}

void PrintMatch(std::ostream& out, const std::string& title, const Report& r) {
  const auto roster = GameCore::GameManager::Instance().GetPlayersDatas();
  std::vector<const GameCore::PlayerData*> ranked;
  for (const auto& p : roster) ranked.push_back(&p);
  std::stable_sort(ranked.begin(), ranked.end(), [](auto* a, auto* b) { return a->GetScore() > b->GetScore(); });
  out << title << "\n";
  int64_t cut = 0;
  for (const auto* p : ranked) {
    cut += p->GetScore();
    out << fmt::format("  {:<10} {:>6}{}\n", p->Name(), p->GetScore(), p->IsMainPlayer() ? "   <- you" : "");
  }
  const double seconds = r.frames * static_cast<double>(kFrame);
  if (r.result.empty()) {
    out << fmt::format("Stopped after {} {} ({:.1f} s) before the result; {} {} cut\n", r.frames,
                       r.frames == 1 ? "frame" : "frames", seconds, cut, cut == 1 ? "unit" : "units");
  } else {
    out << fmt::format("Result: {} after {:.1f} s; {} {} cut\n", r.result, seconds - kSecondsBeforeStart, cut,
                       cut == 1 ? "unit" : "units");
  }
}

// A scene that holds no match (an example scene): its frames run until the frame limit,
// the script's quit or the script's last event, or else for `kDefaultSceneFrames`.
int RunScene(GameSetup& setup, const Options& options, HeadlessScript& script, std::ostream& out) {
  platform::Runtime& runtime = setup.GetRuntime();
  const int limit = options.frames > 0 ? options.frames : script.Present() ? std::numeric_limits<int>::max()
                                                                           : kDefaultSceneFrames;
  int frames = 0;
  while (frames < limit && !script.Ended()) {
    script.BeforeFrame(frames, runtime.Input());
    setup.AdvanceWall(kFrame);
    runtime.Tick(kFrame);
    ++frames;
  }
  // The frame that takes the script's last events has run; one more lets what they set off settle.
  if (script.Ended() && frames < limit) {
    setup.AdvanceWall(kFrame);
    runtime.Tick(kFrame);
    ++frames;
  }
  const std::string why = frames >= limit ? (options.frames > 0 ? "the frame limit" : "the default length")
                                          : "the end of the script";
  out << fmt::format("Ran scene '{}' for {} frames ({:.1f} s), to {}.\n", setup.FirstSceneName(), frames,
                     frames * static_cast<double>(kFrame), why);
  return 0;
}

}  // namespace

int RunHeadless(const Options& options, std::ostream& out) {
  if (options.jobs && options.shopScript)
    throw std::invalid_argument("--shop-script plays one visit on one level: leave out --jobs");
  if (options.jobs) return PlayIndependentLevels(options, options.levels.value_or(1), *options.jobs, out);
  HeadlessScript script(options, out);  // a broken script stops the run before anything starts
  std::optional<ShopScript> shopScript;
  if (options.shopScript) shopScript = ShopScript::Load(*options.shopScript);
  GameSetup setup(options, /*virtualClocks=*/true);
  platform::Runtime& runtime = setup.GetRuntime();
  // Only the stored settings asked for: nothing is played, so nothing stored changes.
  if (options.printSettings && !options.levels && !options.scene && !options.hair && options.frames == 0) {
    PrintSettings(runtime, out);
    return setup.Errors().Report(out) ? 1 : 0;
  }
  if (!setup.LoadFirstScene(out)) return 1;
  if (shopScript) {
    const int code = RunShopScript(setup, *shopScript, out);
    if (options.printSettings) PrintSettings(runtime, out);
    return code;
  }
  if (options.levels || (!options.scene && !options.hair)) {
    // The real flow: the first scene (the preloader) resumes the stored level.
    PrintStoredProgress(runtime, out);
    int code = PlayLevels(setup, LevelRunOptions::From(options), out);
    if (options.printSettings) PrintSettings(runtime, out);
    if (setup.Errors().Report(out) && code == 0) code = 1;
    return code;
  }
  const bool match = Templates::Observer::Exists() && GameCore::GameManager::Exists();
  const platform::Scene* scene = runtime.ActiveScene();
  if (!match && options.scene && scene && scene->RootCount() > 0 && !options.hair) {
    int code = RunScene(setup, options, script, out);
    if (options.printSettings) PrintSettings(runtime, out);
    if (setup.Errors().Report(out) && code == 0) code = 1;
    return code;
  }
  if (!match) {
    out << fmt::format("Scene '{}' holds no match to play (see the log for why).\n", setup.FirstSceneName());
    return 1;
  }
  if (options.matchLength)
    for (auto* clock : runtime.FindAllActive<GameCore::UI::TimerPanel>()) clock->_time = *options.matchLength;
  const Report r = PlayMatch(setup, options.frames, script);
  if (r.brokenStart) {
    out << fmt::format("Scene '{}' did not start cleanly: {}\n", setup.FirstSceneName(), setup.Errors().First());
    return 1;
  }
  const std::string title =
      options.hair ? fmt::format("Shearball — a sandbox match, seed {}, {} hair units", runtime.GetRandom().SeedValue(),
                                 GameCore::HairSiteCount(GameCore::MatchConfig::Sphere(8.0f, *options.hair).surface,
                                                         *options.hair))
                   : fmt::format("Shearball — {}, seed {}", setup.FirstSceneName(), runtime.GetRandom().SeedValue());
  PrintMatch(out, title, r);
  if (options.printSettings) PrintSettings(runtime, out);
  if (r.stuck) out << "The match gave no result (see the log for why).\n";
  return setup.Errors().Report(out) || r.stuck ? 1 : 0;
}

}  // namespace shearball
