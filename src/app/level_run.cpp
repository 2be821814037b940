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
#include <ostream>
#include <variant>

namespace shearball {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A stage that shows no progress for this long (game time) beyond what it takes is stuck:
// say so and stop. A match takes its clock's length on top.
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

}  // namespace

int PlayLevels(GameSetup& setup, int levels, bool restartOnLoss, std::optional<float> matchLength, std::ostream& out) {
  platform::Runtime& rt = setup.GetRuntime();
  int played = 0, won = 0;
  enum class Stage { Loading, Prompt, Playing, Finished } stage = Stage::Loading;
  const platform::Scene* scene = nullptr;
  uint64_t built = 0;
  std::string result;
  double stageTime = 0.0;
  int displayNumber = 0;
  Templates::Observer* hub = nullptr;

  bool pressedLast = false;  // the last level's button: it chooses and stores the next level
  double stageLimit = kStuckSeconds;
  double sincePress = 0.0;
  int errorsSeen = setup.Errors().Count();
  while (!(played >= levels && pressedLast)) {
    setup.AdvanceWall(kFrame);
    rt.Tick(kFrame);
    stageTime += kFrame;
    sincePress += kFrame;
    if (rt.ScenesBuilt() != built && setup.Errors().Count() != errorsSeen) {
      // An error while a scene was built or started (a component that threw, content the
      // game refused): whatever it plays now is not the level.
      out << fmt::format("Stopped: scene '{}' did not start cleanly: {}\n",
                         rt.ActiveScene() ? rt.ActiveScene()->GetName() : "(none)", setup.Errors().First());
      return 1;
    }
    errorsSeen = setup.Errors().Count();
    if (rt.ScenesBuilt() != built) {
      // A new scene: the preloader, the next level, or the same level again.
      built = rt.ScenesBuilt();
      scene = rt.ActiveScene();
      stage = Stage::Loading;
      stageTime = 0.0;
      stageLimit = kStuckSeconds;
      result.clear();
      hub = nullptr;
      if (GameCore::GameManager::Exists() && Templates::Observer::Exists()) {
        GameCore::AttachAutopilot(*rt.ActiveScene(), 6);
        if (matchLength)
          for (auto* clock : rt.FindAllActive<GameCore::UI::TimerPanel>()) clock->_time = *matchLength;
        for (auto* clock : rt.FindAllActive<GameCore::UI::TimerPanel>())
          stageLimit = std::max(stageLimit, kStuckSeconds + static_cast<double>(clock->_time));
        hub = &Templates::Observer::Instance();
        hub->OnWinLevel += platform::Delegate<>::Bind(hub, [&result] { result = "won"; });
        hub->OnLoseLevel += platform::Delegate<>::Bind(hub, [&result] { result = "lost"; });
        displayNumber = lm::LevelManager::Exists() ? lm::LevelManager::Instance().CurrentDisplayLevelNumber() : 0;
        stage = Stage::Prompt;
      }
      continue;
    }
    if (stageTime > stageLimit) {
      static constexpr const char* kStages[] = {"loading", "waiting for the tap prompt", "playing",
                                                "on the finish screen"};
      out << fmt::format("Stopped: scene '{}' made no progress for {:.0f} s ({}).\n",
                         scene ? scene->GetName() : "(none)", stageTime, kStages[static_cast<int>(stage)]);
      return 1;
    }
    switch (stage) {
      case Stage::Loading:
        // A scene without a match (the preloader) asks for the next one at once; one that
        // does neither failed to load (the log says why).
        if (stageTime > 0.5 && !rt.HasPendingLoad()) {
          out << fmt::format("Stopped: scene '{}' holds no match to play and loads no other (see the log for why).\n",
                             scene ? scene->GetName() : "(none)");
          return 1;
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
        // One press, then time for it to take effect: a button that does nothing is pressed
        // again now and then, and the watchdog (not reset by presses) ends the run.
        if (stageTime < kFinishReadSeconds || sincePress < kFinishReadSeconds) break;
        if (auto* panel = FindActive<lm::FinishPanel>(rt)) {
          const bool restart = restartOnLoss && result == "lost";
          const auto& buttons = restart ? panel->restartButtons : panel->nextButtons;
          for (const auto& b : buttons) {
            platform::ui::Button* button = b.Get();
            if (button && button->GetSceneObject().ActiveInHierarchy()) {
              Tap(rt, CenterOf(button->GetSceneObject()));
              sincePress = 0.0;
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
  }
  out << fmt::format("Played {} levels: {} won, {} lost.\n", played, won, played - won);
  return 0;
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
