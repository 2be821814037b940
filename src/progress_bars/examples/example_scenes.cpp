/*
 * Builds the example scenes in code: a menu, two line bars, a world-object bar and a stage bar.
 * `BuildExampleScene` picks a builder by name; each builder makes a camera and a canvas, fills the
 * canvas from the shared building blocks, and connects bars and controllers. Scene names become
 * indexes through `indexOf` while a scene is being built, and the buttons store those numbers. The
 * stage scene also needs the point template, which the caller makes first with
 * `MakeStagePointTemplate` and passes in.
 */
#include "progress_bars/examples/example_scenes.h"

#include "platform/graphics/animator.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/renderer.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress_bars/examples/example_controllers.h"
#include "progress_bars/examples/log_panel.h"
#include "progress_bars/examples/pop_animation.h"
#include "progress_bars/examples/small_components.h"
#include "progress_bars/examples/stage_controller.h"
#include "progress_bars/stage_points_row.h"

#include <stdexcept>
#include <string>

// Sections: [SECTION] Building blocks, [SECTION] Menu, [SECTION] Line bars,
// [SECTION] World-object bar, [SECTION] Stage bar, [SECTION] Entry points.

namespace ProgressBars::Examples {

namespace {

using platform::Color;
using platform::SceneObject;
using platform::Vector2;
using platform::Vector3;
namespace ui = platform::ui;
using platform::ui::HorizontalAlign;
using platform::ui::PlaceRect;
using platform::ui::VerticalAlign;

// ---------------------------------------------------------------------------
// [SECTION] Building blocks
// ---------------------------------------------------------------------------

const Color kPanel{0.06f, 0.07f, 0.13f, 0.72f};
// Lies behind the fill of a line bar and behind the row of stage points.
const Color kTrack{0.0f, 0.0f, 0.0f, 0.45f};
const Color kGreen = Color::FromBytes(90, 210, 110);
const Color kRed = Color::FromBytes(235, 80, 70);
// Used for the panel captions and for the ring of a stage point.
const Color kGold = Color::FromBytes(255, 206, 64);
// Used for secondary text: summaries, log lines, the menu's descriptions and the editor hint.
const Color kHint{1.0f, 1.0f, 1.0f, 0.8f};

// The screen elements of a scene are created under the returned object, so a builder has to call
// this before any other UI helper.
SceneObject& MakeCanvas(platform::Scene& scene) {
  SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<platform::ui::RectTransform>();
  canvas.AddComponent<platform::ui::Canvas>();
  return canvas;
}

// The view direction is `lookAt - position`, for example (0, 0, 6) from (0, 0, -6) to the origin.
// The two points must differ, and the direction must not run straight up or down, or the rotation
// is undefined.
void MakeCamera(platform::Scene& scene, Vector3 position, Vector3 lookAt) {
  SceneObject& camera = scene.CreateObject("Main Camera");
  camera.SetTag(platform::Camera::kMainCameraTag);
  auto& c = camera.AddComponent<platform::Camera>();
  c.backgroundTop = Color::FromBytes(58, 72, 128);
  c.backgroundBottom = Color::FromBytes(150, 120, 170);
  camera.GetTransform().SetPositionAndRotation(position, platform::LookRotation(lookAt - position, platform::vec::Up));
}

// A rounded button with a label that loads the scene at `sceneIndex`.
SceneObject& SceneButton(platform::Scene& scene, SceneObject& parent, const char* name, const std::string& text,
                         int32_t sceneIndex, Vector2 anchor, Vector2 position, Vector2 size, Color color) {
  SceneObject& b = ui::CreateChild(scene, parent, name);
  ui::PlaceAt(b, anchor, position, size);
  ui::AddButton(b, "rounded", color);
  // The index is stored as a plain number, so a change in the order of the scenes needs the
  // example scenes to be built again.
  b.AddComponent<NextExample>().sceneIndex = sceneIndex;
  // The label is a child that fills the button, so it follows whatever size the caller passes.
  ui::AddText(ui::CreateFillingChild(scene, b, "Label"), text, 50);
  return b;
}

// Title and one or two lines of what the scene shows, at the top of the screen.
void Heading(platform::Scene& scene, SceneObject& canvas, const std::string& title, const std::string& summary) {
  // Anchored to the middle of the top edge, so negative offsets go down. Taken as centers, -100
  // with height 110 ends at -155, exactly where the summary at -205 with height 100 begins.
  // Changing one height means moving the other text too.
  SceneObject& t = ui::CreateChild(scene, canvas, "Title");
  ui::PlaceAt(t, {0.5f, 1}, {0, -100}, {1000, 110});
  ui::AddText(t, title, 76, Color::White(), /*bold=*/true);
  SceneObject& s = ui::CreateChild(scene, canvas, "Summary");
  ui::PlaceAt(s, {0.5f, 1}, {0, -205}, {1000, 100});
  ui::AddText(s, summary, 38, kHint, /*bold=*/false);
}

// The keyboard controls: shown once the scene runs (TextControl), a hint in the file.
void Controls(platform::Scene& scene, SceneObject& canvas, const std::string& sceneName, const std::string& controls,
              float y, float height) {
  SceneObject& panel = ui::CreateChild(scene, canvas, "Controls");
  ui::PlaceAt(panel, {0.5f, 0.5f}, {0, y}, {980, height});
  ui::AddImage(panel, "rounded", kPanel);
  SceneObject& caption = ui::CreateChild(scene, panel, "Caption");
  // The anchors stretch the caption across the panel, so its width is an offset from the panel's:
  // -60 on a panel 980 wide gives 920, with 30 free on each side.
  PlaceRect(caption, {0, 1}, {1, 1}, {0.5f, 1}, {0, -18}, {-60, 60});
  ui::AddText(caption, "Keyboard", 40, kGold, /*bold=*/true, HorizontalAlign::Left);

  SceneObject& hint = ui::CreateChild(scene, panel, "EditorText");
  // Stretched in both directions and shifted down by 30 to leave room for the caption. In a panel
  // 370 high the text is 280 high, with 75 free above and 15 below. `PlayModeText` gets the same
  // rectangle because it takes this text's place.
  PlaceRect(hint, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -30}, {-60, -90});
  ui::AddText(hint, "Run this scene to see its controls:\nshearball --scene " + sceneName, 38, kHint, false,
        HorizontalAlign::Left);
  SceneObject& text = ui::CreateChild(scene, panel, "PlayModeText");
  PlaceRect(text, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -30}, {-60, -90});
  // Top alignment makes the controls start just below the caption however many lines a scene
  // passes.
  ui::AddText(text, controls, 36, Color::White(), false, HorizontalAlign::Left).verticalAlign = VerticalAlign::Top;
  // Both texts cover the same area, so one of them has to be inactive or they would be drawn over
  // each other.
  text.SetActive(false);

  auto& swap = panel.AddComponent<TextControl>();
  swap.editorText = &hint;
  swap.playModeText = &text;
}

// The last log lines, newest at the bottom.
void LogView(platform::Scene& scene, SceneObject& canvas, float y) {
  constexpr int kLines = 8;
  constexpr float kLineHeight = 40.0f;
  SceneObject& panel = ui::CreateChild(scene, canvas, "Log");
  // The height follows the line count: 100 + 8 * 40 = 420. The first line starts 72 below the top
  // and the eighth at 352, ending at 392, which leaves 28 free at the bottom. Changing `kLines`
  // keeps these margins.
  ui::PlaceAt(panel, {0.5f, 0.5f}, {0, y}, {980, 100 + kLines * kLineHeight});
  ui::AddImage(panel, "rounded", kPanel);
  SceneObject& caption = ui::CreateChild(scene, panel, "Caption");
  PlaceRect(caption, {0, 1}, {1, 1}, {0.5f, 1}, {0, -14}, {-60, 56});
  ui::AddText(caption, "Log", 40, kGold, /*bold=*/true, HorizontalAlign::Left);
  auto& log = panel.AddComponent<ExampleLogPanel>();
  log.maxCharacters = 58;
  for (int i = 0; i < kLines; ++i) {
    // The temporary string lives until the end of the full statement, so the pointer from
    // `c_str()` is valid during the call.
    SceneObject& line = ui::CreateChild(scene, panel, ("Line" + std::to_string(i + 1)).c_str());
    PlaceRect(line, {0, 1}, {1, 1}, {0.5f, 1}, {0, -72.0f - kLineHeight * static_cast<float>(i)}, {-60, kLineHeight});
    // The list is filled from top to bottom, so its first entry is the highest line on the screen.
    log.lines.emplace_back(&ui::AddText(line, "", 30, kHint, false, HorizontalAlign::Left));
  }
}

// Back to the menu and on to the next example, at the bottom of the screen.
void Navigation(platform::Scene& scene, SceneObject& canvas, const BuildIndexOf& indexOf, std::string_view next,
                const std::string& nextTitle) {
  // The two buttons mirror each other around the center: with centers at -255 and 255 and a width
  // of 450 they cover -480 to -30 and 30 to 480, a gap of 60.
  SceneButton(scene, canvas, "MenuButton", "Menu", indexOf(kExampleScenes[0]), {0.5f, 0}, {-255, 120}, {450, 130},
              Color{1.0f, 1.0f, 1.0f, 0.3f});
  SceneButton(scene, canvas, "NextButton", "Next: " + nextTitle, indexOf(next), {0.5f, 0}, {255, 120}, {450, 130},
              Color::FromBytes(80, 150, 240));
}

// A line bar's track with its filled image; returns the image.
platform::ui::Image& LineBar(platform::Scene& scene, SceneObject& parent, const char* name, const std::string& caption,
                             float y, Color color, float width = 900) {
  // The caption is a sibling of the track, not its child. Its center is 70 above the track's, so
  // with heights of 56 and 70 there are 7 units between them.
  SceneObject& label = ui::CreateChild(scene, parent, (std::string(name) + "Caption").c_str());
  ui::PlaceAt(label, {0.5f, 0.5f}, {0, y + 70}, {width, 56});
  ui::AddText(label, caption, 38, Color::White(), /*bold=*/true, HorizontalAlign::Left);
  SceneObject& track = ui::CreateChild(scene, parent, name);
  ui::PlaceAt(track, {0.5f, 0.5f}, {0, y}, {width, 70});
  ui::AddImage(track, "rounded", kTrack);
  // The fill is a child of the track. Callers rely on this: they go from the returned image to its
  // parent to put the bar component on the track.
  SceneObject& fill = ui::CreateChild(scene, track, "Fill");
  ui::FillParent(fill, 9.0f);
  auto& image = ui::AddImage(fill, "", color);
  // The filled type lets the image itself show a part of its width, so the fill object need not be
  // resized.
  image.type = platform::ui::ImageType::Filled;
  image.fillMethod = platform::ui::FillMethod::Horizontal;
  return image;
}

// ---------------------------------------------------------------------------
// [SECTION] Menu
// ---------------------------------------------------------------------------

struct MenuEntry {
  // Looked up through `indexOf`, and also the prefix of the entry's object names, so it should
  // differ between entries.
  std::string_view scene;
  const char* title;
  // Shown under the button: a line about the scene, then the keys to use.
  const char* keys;
};
// The order here is the order down the screen. The menu scene itself, `kExampleScenes[0]`, has no
// entry.
constexpr MenuEntry kMenu[] = {
    {kExampleScenes[1], "Line bars", "Two scene line bars fed through their static lists.\nHold D, A, Q or E."},
    {kExampleScenes[2], "World-object bar", "A health bar its owner calls directly.\nHold Z or C."},
    {kExampleScenes[3], "Stage bar", "A row of stage points with a random restart.\nPress D or A."},
};

void BuildMenu(platform::Scene& scene, const BuildIndexOf& indexOf) {
  MakeCamera(scene, {0, 0, -6}, {0, 0, 0});
  SceneObject& canvas = MakeCanvas(scene);
  Heading(scene, canvas, "Progress bar examples", "Each example drives its bars from the keyboard\nand logs their finish.");
  // The buttons stand at 470, 130 and -210. Each description is centered 135 below its button,
  // which leaves 10 units between a button 140 high and a text 110 high. A fourth entry would land
  // at -550, so the spacing has to be checked before one is added.
  float y = 470.0f;
  for (const MenuEntry& e : kMenu) {
    SceneButton(scene, canvas, (std::string(e.scene) + "Button").c_str(), e.title, indexOf(e.scene), {0.5f, 0.5f},
                {0, y}, {640, 140}, Color::FromBytes(80, 150, 240));
    SceneObject& about = ui::CreateChild(scene, canvas, (std::string(e.scene) + "About").c_str());
    ui::PlaceAt(about, {0.5f, 0.5f}, {0, y - 135}, {1000, 110});
    ui::AddText(about, e.keys, 36, kHint, /*bold=*/false);
    y -= 340.0f;
  }
  // The index is 0 itself, not the result of a lookup, so this button loads whatever scene stands
  // first in the build order.
  SceneButton(scene, canvas, "PlayButton", "Play Shearball", 0, {0.5f, 0}, {0, 120}, {560, 130},
              Color{1.0f, 1.0f, 1.0f, 0.3f});

  // A record list in the file: how SomeClass's fields look there.
  SceneObject& data = scene.CreateObject("SomeData");
  auto& some = data.AddComponent<SomeClass>();
  // The records refer to objects of this same scene, one of them to the object that holds the
  // list.
  some.someDataList = {{1, &canvas, SomeType::Type1}, {2, &data, SomeType::Type2}};
  some.someObjects = {&canvas, &data};
}

// ---------------------------------------------------------------------------
// [SECTION] Line bars
// ---------------------------------------------------------------------------

void BuildLineBars(platform::Scene& scene, const BuildIndexOf& indexOf) {
  MakeCamera(scene, {0, 0, -6}, {0, 0, 0});
  SceneObject& canvas = MakeCanvas(scene);
  Heading(scene, canvas, "Line bars", "A driver without a reference to either bar\nraises their static lists.");
  auto& green = LineBar(scene, canvas, "GreenBar", "Green: counts up from 0 to 100", 560, kGreen);
  // The returned image sits on the fill object, so its parent's owner is the track, and the bar
  // component is added there.
  green.GetSceneObject().GetTransform().Parent()->Owner().AddComponent<FirstExampleProgressBar>().progressBarImage =
      &green;
  auto& red = LineBar(scene, canvas, "RedBar", "Red: starts full at 100, counts down", 350, kRed);
  // Kept in a variable because the smoothing is set below; the green bar keeps its defaults.
  auto& redBar = red.GetSceneObject().GetTransform().Parent()->Owner().AddComponent<SecondExampleProgressBar>();
  redBar.progressBarImage = &red;
  // The red fill glides after a jump (Q, E); its finish is still logged at once.
  redBar.smoothType = SmoothType::VisuallyOnly;
  redBar.smoothDuration = 1.0f;

  // The panel is centered at 20 and is 370 high, so it reaches down to -165. The log below,
  // centered at -440 and 420 high, starts at -230. A longer text needs a taller panel and has 65
  // units to grow into.
  Controls(scene, canvas, std::string(kExampleScenes[1]),
           "Hold D: both values rise 50 a second.\n"
           "Hold A: both fall 50 a second.\n"
           "Hold Q: both drop to 0.   Hold E: both jump to 100.\n"
           "Green finishes at 100, red at 0, each once: a\n"
           "finished bar stays finished. Red's fill glides\n"
           "after a jump (smoothing VisuallyOnly).",
           20, 370);
  LogView(scene, canvas, -440);
  Navigation(scene, canvas, indexOf, kExampleScenes[2], "World bar");
  // The controller needs no reference because it reaches the bars through their types. A second
  // bar of either type would share the same lists and receive the same values.
  scene.CreateObject("ExampleController").AddComponent<ExampleController>();
}

// ---------------------------------------------------------------------------
// [SECTION] World-object bar
// ---------------------------------------------------------------------------

void BuildWorldObjectBar(platform::Scene& scene, const BuildIndexOf& indexOf) {
  // The view is aimed at a height of -0.45 while the body stands at 0.25, so the character appears
  // above the middle of the picture.
  MakeCamera(scene, {0, 0.6f, 7.0f}, {0, -0.45f, 0});  // in front of the character
  // The character the health bar belongs to: it swings, its blade spins.
  SceneObject& body = scene.CreateObject("Character");
  body.GetTransform().SetPosition({0, 0.25f, 0});
  body.GetTransform().SetLocalScale({1.4f, 1.4f, 1.4f});
  body.AddComponent<platform::MeshFilter>().meshName = "player";
  body.AddComponent<platform::MeshRenderer>().SetMaterials({{Color::FromBytes(64, 160, 255), "lit", 0.4f}});
  body.AddComponent<SimpleRot>();
  // The blade is a child of the body, so it takes part in the swing and in the scale: its local
  // offset of 0.15 up and 0.55 forward becomes 0.21 and 0.77 at scale 1.4.
  SceneObject& blade = scene.CreateObject("Blade", &body.GetTransform());
  blade.GetTransform().SetLocalPosition({0.0f, 0.15f, 0.55f});
  blade.AddComponent<platform::MeshFilter>().meshName = "blade";
  blade.AddComponent<platform::MeshRenderer>().SetMaterials({{Color::FromBytes(220, 225, 235), "lit", 0.7f}});
  blade.AddComponent<Rotate_self>().speed = 240.0f;

  SceneObject& canvas = MakeCanvas(scene);
  Heading(scene, canvas, "World-object bar", "The character's owner holds its health bar\nand calls it directly.");
  // The first 560 is the vertical position on the canvas, the last is the width, which replaces
  // the default of 900.
  auto& fill = LineBar(scene, canvas, "HealthBar", "Health: full, counts down", 560, kRed, 560);
  SceneObject& track = fill.GetSceneObject().GetTransform().Parent()->Owner();
  auto& bar = track.AddComponent<ExampleGOProgressBar>();
  bar.progressBarImage = &fill;

  Controls(scene, canvas, std::string(kExampleScenes[2]),
           "Hold Z: health falls 50 a second.\n"
           "Hold C: health rises 50 a second.\n"
           "At 0 the bar calls its owner's Death once;\n"
           "it stays finished however the health moves on.",
           -60, 320);
  LogView(scene, canvas, -450);
  // This reference is the controller's only way to the bar, so the bar has to exist first. Without
  // it the controller logs an error when enabled and ignores the keys.
  scene.CreateObject("ExampleGOController").AddComponent<ExampleGOController>().exampleBar = &bar;
  Navigation(scene, canvas, indexOf, kExampleScenes[3], "Stage bar");
}

// ---------------------------------------------------------------------------
// [SECTION] Stage bar
// ---------------------------------------------------------------------------

void BuildStageBar(platform::Scene& scene, const BuildIndexOf& indexOf, const SceneObject& stagePoint) {
  MakeCamera(scene, {0, 0, -6}, {0, 0, 0});
  SceneObject& canvas = MakeCanvas(scene);
  Heading(scene, canvas, "Stage bar", "One point per stage: to come, current, complete.");
  SceneObject& row = ui::CreateChild(scene, canvas, "StagePoints");
  ui::PlaceAt(row, {0.5f, 0.5f}, {0, 520}, {1000, 150});
  ui::AddImage(row, "rounded", kTrack);
  // The row carries both the `StagePointsRow` and the stage bar, and it is also the panel named as
  // the parent of the points.
  row.AddComponent<StagePointsRow>();
  auto& bar = row.AddComponent<ExampleStageBar>();
  // The cast only drops `const` to fit the field; nothing in this function changes the template.
  // The object belongs to the caller and is not created in this scene.
  bar.stagePointImageTemplate = const_cast<SceneObject*>(&stagePoint);
  bar.stagePointsParentPanel = &row;
  // Takes effect together with the template's `PopAnimation` and the state hash that
  // `ExampleStageBar` sets when it is created.
  bar.Animate = true;

  SceneObject& legend = ui::CreateChild(scene, canvas, "Legend");
  ui::PlaceAt(legend, {0.5f, 0.5f}, {0, 380}, {1000, 60});
  ui::AddText(legend, "ring: to come    dot: current    star: complete", 36, kHint, /*bold=*/false);

  Controls(scene, canvas, std::string(kExampleScenes[3]),
           "Press D: one stage on.   Press A: one back.\n"
           "The first bar has 10 stages. Completing the\n"
           "last logs Win!; half a second later the bar\n"
           "starts again with 2 to 9 stages.",
           60, 300);
  LogView(scene, canvas, -400);
  scene.CreateObject("StageController").AddComponent<StageController>();
  // The last example leads back to the first, so the Next buttons run in a circle and leave out
  // the menu.
  Navigation(scene, canvas, indexOf, kExampleScenes[1], "Line bars");
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Entry points
// ---------------------------------------------------------------------------

std::unique_ptr<SceneObject> MakeStagePointTemplate() {
  // Made outside any scene and owned by the caller through the returned pointer. At 76 units wide,
  // ten points take 760 of the row's 1000, so a larger point or more stages can outgrow the row.
  auto root = std::make_unique<SceneObject>(platform::Name("StagePoint"));
  ui::PlaceAt(*root, {0.5f, 0.5f}, {0, 0}, {76, 76});
  ui::AddImage(*root, "ring", kGold);
  root->AddComponent<platform::Animator>();
  // Must be the same text that `ExampleStageBar::OnCreated` hashes; if the two differ, the bar
  // asks for a state that this animation does not answer to.
  root->AddComponent<PopAnimation>().stateName = "StageComplete";
  return root;
}

// Adds to the scene without clearing it, so a second call on the same scene would create the
// objects twice. An unknown name throws before anything is added. Only the stage scene uses
// `stagePoint`, but the caller must pass one for each name.
void BuildExampleScene(platform::Scene& scene, std::string_view name, const BuildIndexOf& indexOf,
                       const SceneObject& stagePoint) {
  if (name == kExampleScenes[0]) return BuildMenu(scene, indexOf);
  if (name == kExampleScenes[1]) return BuildLineBars(scene, indexOf);
  if (name == kExampleScenes[2]) return BuildWorldObjectBar(scene, indexOf);
  if (name == kExampleScenes[3]) return BuildStageBar(scene, indexOf, stagePoint);
  throw std::invalid_argument("'" + std::string(name) + "' is not an example scene");
}

}  // namespace ProgressBars::Examples
