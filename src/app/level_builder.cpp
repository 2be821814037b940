/*
 * Adds to a built match what makes it one level of a sequence, and separately fills the preloader
 * scene. `BuildLevelFlow` puts the level manager on the match's services object, works out where
 * the opening camera flight starts, and hangs the bars, the tap prompt and the finish screen on
 * the match's canvas; rewards and shop follow. Both entry points configure their manager through
 * the same helper. The code here creates objects and links their components by pointers, and those
 * components do the work afterwards.
 */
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
using platform::ui::PlaceRect;
namespace lm = Templates::LevelManagement;

SceneObject& Child(platform::Scene& scene, SceneObject& parent, const char* name) {
  return scene.CreateObject(name, &parent.GetTransform());
}

// The text is bold in every case. The component is returned so that a caller can align it or hand
// it to a progress bar.
platform::ui::Text& Label(SceneObject& o, const std::string& text, float size, Color color = Color::White()) {
  auto& t = o.AddComponent<platform::ui::Text>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.bold = true;
  return t;
}

// A picture catches the pointer only on request: in this code the buttons and the finish screen's
// backdrop ask for it, and decoration does not.
platform::ui::Image& Picture(SceneObject& o, const char* sprite, Color color, bool catchesPointer = false) {
  auto& image = o.AddComponent<platform::ui::Image>();
  image.sprite = sprite;
  image.color = color;
  image.raycastTarget = catchesPointer;
  return image;
}

// A rounded button with a label; returns the button.
platform::ui::Button& MakeButton(platform::Scene& scene, SceneObject& parent, const char* name, const char* text,
                                 Vector2 position, Color color) {
  SceneObject& b = Child(scene, parent, name);
  PlaceRect(b, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {420, 130});
  auto& image = Picture(b, "rounded", color, /*catchesPointer=*/true);
  auto& button = b.AddComponent<platform::ui::Button>();
  button.targetGraphic = &image;
  SceneObject& label = Child(scene, b, "Label");
  // Anchors from (0, 0) to (1, 1) with zero size make the label as large as its button. The same
  // arguments are used below wherever a child fills its parent.
  PlaceRect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Label(label, text, 58);
  return button;
}

// Levels and the preloader both come through here, so a new manager setting belongs in this
// function to reach both. The queue is looked up in the content library of the given runtime.
lm::LevelManager& AddLevelManager(SceneObject& holder, platform::Runtime& runtime, const LevelFlowConfig& config) {
  auto& manager = holder.AddComponent<lm::LevelManager>();
  manager.scenesLoadType = config.loadType;
  manager.countBonusLevels = config.countBonusLevels;
  manager.levelsQueue =
      platform::AssetRef<lm::LevelsQueue>(platform::ContentLibrary::Of(runtime).Asset<lm::LevelsQueue>(config.levelsQueue));
  return manager;
}

// The panel component is created early and filled along the way: stars, banners and buttons are
// handed to it as they are made. A part that is not handed over is only a picture to look at.
void BuildFinishScreen(platform::Scene& scene, SceneObject& canvas) {
  SceneObject& screen = Child(scene, canvas, "FinishScreen");
  PlaceRect(screen, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Picture(screen, "", Color{0.05f, 0.05f, 0.12f, 0.55f}, /*catchesPointer=*/true);  // the match below is over
  auto& panel = screen.AddComponent<lm::FinishPanel>();

  SceneObject& card = Child(scene, screen, "Card");
  PlaceRect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {860, 900});
  Picture(card, "rounded", Color{1.0f, 1.0f, 1.0f, 0.12f});

  // Stars: a dim star each, lit by its animation when it pops.
  SceneObject& row = Child(scene, card, "Stars");
  PlaceRect(row, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -90}, {700, 220});
  for (int i = 0; i < 3; ++i) {
    SceneObject& star = Child(scene, row, ("Star" + std::to_string(i + 1)).c_str());
    // x is -230, 0 and 230. A star is 180 wide, so neighbours are 50 apart and the three span 640
    // of the row's 700; the middle one sits 30 higher.
    const float x = (static_cast<float>(i) - 1.0f) * 230.0f;
    PlaceRect(star, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, i == 1 ? 30.0f : 0.0f}, {180, 180});
    Picture(star, "star", Color{1.0f, 1.0f, 1.0f, 0.25f});
    auto& animator = star.AddComponent<platform::Animator>();
    animator.parameterNames = {"FinishStarPopup"};
    // The bright star is a child covering the dim one exactly, so activating this one object
    // lights the star and the dim one can stay as it is.
    SceneObject& lit = Child(scene, star, "Lit");
    PlaceRect(lit, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Picture(lit, "star", Color::FromBytes(255, 206, 64));
    auto& finishStar = star.AddComponent<lm::FinishStar>();
    finishStar.animator = &animator;
    finishStar.starToActivate = &lit;
    panel.stars.emplace_back(&finishStar);
  }

  SceneObject& win = Child(scene, card, "WinBanner");
  PlaceRect(win, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  SceneObject& winTitle = Child(scene, win, "Title");
  PlaceRect(winTitle, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {800, 140});
  Label(winTitle, "Level complete!", 84, Color::FromBytes(255, 230, 120));
  auto& winNext = MakeButton(scene, win, "Next", "Next", {0, -200}, Color::FromBytes(80, 200, 110));
  panel.winBanner = &win;

  // This banner fills the same card as the win banner and has its title in the same place, so the
  // two are only readable one at a time. The panel holds a reference to each.
  SceneObject& lose = Child(scene, card, "LoseBanner");
  PlaceRect(lose, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  SceneObject& loseTitle = Child(scene, lose, "Title");
  PlaceRect(loseTitle, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {800, 140});
  Label(loseTitle, "Out-shaved!", 84, Color::FromBytes(255, 150, 140));
  auto& retry = MakeButton(scene, lose, "Retry", "Retry", {0, -120}, Color::FromBytes(255, 170, 60));
  auto& loseNext = MakeButton(scene, lose, "Skip", "Next level", {0, -280}, Color{1.0f, 1.0f, 1.0f, 0.35f});
  panel.loseBanner = &lose;

  // "Skip" after a loss is in the same list as "Next" after a win; only "Retry" counts as a
  // restart. `MakeButton` attaches no action, so a further button has to be put into one of these
  // lists too.
  panel.nextButtons = {platform::Ref<platform::ui::Button>(&winNext), platform::Ref<platform::ui::Button>(&loseNext)};
  panel.restartButtons = {platform::Ref<platform::ui::Button>(&retry)};
}

void BuildLevelBars(platform::Scene& scene, SceneObject& canvas) {
  // The block of five levels: a line with a mark per level.
  SceneObject& block = Child(scene, canvas, "LevelBlockBar");
  PlaceRect(block, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -70}, {640, 22});
  Picture(block, "rounded", Color{0.0f, 0.0f, 0.0f, 0.3f});
  SceneObject& fill = Child(scene, block, "Fill");
  PlaceRect(fill, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto& fillImage = Picture(fill, "rounded", Color::FromBytes(255, 214, 90));
  fillImage.type = platform::ui::ImageType::Filled;
  fillImage.fillMethod = platform::ui::FillMethod::Horizontal;
  auto& bar = block.AddComponent<lm::GlobalLevelProgressBar>();
  bar.progressBarImage = &fillImage;
  for (int i = 0; i < 5; ++i) {
    SceneObject& mark = Child(scene, block, ("Mark" + std::to_string(i + 1)).c_str());
    // Dividing by 4 for five marks puts the first and the last on the ends of the line: across 640
    // the centres are at 0, 160, 320, 480 and 640. A different number of marks needs a different
    // divisor.
    PlaceRect(mark, {static_cast<float>(i) / 4.0f, 0.5f}, {static_cast<float>(i) / 4.0f, 0.5f}, {0.5f, 0.5f}, {0, 0},
              {74, 74});
    Picture(mark, "circle", Color::FromBytes(70, 80, 120));
    // Number, crown and star share the same spot on the mark, and the entry gives the bar access
    // to each of them. Entries are added from left to right.
    lm::GlobalLevelProgressBar::GlobalLevelProgressBarBlock entry;
    SceneObject& number = Child(scene, mark, "Number");
    PlaceRect(number, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    entry.levelText = &Label(number, std::to_string(i + 1), 38);
    SceneObject& boss = Child(scene, mark, "Boss");
    PlaceRect(boss, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-14, -14});
    entry.bossImage = &Picture(boss, "crown", Color::FromBytes(255, 90, 90));
    SceneObject& bonus = Child(scene, mark, "Bonus");
    PlaceRect(bonus, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-14, -14});
    entry.bonusImage = &Picture(bonus, "star", Color::FromBytes(255, 220, 80));
    bar.progressBlocks.push_back(entry);
  }

  // The current level's number, under a caption.
  SceneObject& level = Child(scene, canvas, "LevelBar");
  PlaceRect(level, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -140}, {360, 70});
  // The alpha is 0: the bar component gets an image to refer to, but only the caption and the
  // number are visible.
  auto& levelFill = Picture(level, "rounded", Color{0.0f, 0.0f, 0.0f, 0.0f});
  auto& levelBar = level.AddComponent<lm::LevelProgressBar>();
  levelBar.progressBarImage = &levelFill;
  SceneObject& caption = Child(scene, level, "Caption");
  // Caption and number each take half of the 360 width, shifted 10 away from the middle and
  // aligned towards it. The gap of 20 therefore stays in place when the number grows from 9 to 10.
  PlaceRect(caption, {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {-10, 0}, {0, 0});
  Label(caption, "LEVEL", 40, Color{1.0f, 1.0f, 1.0f, 0.85f}).horizontalAlign = platform::ui::HorizontalAlign::Right;
  SceneObject& number = Child(scene, level, "Number");
  PlaceRect(number, {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {10, 0}, {0, 0});
  auto& numberText = Label(number, "1", 48);
  numberText.horizontalAlign = platform::ui::HorizontalAlign::Left;
  levelBar.levelNumber = &numberText;
}

void BuildTapPrompt(platform::Scene& scene, SceneObject& canvas) {
  SceneObject& prompt = Child(scene, canvas, "TapToStart");
  PlaceRect(prompt, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -260}, {760, 300});
  SceneObject& hand = Child(scene, prompt, "Ring");
  PlaceRect(hand, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {150, 150});
  Picture(hand, "ring", Color{1.0f, 1.0f, 1.0f, 0.9f});
  SceneObject& text = Child(scene, prompt, "Label");
  // Of the prompt's height of 300, the ring takes the top 150 and the label the span from 20 to
  // 130, leaving 20 between them.
  PlaceRect(text, {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 110});
  Label(text, "Tap to start", 76);
  prompt.AddComponent<lm::StartOnClick>();
}

}  // namespace

// The match must already have its camera, surface and canvas. The services object is looked up by
// name before anything is added, so when it is absent the exception leaves the scene unchanged.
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
  // `human` is the position of the camera's parent. For a camera without one it is a point one
  // step forward of the surface, which keeps the direction below from being a zero vector.
  const Vector3 center = match.surface->GetTransform().Position();
  const Vector3 out = platform::Normalized(human - center);
  const float distance = glm::length(human - center) * 3.2f + 10.0f;
  // With the human 10 away from the centre at the same height, the distance is 10 * 3.2 + 10 = 42,
  // and adding 0.6 of up tilts the direction by about 31 degrees: the view is roughly 36.0 out and
  // 21.6 up. The sum is normalized again so that the distance stays 42.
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
  // The preloader holds a pointer to the manager, so the manager is added first.
  flow.AddComponent<lm::Preloader>().levelManager = &manager;
  // The publisher's layer lives for the whole run: it is made once, here.
  scene.CreateObject("PublisherServices").AddComponent<Services::PublisherServices>();
  BuildPreloaderAds(scene);
}

}  // namespace shearball
