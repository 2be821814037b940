// A stored-settings database file from the input: opened as the game opens it, then the
// level flow reads what it holds (the preloader resumes the stored level; the level bars
// and the level sequence read, fold and advance their stored values) for three levels.

#include "fuzz_support.h"

#include "core/delay_handler.h"
#include "core/observer.h"
#include "level_flow/level_manager.h"
#include "level_flow/level_progress_bars.h"
#include "platform/settings/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <fstream>

namespace {

namespace lm = Templates::LevelManagement;
using platform::SceneObject;

std::shared_ptr<lm::LevelsQueue> Queue() {
  static const std::shared_ptr<lm::LevelsQueue> queue = [] {
    auto q = std::make_shared<lm::LevelsQueue>();
    for (const char* name : {"Level_1", "Level_2_Boss", "Level_3", "Level_4_Bonus", "Level_5", "Level_6"}) {
      lm::PlayableLevel level;
      level.sceneName = name;
      level.isRepeatable = q->levels.size() >= 1;
      q->levels.push_back(level);
    }
    return q;
  }();
  return queue;
}

lm::LevelManager& AddManager(SceneObject& o, lm::ScenesLoadType type) {
  auto& m = o.AddComponent<lm::LevelManager>();
  m.levelsQueue = platform::AssetRef<lm::LevelsQueue>(Queue());
  m.scenesLoadType = type;
  return m;
}

void BuildLevel(platform::Scene& s, lm::ScenesLoadType type) {
  SceneObject& services = s.CreateObject("Services");
  services.AddComponent<Templates::Observer>();
  services.AddComponent<Templates::DelayHandler>();
  AddManager(services, type);
  SceneObject& canvas = s.CreateObject("Canvas");
  canvas.AddComponent<platform::ui::Canvas>();
  SceneObject& block = s.CreateObject("Block", &canvas.GetTransform());
  auto& fill = block.AddComponent<platform::ui::Image>();
  auto& bar = block.AddComponent<lm::GlobalLevelProgressBar>();
  bar.progressBarImage = &fill;
  for (int i = 0; i < 5; ++i) {
    SceneObject& mark = s.CreateObject("Mark", &block.GetTransform());
    lm::GlobalLevelProgressBar::GlobalLevelProgressBarBlock entry;
    entry.levelText = &s.CreateObject("Number", &mark.GetTransform()).AddComponent<platform::ui::Text>();
    entry.bossImage = &s.CreateObject("Boss", &mark.GetTransform()).AddComponent<platform::ui::Image>();
    entry.bonusImage = &s.CreateObject("Bonus", &mark.GetTransform()).AddComponent<platform::ui::Image>();
    bar.progressBlocks.push_back(entry);
  }
  SceneObject& level = s.CreateObject("Level", &canvas.GetTransform());
  auto& levelFill = level.AddComponent<platform::ui::Image>();
  auto& levelBar = level.AddComponent<lm::LevelProgressBar>();
  levelBar.progressBarImage = &levelFill;
  levelBar.levelNumber = &s.CreateObject("Number", &level.GetTransform()).AddComponent<platform::ui::Text>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Workspace& workspace = fuzz::Workspace::Get();
  const std::filesystem::path& folder = workspace.FreshDataFolder();
  {
    std::ofstream out(folder / platform::Settings::kFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::unique_ptr<fuzz::FuzzRuntime> rt;
  try {
    rt = std::make_unique<fuzz::FuzzRuntime>(&folder);
  } catch (const platform::SettingsError&) {
    return 0;  // refused with a message: fine
  }
  platform::Runtime& runtime = rt->Get();
  // As the game opens it (GameSetup): a write that fails keeps playing from memory.
  runtime.GetSettings().SetMemoryFallback(true);
  (void)runtime.GetSettings().Entries();
  // The load rule comes from the input too, so every rule meets every stored state.
  const auto type = static_cast<lm::ScenesLoadType>(size % 3);
  for (const auto& level : Queue()->levels)
    runtime.Catalog().Set(level.sceneName, [type](platform::Scene& s) { BuildLevel(s, type); });
  runtime.Catalog().Set("Preloader", [type](platform::Scene& s) {
    SceneObject& flow = s.CreateObject("LevelFlow");
    flow.AddComponent<lm::Preloader>().levelManager = &AddManager(flow, type);
  });
  runtime.LoadSceneNow("Preloader");
  rt->Frames(2);
  for (int i = 0; i < 3; ++i) {
    if (!Templates::Observer::Exists()) break;
    Templates::Observer::Instance().OnStartGame.Invoke();
    rt->Frames(1);
    Templates::Observer::Instance().OnLoadNextScene.Invoke();
    rt->Frames(2);
  }
  return 0;
}
