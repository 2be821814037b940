#include "app/level_run.h"

#include "core/observer.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "gameplay/match/timer_panel.h"
#include "level_flow/finish_panel.h"
#include "level_flow/level_manager.h"
#include "level_flow/start_on_click.h"
#include "platform/settings/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>
#include <variant>
#include <vector>

namespace shearball {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A level that shows no progress for this long (game time) is stuck: say so and stop.
constexpr double kStuckSeconds = 120.0;
// A player reads the finish screen for a moment before pressing a button.
constexpr double kFinishReadSeconds = 2.0;

namespace lm = Templates::LevelManagement;

// The screen centre of a UI object's rectangle.
platform::Vector2 CenterOf(platform::SceneObject& o) {
  auto* rt = o.GetComponent<platform::ui::RectTransform>();
  return rt ? rt->ScreenRect().Center() : platform::Vector2(0.0f);
}

void Tap(platform::Runtime& rt, platform::Vector2 at) {
  rt.Input().PushPointerDown(at);
  rt.Input().PushPointerUp(at);
}

template <class T>
T* FindActive(platform::Runtime& rt) {
  for (T* c : rt.FindAllActive<T>())
    if (c->IsActiveAndEnabled()) return c;
  return nullptr;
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

Played PlayCounted(GameSetup& setup, int levels, bool restartOnLoss, std::optional<float> matchLength,
                   std::ostream& out);

}  // namespace

int PlayLevels(GameSetup& setup, int levels, bool restartOnLoss, std::optional<float> matchLength, std::ostream& out) {
  const auto t0 = std::chrono::steady_clock::now();
  const Played p = PlayCounted(setup, levels, restartOnLoss, matchLength, out);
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
    for (int k = next++; k < levels; k = next++) {
      Result& r = results[static_cast<size_t>(k)];
      std::ostringstream lines;
      try {
        Options o = options;
        o.seed = seed + static_cast<uint64_t>(k);
        GameSetup setup(o, /*virtualClocks=*/true, /*inMemorySettings=*/true);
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
          r.played = PlayCounted(setup, 1, false, options.matchLength, lines);
        }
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

namespace {

Played PlayCounted(GameSetup& setup, int levels, bool restartOnLoss, std::optional<float> matchLength,
                   std::ostream& out) {
  Played stats;
  platform::Runtime& rt = setup.GetRuntime();
  int& played = stats.played;
  int& won = stats.won;
  enum class Stage { Loading, Prompt, Playing, Finished } stage = Stage::Loading;
  const platform::Scene* scene = nullptr;
  uint64_t built = 0;
  std::string result;
  double stageTime = 0.0;
  int displayNumber = 0;
  Templates::Observer* hub = nullptr;

  bool pressedLast = false;  // the last level's button: it chooses and stores the next level
  while (!(played >= levels && pressedLast)) {
    setup.AdvanceWall(kFrame);
    rt.Tick(kFrame);
    ++stats.frames;
    stageTime += kFrame;
    if (rt.ScenesBuilt() != built) {
      // A new scene: the preloader, the next level, or the same level again.
      built = rt.ScenesBuilt();
      scene = rt.ActiveScene();
      stage = Stage::Loading;
      stageTime = 0.0;
      result.clear();
      hub = nullptr;
      if (GameCore::GameManager::Exists() && Templates::Observer::Exists()) {
        GameCore::AttachAutopilot(*rt.ActiveScene(), 6);
        if (matchLength)
          for (auto* clock : rt.FindAllActive<GameCore::UI::TimerPanel>()) clock->_time = *matchLength;
        hub = &Templates::Observer::Instance();
        hub->OnWinLevel += platform::Delegate<>::Bind(hub, [&result] { result = "won"; });
        hub->OnLoseLevel += platform::Delegate<>::Bind(hub, [&result] { result = "lost"; });
        displayNumber = lm::LevelManager::Exists() ? lm::LevelManager::Instance().CurrentDisplayLevelNumber() : 0;
        stage = Stage::Prompt;
      }
      continue;
    }
    if (stageTime > kStuckSeconds) {
      out << fmt::format("Stopped: scene '{}' made no progress for {:.0f} s (stage {}).\n",
                         scene ? scene->GetName() : "(none)", kStuckSeconds, static_cast<int>(stage));
      stats.code = 1;
      return stats;
    }
    switch (stage) {
      case Stage::Loading:
        // A scene without a match (the preloader) asks for the next one at once; one that
        // does neither failed to load (the log says why).
        if (stageTime > 0.5 && !rt.HasPendingLoad()) {
          out << fmt::format("Stopped: scene '{}' holds no match to play and loads no other (see the log for why).\n",
                             scene ? scene->GetName() : "(none)");
          stats.code = 1;
      return stats;
        }
        break;
      case Stage::Prompt:
        // The prompt shows when the start camera flight has ended; a tap on it starts the match.
        if (auto* prompt = FindActive<lm::StartOnClick>(rt)) {
          Tap(rt, CenterOf(prompt->GetSceneObject()));
          stage = Stage::Playing;
          stageTime = 0.0;
        }
        break;
      case Stage::Playing:
        if (!result.empty()) {
          ++played;
          won += result == "won";
          out << fmt::format("Level {:<3} {:<22} {:<5} {}\n", displayNumber, scene->GetName(), result, Scores());
          stage = Stage::Finished;
          stageTime = 0.0;
        }
        break;
      case Stage::Finished:
        if (stageTime < kFinishReadSeconds) break;
        if (auto* panel = FindActive<lm::FinishPanel>(rt)) {
          const bool restart = restartOnLoss && result == "lost";
          const auto& buttons = restart ? panel->restartButtons : panel->nextButtons;
          for (const auto& b : buttons) {
            platform::ui::Button* button = b.Get();
            if (button && button->GetSceneObject().ActiveInHierarchy()) {
              Tap(rt, CenterOf(button->GetSceneObject()));
              stageTime = 0.0;
              pressedLast = played >= levels;
              break;
            }
          }
        }
        break;
    }
  }
  // Let the last button press take effect (the next level is chosen and stored).
  for (int i = 0; i < 3; ++i) {
    setup.AdvanceWall(kFrame);
    rt.Tick(kFrame);
    ++stats.frames;
  }
  return stats;
}

}  // namespace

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
