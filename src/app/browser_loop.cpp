// The game on a web page (browser build only): the browser owns the frame loop, so the
// game is handed to its animation frames and the start-up returns to the page at once.
// The page (web/shell.html) and its tests read the game's state through `shearball_status`.

#include "app/window_game.h"

#include "core/observer.h"
#include "gameplay/match/game_manager.h"
#include "level_flow/finish_panel.h"
#include "level_flow/level_manager.h"
#include "level_flow/start_on_click.h"
#include "platform/serialization/content_library.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

#include <emscripten.h>
#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

namespace shearball {

namespace {

namespace lm = Templates::LevelManagement;

// The page's one game. It lives as long as the page: the browser calls back into it from
// its animation frames, and `shearball_status` reads it.
WindowGame* page = nullptr;
std::string status;  // the last answer of shearball_status, alive until the next call

// What the page (web/shell.html) is told.
EM_JS(void, TellPageRunning, (), { Module.shearballRunning = true; });
EM_JS(void, TellPageStopped, (const char* why), {
  if (Module.shearballStopped) Module.shearballStopped(UTF8ToString(why));
});
EM_JS(void, TellPageWaiting, (int waiting), {
  if (Module.shearballWaiting) Module.shearballWaiting(!!waiting);
});
// The later levels' package (web/pre.js): "loading", then "ready" once its files are written
// (or "failed": the page says so and the load waits on).
EM_JS(int, LaterScenesComing, (), { return Module.shearballLater !== 'ready' ? 1 : 0; });
// Start-up phases for the benchmark (web/bench/startup.mjs), in the page's milliseconds:
// when main handed the game to the browser, and the frame in which each scene was built.
EM_JS(void, TellPageMainDone, (), { Module.shearballPhases.main = performance.now(); });
EM_JS(void, TellPageSceneBuilt, (const char* scene, double start, double end), {
  Module.shearballPhases.builds.push({scene: UTF8ToString(scene), start: start, end: end});
});

bool toldWaiting = false;

// A level whose file has not arrived waits for the later package; once that has come, the
// load goes on (a file still missing is then the usual error of a scene that cannot load).
void HoldLoadsOfLaterScenes(WindowGame& game) {
  platform::Runtime& rt = game.GetRuntime();
  const std::filesystem::path& root = platform::ContentLibrary::Of(rt).Root();
  std::unordered_map<std::string, std::filesystem::path> files;
  for (const platform::BuildListEntry& e : game.BuildList()) files.emplace(e.name, root / e.file);
  rt.SetSceneReady([files = std::move(files)](const platform::SceneCatalog::Entry& scene) {
    const auto file = files.find(scene.name);
    std::error_code error;
    return file == files.end() || std::filesystem::exists(file->second, error) || !LaterScenesComing();
  });
}

void Stopped(const char* why) {
  emscripten_cancel_main_loop();
  TellPageStopped(why);
}

uint64_t scenesBuilt = 0;

void OnAnimationFrame(void*) {
  WindowGame& game = *page;
  try {
    const double start = emscripten_get_now();
    if (!game.Frame()) {
      game.PrintStatus();
      Stopped("");
    }
    const platform::Runtime& rt = game.GetRuntime();
    if (rt.ScenesBuilt() != scenesBuilt) {
      scenesBuilt = rt.ScenesBuilt();
      const platform::Scene* scene = rt.ActiveScene();
      TellPageSceneBuilt(scene ? scene->GetName().c_str() : "", start, emscripten_get_now());
    }
    if (game.GetRuntime().IsWaitingForScene() != toldWaiting) {
      toldWaiting = !toldWaiting;
      TellPageWaiting(toldWaiting);
    }
  } catch (const std::exception& e) {
    std::cerr << "shearball: " << e.what() << "\n";
    Stopped(e.what());
  }
}

template <class T>
T* FindActive(platform::Runtime& rt) {
  for (T* c : rt.FindAllActive<T>())
    if (c->IsActiveAndEnabled()) return c;
  return nullptr;
}

// The centre of a UI object on screen, as drawable pixels from the bottom-left.
std::string Center(platform::SceneObject& o) {
  auto* rt = o.GetComponent<platform::ui::RectTransform>();
  if (!rt) return "null";
  const platform::Vector2 c = rt->ScreenRect().Center();
  return fmt::format("[{:.1f},{:.1f}]", c.x, c.y);
}

std::string FirstActiveButton(const std::vector<platform::Ref<platform::ui::Button>>& buttons) {
  for (const auto& b : buttons) {
    platform::ui::Button* button = b.Get();
    if (button && button->GetSceneObject().ActiveInHierarchy()) return Center(button->GetSceneObject());
  }
  return "null";
}

// Scene and player names are ours (build list, content), but keep the JSON valid anyway.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + '"';
}

}  // namespace

int RunInBrowser(std::unique_ptr<WindowGame> game) {
  page = game.release();
  HoldLoadsOfLaterScenes(*page);
  scenesBuilt = page->GetRuntime().ScenesBuilt();
  TellPageMainDone();
  TellPageRunning();
  // 0: one frame per animation frame of the browser (its refresh rate, paused when hidden).
  emscripten_set_main_loop_arg(OnAnimationFrame, nullptr, 0, false);
  return 0;
}

}  // namespace shearball

/// The game's state as one JSON object, for the page's tests and benchmarks (allocates:
/// call it from a test, not from a frame). Positions are drawable pixels from the bottom-
/// left corner, `position` a player's place in the world; `level` is the stored level (index into the levels queue, displayed number).
/// `stage` is "loading" (no level yet), "intro" (the camera flight), "prompt"
/// (waiting for the tap), "playing" or "finished"; `waiting` is true while a scene load
/// waits for its file (the stage is then still the old scene's).
extern "C" EMSCRIPTEN_KEEPALIVE const char* shearball_status() {
  using namespace shearball;
  if (!page) return "{\"stage\":\"loading\",\"frame\":0}";
  WindowGame& game = *page;
  platform::Runtime& rt = game.GetRuntime();
  const platform::Scene* scene = rt.ActiveScene();
  std::string stage = "loading", prompt = "null", next = "null", retry = "null", players;
  if (Templates::Observer::Exists() && GameCore::GameManager::Exists()) {
    if (auto* panel = FindActive<lm::FinishPanel>(rt)) {
      stage = "finished";
      next = FirstActiveButton(panel->nextButtons);
      retry = FirstActiveButton(panel->restartButtons);
    } else if (Templates::Observer::Instance().IsGameLaunched()) {
      stage = "playing";
    } else if (auto* click = FindActive<lm::StartOnClick>(rt)) {
      stage = "prompt";
      prompt = Center(click->GetSceneObject());
    } else {
      stage = "intro";
    }
    for (const auto& p : GameCore::GameManager::Instance().GetPlayersDatas()) {
      std::string at = "null";
      if (const auto* entity = p._playerEntity.Get()) {
        const platform::Vector3 w = entity->GetTransform().Position();
        at = fmt::format("[{:.3f},{:.3f},{:.3f}]", w.x, w.y, w.z);
      }
      players += fmt::format("{}{{\"name\":{},\"score\":{},\"human\":{},\"position\":{}}}",
                             players.empty() ? "" : ",", Quoted(p.Name()), p.GetScore(),
                             p.IsMainPlayer() ? "true" : "false", at);
    }
  }
  const platform::Vector2 screen = rt.Input().ScreenSize();
  std::string level = "null";
  if (lm::LevelManager::Exists()) {
    const auto& manager = lm::LevelManager::Instance();
    level = fmt::format("{{\"index\":{},\"display\":{}}}", manager.CurrentLevelIndex(), manager.CurrentDisplayLevelNumber());
  }
  status = fmt::format(
      "{{\"frame\":{},\"scene\":{},\"stage\":\"{}\",\"screen\":[{:.0f},{:.0f}],\"prompt\":{},\"next\":{},"
      "\"retry\":{},\"players\":[{}],\"level\":{},\"waiting\":{}}}",
      game.Frames(), Quoted(scene ? scene->GetName() : ""), stage, screen.x, screen.y, prompt, next, retry, players, level,
      rt.IsWaitingForScene() ? "true" : "false");
  return status.c_str();
}
