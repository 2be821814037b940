#include "app/level_builder.h"

#include "app/level_builder_rewards.h"
#include "app/level_builder_shop.h"

#include "ads/analytics_event_sender.h"
#include "core/observer.h"
#include "level_flow/finish_panel.h"
#include "level_flow/level_progress_bars.h"
#include "level_flow/start_camera_animation.h"
#include "level_flow/start_on_click.h"
#include "platform/graphics/animator.h"
#include "platform/serialization/content_library.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "services/publisher_services.h"

namespace shearball {

namespace {

using platform::Color;
using platform::SceneObject;
using platform::Vector2;
using platform::Vector3;
namespace ui = platform::ui;
using platform::ui::PlaceRect;
namespace lm = Templates::LevelManagement;

// A rounded button with a label; returns the button.
platform::ui::Button& MakeButton(platform::Scene& scene, SceneObject& parent, const char* name, const char* text,
                                 Vector2 position, Color color) {
  SceneObject& b = ui::CreateChild(scene, parent, name);
  ui::PlaceAt(b, {0.5f, 0.5f}, position, {420, 130});
  auto& button = ui::AddButton(b, "rounded", color);
  ui::AddText(ui::CreateFillingChild(scene, b, "Label"), text, 58);
  return button;
}

lm::LevelManager& AddLevelManager(SceneObject& holder, platform::Runtime& runtime, const LevelFlowConfig& config) {
  auto& manager = holder.AddComponent<lm::LevelManager>();
  manager.scenesLoadType = config.loadType;
  manager.countBonusLevels = config.countBonusLevels;
  manager.levelsQueue =
      platform::AssetRef<lm::LevelsQueue>(platform::ContentLibrary::Of(runtime).Asset<lm::LevelsQueue>(config.levelsQueue));
  return manager;
}

void BuildFinishScreen(platform::Scene& scene, SceneObject& canvas) {
  SceneObject& screen = ui::CreateFillingChild(scene, canvas, "FinishScreen");
  ui::AddImage(screen, "", Color{0.05f, 0.05f, 0.12f, 0.55f}, /*catchesPointer=*/true);  // the match below is over
  auto& panel = screen.AddComponent<lm::FinishPanel>();

  SceneObject& card = ui::CreateChild(scene, screen, "Card");
  PlaceRect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {860, 900});
  ui::AddImage(card, "rounded", Color{1.0f, 1.0f, 1.0f, 0.12f});

  // Stars: a dim star each, lit by its animation when it pops.
  SceneObject& row = ui::CreateChild(scene, card, "Stars");
  PlaceRect(row, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -90}, {700, 220});
  for (int i = 0; i < 3; ++i) {
    SceneObject& star = ui::CreateChild(scene, row, ("Star" + std::to_string(i + 1)).c_str());
    const float x = (static_cast<float>(i) - 1.0f) * 230.0f;
    PlaceRect(star, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, i == 1 ? 30.0f : 0.0f}, {180, 180});
    ui::AddImage(star, "star", Color{1.0f, 1.0f, 1.0f, 0.25f});
    auto& animator = star.AddComponent<platform::Animator>();
    animator.parameterNames = {"FinishStarPopup"};
    SceneObject& lit = ui::CreateFillingChild(scene, star, "Lit");
    ui::AddImage(lit, "star", Color::FromBytes(255, 206, 64));
    auto& finishStar = star.AddComponent<lm::FinishStar>();
    finishStar.animator = &animator;
    finishStar.starToActivate = &lit;
    panel.stars.emplace_back(&finishStar);
  }

  SceneObject& win = ui::CreateFillingChild(scene, card, "WinBanner");
  SceneObject& winTitle = ui::CreateChild(scene, win, "Title");
  PlaceRect(winTitle, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {800, 140});
  ui::AddText(winTitle, "Level complete!", 84, Color::FromBytes(255, 230, 120));
  auto& winNext = MakeButton(scene, win, "Next", "Next", {0, -200}, Color::FromBytes(80, 200, 110));
  panel.winBanner = &win;

  SceneObject& lose = ui::CreateFillingChild(scene, card, "LoseBanner");
  SceneObject& loseTitle = ui::CreateChild(scene, lose, "Title");
  PlaceRect(loseTitle, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {800, 140});
  ui::AddText(loseTitle, "Out-shaved!", 84, Color::FromBytes(255, 150, 140));
  auto& retry = MakeButton(scene, lose, "Retry", "Retry", {0, -120}, Color::FromBytes(255, 170, 60));
  auto& loseNext = MakeButton(scene, lose, "Skip", "Next level", {0, -280}, Color{1.0f, 1.0f, 1.0f, 0.35f});
  panel.loseBanner = &lose;

  panel.nextButtons = {platform::Ref<platform::ui::Button>(&winNext), platform::Ref<platform::ui::Button>(&loseNext)};
  panel.restartButtons = {platform::Ref<platform::ui::Button>(&retry)};
}

void BuildLevelBars(platform::Scene& scene, SceneObject& canvas) {
  // The block of five levels: a line with a mark per level.
  SceneObject& block = ui::CreateChild(scene, canvas, "LevelBlockBar");
  PlaceRect(block, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -70}, {640, 22});
  ui::AddImage(block, "rounded", Color{0.0f, 0.0f, 0.0f, 0.3f});
  SceneObject& fill = ui::CreateFillingChild(scene, block, "Fill");
  auto& fillImage = ui::AddImage(fill, "rounded", Color::FromBytes(255, 214, 90));
  fillImage.type = platform::ui::ImageType::Filled;
  fillImage.fillMethod = platform::ui::FillMethod::Horizontal;
  auto& bar = block.AddComponent<lm::GlobalLevelProgressBar>();
  bar.progressBarImage = &fillImage;
  for (int i = 0; i < 5; ++i) {
    SceneObject& mark = ui::CreateChild(scene, block, ("Mark" + std::to_string(i + 1)).c_str());
    PlaceRect(mark, {static_cast<float>(i) / 4.0f, 0.5f}, {static_cast<float>(i) / 4.0f, 0.5f}, {0.5f, 0.5f}, {0, 0},
              {74, 74});
    ui::AddImage(mark, "circle", Color::FromBytes(70, 80, 120));
    lm::GlobalLevelProgressBar::GlobalLevelProgressBarBlock entry;
    SceneObject& number = ui::CreateFillingChild(scene, mark, "Number");
    entry.levelText = &ui::AddText(number, std::to_string(i + 1), 38);
    SceneObject& boss = ui::CreateChild(scene, mark, "Boss");
    PlaceRect(boss, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-14, -14});
    entry.bossImage = &ui::AddImage(boss, "crown", Color::FromBytes(255, 90, 90));
    SceneObject& bonus = ui::CreateChild(scene, mark, "Bonus");
    PlaceRect(bonus, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-14, -14});
    entry.bonusImage = &ui::AddImage(bonus, "star", Color::FromBytes(255, 220, 80));
    bar.progressBlocks.push_back(entry);
  }

  // The current level's number, under a caption.
  SceneObject& level = ui::CreateChild(scene, canvas, "LevelBar");
  PlaceRect(level, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -140}, {360, 70});
  auto& levelFill = ui::AddImage(level, "rounded", Color{0.0f, 0.0f, 0.0f, 0.0f});
  auto& levelBar = level.AddComponent<lm::LevelProgressBar>();
  levelBar.progressBarImage = &levelFill;
  SceneObject& caption = ui::CreateChild(scene, level, "Caption");
  PlaceRect(caption, {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {-10, 0}, {0, 0});
  ui::AddText(caption, "LEVEL", 40, Color{1.0f, 1.0f, 1.0f, 0.85f}, /*bold=*/true, ui::HorizontalAlign::Right);
  SceneObject& number = ui::CreateChild(scene, level, "Number");
  PlaceRect(number, {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {10, 0}, {0, 0});
  levelBar.levelNumber = &ui::AddText(number, "1", 48, Color::White(), /*bold=*/true, ui::HorizontalAlign::Left);
}

void BuildTapPrompt(platform::Scene& scene, SceneObject& canvas) {
  SceneObject& prompt = ui::CreateChild(scene, canvas, "TapToStart");
  PlaceRect(prompt, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -260}, {760, 300});
  SceneObject& hand = ui::CreateChild(scene, prompt, "Ring");
  PlaceRect(hand, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {150, 150});
  ui::AddImage(hand, "ring", Color{1.0f, 1.0f, 1.0f, 0.9f});
  SceneObject& text = ui::CreateChild(scene, prompt, "Label");
  PlaceRect(text, {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 110});
  ui::AddText(text, "Tap to start", 76);
  prompt.AddComponent<lm::StartOnClick>();
}

}  // namespace

void BuildLevelFlow(platform::Scene& scene, const GameCore::BuiltMatch& match, const LevelFlowConfig& config) {
  platform::Runtime& runtime = scene.GetRuntime();
  SceneObject* services = scene.Find("Services");
  if (!services) throw std::logic_error("BuildLevelFlow: the match has no 'Services' object");
  AddLevelManager(*services, runtime, config);
  services->AddComponent<Templates::Ads::AnalyticsEventSender>();

  // The flight starts from a view of the whole surface, high above the human's side.
  const Vector3 human = match.camera->GetTransform().Parent()
                            ? match.camera->GetTransform().Parent()->Position()
                            : match.surface->GetTransform().Position() + platform::vec::Forward;
  const Vector3 center = match.surface->GetTransform().Position();
  const Vector3 out = platform::Normalized(human - center);
  const float distance = glm::length(human - center) * 3.2f + 10.0f;
  const Vector3 view = center + platform::Normalized(out + platform::vec::Up * 0.6f) * distance;
  SceneObject& start = scene.CreateObject("StartView");
  start.GetTransform().SetPositionAndRotation(view, platform::LookRotation(center - view, platform::vec::Up));
  start.AddComponent<lm::StartCameraAnimation>()._startDelay = config.startDelay;

  SceneObject& canvas = *match.canvas;
  BuildLevelBars(scene, canvas);
  BuildTapPrompt(scene, canvas);
  BuildFinishScreen(scene, canvas);
  BuildLevelRewards(scene, match);
  BuildLevelShop(scene, canvas);  // after the rewards: it takes their wallet, counter and coin flight
}

void BuildPreloader(platform::Scene& scene, const LevelFlowConfig& config) {
  SceneObject& flow = scene.CreateObject("LevelFlow");
  auto& manager = AddLevelManager(flow, scene.GetRuntime(), config);
  flow.AddComponent<lm::Preloader>().levelManager = &manager;
  // The publisher's layer lives for the whole run: it is made once, here.
  scene.CreateObject("PublisherServices").AddComponent<Services::PublisherServices>();
  BuildPreloaderAds(scene);
}

}  // namespace shearball
