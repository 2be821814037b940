#include "app/level_run.h"

#include "ads/reward_multiplier/reward_multiplier_panel.h"
#include "core/observer.h"
#include "economy/currency_viewer.h"
#include "economy/gift_screen/gift_progress_update_panel.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/match/timer_panel.h"
#include "level_flow/finish_panel.h"
#include "level_flow/level_manager.h"
#include "level_flow/start_on_click.h"
#include "platform/random/random.h"
#include "platform/settings/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace shearball {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A stage that shows no progress for this long (game time) beyond what it takes is stuck:
// say so and stop. A match takes its clock's length on top.
constexpr double kStuckSeconds = 120.0;
// A player reads the finish screen for a moment before pressing a button.
constexpr double kFinishReadSeconds = 2.0;
// A reward screen that does not show this long after the win is not in the scene.
constexpr double kScreenShowsWithin = 1.0;
// Seconds a player looks at an offer before answering it (drawn in this range).
constexpr double kReadMin = 0.6, kReadMax = 2.4;
// A player who asked for a video and sees nothing come of it takes the way out.
constexpr double kVideoPatienceSeconds = 30.0;
// How long a player waits for an offer's watch button to wake up (a video to load).
constexpr double kVideoReadySeconds = 8.0;

namespace lm = Templates::LevelManagement;
namespace gift_ui = Templates::ItemSystems::GiftSystem::UI;
using Templates::Ads::RewardedPanel;
using Templates::Ads::RewardMultiplierPanel;

// The screen centre of a UI object's rectangle.
platform::Vector2 CenterOf(platform::SceneObject& o) {
  auto* rt = o.GetComponent<platform::ui::RectTransform>();
  return rt ? rt->ScreenRect().Center() : platform::Vector2(0.0f);
}

void Tap(platform::Runtime& rt, platform::Vector2 at) {
  rt.Input().PushPointerDown(at);
  rt.Input().PushPointerUp(at);
}

void TapOn(platform::Runtime& rt, platform::ui::Button& button) { Tap(rt, CenterOf(button.GetSceneObject())); }

template <class T>
T* FindActive(platform::Runtime& rt) {
  for (T* c : rt.FindAllActive<T>())
    if (c->IsActiveAndEnabled()) return c;
  return nullptr;
}

bool Clickable(platform::ui::Button* b) { return b && b->GetSceneObject().ActiveInHierarchy() && b->IsInteractable(); }

std::string TextOf(const platform::Ref<platform::ui::Text>& text) { return text.Get() ? text->text : std::string(); }

// The coins the counter shows, as a player reads them; -1 without a counter.
int64_t CounterCoins() {
  if (!Templates::UI::CurrencyViewer::Exists()) return -1;
  const std::string& text = TextOf(Templates::UI::CurrencyViewer::Instance()._coinsText);
  try {
    return text.empty() ? -1 : std::stoll(text);
  } catch (const std::exception&) {
    return -1;
  }
}

std::string Scores() {
  std::string s;
  auto roster = GameCore::GameManager::Instance().GetPlayersDatas();
  std::stable_sort(roster.begin(), roster.end(), [](auto& a, auto& b) { return a.GetScore() > b.GetScore(); });
  for (const auto& p : roster) s += fmt::format("{}{} {}", s.empty() ? "" : ", ", p.Name(), p.GetScore());
  return s;
}

struct Played {
  int code = 0;
  int played = 0;
  int won = 0;
  int64_t frames = 0;  // simulated, kFrame each
};

std::string Throughput(int levels, int64_t frames, double wallSeconds, int threads) {
  const double simulated = static_cast<double>(frames) * kFrame;
  const double wall = std::max(wallSeconds, 1e-9);
  return fmt::format("Simulated {:.0f} s of play in {:.2f} s on {} thread{}: {:.0f}x real time, {:.1f} levels per second.\n",
                     simulated, wallSeconds, threads, threads == 1 ? "" : "s", simulated / wall, levels / wall);
}

using SettingsSnapshot = std::map<std::string, std::string>;

SettingsSnapshot Snapshot(platform::Runtime& runtime) {
  SettingsSnapshot snapshot;
  for (const auto& e : runtime.GetSettings().Entries())
    snapshot[e.key] = std::visit([](const auto& v) { return fmt::format("{}", v); }, e.value);
  return snapshot;
}

void PrintChanges(const SettingsSnapshot& before, const SettingsSnapshot& after, std::ostream& out) {
  std::string line;
  for (const auto& [key, value] : after) {
    auto was = before.find(key);
    if (was != before.end() && was->second == value) continue;
    line += fmt::format("{}{} {} -> {}", line.empty() ? "" : ", ", key, was == before.end() ? "(none)" : was->second,
                        value);
  }
  for (const auto& [key, value] : before)
    if (!after.count(key)) line += fmt::format("{}{} {} -> (none)", line.empty() ? "" : ", ", key, value);
  out << "  stored: " << (line.empty() ? "nothing changed" : line) << "\n";
}

// The player's answers: seeded, so a run can be repeated exactly. platform::Random, not
// <random>'s distributions, so the browser build makes the same choices as the desktop one.
class Chooser {
 public:
  explicit Chooser(uint64_t seed) : rng_(seed) {}
  bool Watch(ScreenChoice choice) {
    if (choice == ScreenChoice::Watch) return true;
    if (choice == ScreenChoice::Decline) return false;
    return rng_.Range(0, 2) == 1;
  }
  double ReadingSeconds() { return rng_.Range(static_cast<float>(kReadMin), static_cast<float>(kReadMax)); }

 private:
  platform::Random rng_;
};

// One visit of the multiplier screen.
struct MultiplierVisit {
  platform::Ref<RewardMultiplierPanel> panel;
  bool watch = false;
  bool pressed = false;
  bool gaveUp = false;
  double readFor = 0.0;
  double pressedAt = 0.0;
  std::string offered;  // the amount the screen showed when "Watch video" was pressed
  int64_t coinsBefore = -1;
};

// One visit of the gift screen.
struct GiftVisit {
  platform::Ref<gift_ui::GiftProgressUpdatePanel> panel;
  std::string gift;
  std::string from;
  const RewardedPanel* offer = nullptr;  // the offer being answered (compared, never followed)
  bool watch = false;
  bool answered = false;
  double offerSince = 0.0;
  double readFor = 0.0;
  double continueSince = -1.0;
  std::string answers;
};

class LevelPlayer {
 public:
  LevelPlayer(GameSetup& setup, const LevelRunOptions& options, std::ostream& out)
      : setup_(setup), rt_(setup.GetRuntime()), options_(options), out_(out), chooser_(options.choiceSeed) {}

  Played Run();

 private:
  enum class Stage { Loading, Prompt, Playing, Finished, Multiplier, Gift, MovingOn };

  void Tick() {
    setup_.AdvanceWall(kFrame);
    rt_.Tick(kFrame);
    ++stats_.frames;
  }
  void Enter(Stage stage) {
    stage_ = stage;
    stageTime_ = 0.0;
  }
  void OnNewScene();
  void EndLevel();
  void PressFinishButton();
  void StepMultiplier();
  void StepGift();
  void AnswerOffer(RewardedPanel& offer, const char* what);

  GameSetup& setup_;
  platform::Runtime& rt_;
  const LevelRunOptions& options_;
  std::ostream& out_;
  Chooser chooser_;

  Stage stage_ = Stage::Loading;
  double stageTime_ = 0.0;
  double matchSeconds_ = 0.0;  // the match clock's length: the watchdog gives a match that on top
  int errorsSeen_ = 0;
  const platform::Scene* scene_ = nullptr;
  uint64_t built_ = 0;
  std::string result_;
  int displayNumber_ = 0;
  Played stats_;
  int& played_ = stats_.played;
  int& won_ = stats_.won;
  bool inLevel_ = false;  // a level's line has been printed and its changes are not yet
  SettingsSnapshot before_;
  MultiplierVisit multiplier_;
  GiftVisit gift_;
};

Played LevelPlayer::Run() {
  before_ = Snapshot(rt_);
  errorsSeen_ = setup_.Errors().Count();
  // The run ends once the last level's screens have moved the sequence on (the next level
  // is chosen and stored).
  bool movedOn = false;
  while (!movedOn) {
    Tick();
    stageTime_ += kFrame;
    if (rt_.ScenesBuilt() != built_ && setup_.Errors().Count() != errorsSeen_) {
      // An error while a scene was built or started (a component that threw, content the
      // game refused): whatever it plays now is not the level.
      out_ << fmt::format("Stopped: scene '{}' did not start cleanly: {}\n",
                          rt_.ActiveScene() ? rt_.ActiveScene()->GetName() : "(none)", setup_.Errors().First());
      stats_.code = 1;
      return stats_;
    }
    errorsSeen_ = setup_.Errors().Count();
    if (rt_.ScenesBuilt() != built_) {
      OnNewScene();
      continue;
    }
    // Pressing a button does not reset this clock: a stage ends by what the button does.
    const double limit = kStuckSeconds + (stage_ == Stage::Playing ? matchSeconds_ : 0.0);
    if (stageTime_ > limit) {
      static constexpr const char* kStages[] = {"loading",           "waiting for the tap prompt", "playing",
                                                "on the finish screen", "on the multiplier screen", "on the gift screen",
                                                "moving on to the next level"};
      out_ << fmt::format("Stopped: scene '{}' made no progress for {:.0f} s ({}).\n",
                          scene_ ? scene_->GetName() : "(none)", stageTime_, kStages[static_cast<int>(stage_)]);
      stats_.code = 1;
      return stats_;
    }
    switch (stage_) {
      case Stage::Loading:
        // A scene without a match (the preloader) asks for the next one at once; one that
        // does neither failed to load (the log says why).
        if (stageTime_ > 0.5 && !rt_.HasPendingLoad()) {
          out_ << fmt::format("Stopped: scene '{}' holds no match to play and loads no other (see the log for why).\n",
                              scene_ ? scene_->GetName() : "(none)");
          stats_.code = 1;
          return stats_;
        }
        break;
      case Stage::Prompt:
        // The prompt shows when the start camera flight has ended; a tap on it starts the match.
        if (auto* prompt = FindActive<lm::StartOnClick>(rt_)) {
          Tap(rt_, CenterOf(prompt->GetSceneObject()));
          Enter(Stage::Playing);
        }
        break;
      case Stage::Playing:
        if (!result_.empty()) {
          ++played_;
          won_ += result_ == "won";
          inLevel_ = true;
          out_ << fmt::format("Level {:<3} {:<22} {:<5} {}\n", displayNumber_, scene_->GetName(), result_, Scores());
          if (result_ == "won") {
            multiplier_ = {};
            Enter(Stage::Multiplier);
          } else {
            Enter(Stage::Finished);
          }
        }
        break;
      case Stage::Finished:
        PressFinishButton();
        break;
      case Stage::Multiplier:
        StepMultiplier();
        break;
      case Stage::Gift:
        StepGift();
        break;
      case Stage::MovingOn:
        break;
    }
    movedOn = played_ >= options_.levels && inLevel_ && rt_.HasPendingLoad();
  }
  // Let the move take effect: the next level loads.
  for (int i = 0; i < 3; ++i) Tick();
  EndLevel();
  return stats_;
}

void LevelPlayer::EndLevel() {
  if (!inLevel_) return;
  inLevel_ = false;
  if (!options_.printChanges) return;
  SettingsSnapshot now = Snapshot(rt_);
  PrintChanges(before_, now, out_);
  before_ = std::move(now);
}

void LevelPlayer::OnNewScene() {
  // A new scene: the preloader, the next level, or the same level again.
  EndLevel();
  built_ = rt_.ScenesBuilt();
  scene_ = rt_.ActiveScene();
  Enter(Stage::Loading);
  result_.clear();
  if (PrepareUnattendedLevel(rt_, options_.matchLength) && Templates::Observer::Exists()) {
    auto& hub = Templates::Observer::Instance();
    hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [this] { result_ = "won"; });
    hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [this] { result_ = "lost"; });
    displayNumber_ = lm::LevelManager::Exists() ? lm::LevelManager::Instance().CurrentDisplayLevelNumber() : 0;
    matchSeconds_ = 0.0;
    for (auto* clock : rt_.FindAllActive<GameCore::UI::TimerPanel>())
      matchSeconds_ = std::max(matchSeconds_, static_cast<double>(clock->_time));
    Enter(Stage::Prompt);
  }
}

void LevelPlayer::PressFinishButton() {
  if (stageTime_ < kFinishReadSeconds) return;
  auto* panel = FindActive<lm::FinishPanel>(rt_);
  if (!panel) return;
  const bool restart = options_.restartOnLoss && result_ == "lost";
  for (const auto& b : restart ? panel->restartButtons : panel->nextButtons) {
    platform::ui::Button* button = b.Get();
    if (button && button->GetSceneObject().ActiveInHierarchy()) {
      TapOn(rt_, *button);
      Enter(Stage::MovingOn);
      return;
    }
  }
}

void LevelPlayer::StepMultiplier() {
  MultiplierVisit& m = multiplier_;
  if (!m.panel) {
    RewardMultiplierPanel* panel = FindActive<RewardMultiplierPanel>(rt_);
    if (!panel) {
      if (stageTime_ > kScreenShowsWithin) Enter(Stage::Finished);  // a level without the after-win screens
      return;
    }
    m.panel = panel;
    m.watch = chooser_.Watch(options_.onMultiplier);
    m.readFor = chooser_.ReadingSeconds();
    m.coinsBefore = CounterCoins();
    stageTime_ = 0.0;
  }
  RewardMultiplierPanel* panel = m.panel.Get();
  if (!panel || !panel->GetSceneObject().ActiveInHierarchy()) {
    const int64_t after = CounterCoins();
    const std::string coins = fmt::format("{:+} coins ({} -> {})", after - m.coinsBefore, m.coinsBefore, after);
    if (m.watch && m.pressed) {
      out_ << fmt::format("  Reward: watched the video for {}{}: {}\n", m.offered, m.gaveUp ? ", gave up waiting" : "",
                          coins);
    } else {
      out_ << "  Reward: no, thanks: " << coins << "\n";
    }
    gift_ = {};
    if (rt_.HasPendingLoad()) {
      // Every gift received: the gift screen opened and closed at once.
      out_ << "  Gift: every gift received\n";
      Enter(Stage::MovingOn);
    } else {
      Enter(Stage::Gift);
    }
    return;
  }
  if (!m.pressed) {
    if (stageTime_ < m.readFor) return;
    platform::ui::Button* button = m.watch ? panel->getRewardButton.Get() : panel->noThanksButton.Get();
    if (!Clickable(button)) return;  // "No, thanks" shows after a delay
    if (m.watch) m.offered = TextOf(panel->coinsText);
    TapOn(rt_, *button);
    m.pressed = true;
    m.pressedAt = stageTime_;
  } else if (m.watch && !m.gaveUp && stageTime_ - m.pressedAt > kVideoPatienceSeconds) {
    // Nothing came of the video: "No, thanks" is the way out.
    if (platform::ui::Button* no = panel->noThanksButton.Get(); Clickable(no)) {
      TapOn(rt_, *no);
      m.gaveUp = true;
    }
  }
}

void LevelPlayer::AnswerOffer(RewardedPanel& offer, const char* what) {
  GiftVisit& g = gift_;
  if (g.offer != &offer) {
    g.offer = &offer;
    g.answered = false;
    g.watch = chooser_.Watch(options_.onGift);
    g.readFor = chooser_.ReadingSeconds();
    g.offerSince = stageTime_;
  }
  if (g.answered) return;
  const double waited = stageTime_ - g.offerSince;
  if (waited < g.readFor) return;
  if (g.watch && waited > g.readFor + kVideoReadySeconds) {
    g.watch = false;  // no video came to be ready: decline instead
    g.answers += fmt::format(", {}: no video ready", what);
  }
  platform::ui::Button* button = g.watch ? offer.getRewardButton.Get() : offer.noThanksButton.Get();
  if (!Clickable(button)) return;
  TapOn(rt_, *button);
  g.answered = true;
  g.answers += fmt::format(", {}: {}", what, g.watch ? "watched" : "no, thanks");
}

void LevelPlayer::StepGift() {
  GiftVisit& g = gift_;
  if (!g.panel) {
    auto* panel = FindActive<gift_ui::GiftProgressUpdatePanel>(rt_);
    if (!panel) {
      if (stageTime_ > kScreenShowsWithin) Enter(Stage::Finished);
      return;
    }
    g.panel = panel;
    g.gift = panel->NextGift() ? panel->NextGift()->Name() : "?";
    if (gift_ui::NextGiftProgressBar* bar = panel->_nextGiftProgress.Get())
      g.from = gift_ui::PercentText(bar->LastProgress() * 100.0f);
    stageTime_ = 0.0;
  }
  gift_ui::GiftProgressUpdatePanel* panel = g.panel.Get();
  if (!panel || !panel->GetSceneObject().ActiveInHierarchy()) {
    std::string to = "?";
    if (panel && panel->_nextGiftProgress.Get()) to = TextOf(panel->_nextGiftProgress->progressText);
    out_ << fmt::format("  Gift {}: {} -> {}{}\n", g.gift, g.from, to, g.answers);
    Enter(Stage::MovingOn);
    return;
  }
  for (auto [offer, what] : {std::pair{panel->_boostPanel.Get(), "boost"}, std::pair{panel->_unlockPanel.Get(), "unlock"}})
    if (offer && offer->GetSceneObject().ActiveInHierarchy()) AnswerOffer(*offer, what);
  // A video asked for that never answers: the screen's way out.
  platform::ui::Button* go = panel->_continueButton.Get();
  if (!Clickable(go)) {
    g.continueSince = -1.0;
  } else if (g.continueSince < 0.0) {
    g.continueSince = stageTime_;
  } else if (stageTime_ - g.continueSince > kVideoPatienceSeconds) {
    TapOn(rt_, *go);
    g.answers += ", gave up waiting for the video";
    g.continueSince = -1.0;
  }
}

}  // namespace

LevelRunOptions LevelRunOptions::From(const Options& options) {
  LevelRunOptions o;
  o.levels = options.levels.value_or(1);
  o.restartOnLoss = options.restartOnLoss;
  o.matchLength = options.matchLength;
  o.onMultiplier = options.onMultiplier;
  o.onGift = options.onGift;
  o.choiceSeed = options.seed.value_or(1);
  o.printChanges = options.printSettings;
  return o;
}

bool PrepareUnattendedLevel(platform::Runtime& runtime, std::optional<float> matchLength, bool steer) {
  if (!GameCore::GameManager::Exists() || !runtime.ActiveScene()) return false;
  const bool steered = steer && GameCore::AttachAutopilot(*runtime.ActiveScene(), 6);
  if (matchLength)
    for (auto* clock : runtime.FindAllActive<GameCore::UI::TimerPanel>()) clock->_time = *matchLength;
  return steered;
}

int PlayLevels(GameSetup& setup, const LevelRunOptions& options, std::ostream& out) {
  const auto t0 = std::chrono::steady_clock::now();
  const Played p = LevelPlayer(setup, options, out).Run();
  if (p.code != 0) return p.code;
  out << fmt::format("Played {} {}: {} won, {} lost.\n", p.played, p.played == 1 ? "level" : "levels", p.won,
                     p.played - p.won);
  out << Throughput(p.played, p.frames,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1);
  return 0;
}

int PlayIndependentLevels(const Options& options, int levels, int jobs, std::ostream& out) {
  const uint64_t seed = options.seed ? *options.seed : std::random_device{}();
  out << fmt::format("Playing {} independent levels, seeds {} to {}, on {} thread{}.\n", levels, seed,
                     seed + static_cast<uint64_t>(levels) - 1, jobs, jobs == 1 ? "" : "s");
  struct Result {
    std::string lines;
    Played played;
    std::string error;
  };
  std::vector<Result> results(static_cast<size_t>(levels));
  std::atomic<int> next{0};
  auto work = [&] {
    // A level's runtime is told the types the last one on this thread asked about, so that
    // it lists them while the level loads instead of walking its 100,000 units per type.
    std::vector<platform::Runtime::TypeQuestion> asked;
    for (int k = next++; k < levels; k = next++) {
      Result& r = results[static_cast<size_t>(k)];
      std::ostringstream lines;
      try {
        Options o = options;
        o.seed = seed + static_cast<uint64_t>(k);
        GameSetup setup(o, /*virtualClocks=*/true, /*inMemorySettings=*/true);
        setup.GetRuntime().Ask(asked);
        if (!setup.LoadFirstScene(lines)) {
          r.played.code = 1;
        } else {
          // Start where the linear order is after k levels, before the preloader's first frame.
          platform::Runtime& rt = setup.GetRuntime();
          auto managers = rt.FindAllActive<lm::LevelManager>();
          if (!managers.empty()) {
            managers.front()->SetCurrentLevelIndex(managers.front()->GetLevelIndexFromLevelsCount(k));
            rt.GetSettings().SetInt("CurrentDisplayLevelNumber", k + 1);
          }
          LevelRunOptions one = LevelRunOptions::From(o);
          one.levels = 1;
          one.restartOnLoss = false;
          one.printChanges = false;
          r.played = LevelPlayer(setup, one, lines).Run();
        }
        asked = setup.GetRuntime().AskedTypes();
      } catch (const std::exception& e) {
        r.error = e.what();
        r.played.code = 1;
      }
      r.lines = lines.str();
    }
  };
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int i = 1; i < std::min(jobs, levels); ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  int code = 0, played = 0, won = 0;
  int64_t frames = 0;
  for (size_t k = 0; k < results.size(); ++k) {
    const Result& r = results[k];
    out << r.lines;
    if (!r.error.empty()) out << fmt::format("Level {} stopped: {}\n", k + 1, r.error);
    if (r.played.code != 0) code = 1;
    played += r.played.played;
    won += r.played.won;
    frames += r.played.frames;
  }
  out << fmt::format("Played {} {}: {} won, {} lost.\n", played, played == 1 ? "level" : "levels", won, played - won);
  out << Throughput(played, frames, wall, std::min(jobs, levels));
  return code;
}

void PrintSettings(platform::Runtime& runtime, std::ostream& out) {
  for (const auto& e : runtime.GetSettings().Entries()) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, int32_t>) {
            out << fmt::format("{} int {}\n", e.key, v);
          } else if constexpr (std::is_same_v<V, float>) {
            out << fmt::format("{} float {}\n", e.key, v);
          } else {
            out << fmt::format("{} string {}\n", e.key, v);
          }
        },
        e.value);
  }
}

}  // namespace shearball
