#include "gameplay/match/match_builder.h"

#include "core/delay_handler.h"
#include "core/observer.h"
#include "gameplay/hair/hair_unit.h"
#include "gameplay/hair/placement.h"
#include "gameplay/match/autopilot.h"
#include "gameplay/match/cameras.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/score_panel.h"
#include "gameplay/match/timer_panel.h"
#include "gameplay/player/input.h"
#include "gameplay/player/movement.h"
#include "gameplay/player/score_visuals.h"
#include "platform/graphics/animator.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/renderer.h"
#include "platform/mesh/procedural.h"
#include "platform/physics/colliders.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <cmath>

namespace GameCore {

using platform::Color;
using platform::SceneObject;
using platform::Vector3;
using Templates::EntitySystem::Entity;
using Templates::EntitySystem::UpdatePriorityEnum;

std::vector<PlayerSpec> MatchConfig::DefaultPlayers() {
  return {
      {"You", Color::FromBytes(64, 160, 255), true, 4.0f},
      {"Rival 1", Color::FromBytes(255, 96, 96), false, 4.0f},
      {"Rival 2", Color::FromBytes(255, 196, 64), false, 4.0f},
      {"Rival 3", Color::FromBytes(120, 220, 120), false, 4.0f},
  };
}

int HairSiteDetail(int hairCount) {
  const double d = std::sqrt(std::max(0.0, (hairCount - 2) / 10.0));
  return std::max(1, static_cast<int>(std::lround(d)));
}

int HairSiteCount(int hairCount) {
  const int d = HairSiteDetail(hairCount);
  return 10 * d * d + 2;
}

std::shared_ptr<const platform::Mesh> MakeSurfaceMesh(const MatchConfig& config) {
  platform::meshes::SphereParams p;
  p.radius = config.surfaceRadius;
  p.detail = config.surfaceDetail;
  return std::make_shared<const platform::Mesh>(platform::meshes::Sphere(p));
}

std::unique_ptr<SceneObject> MakeHairTemplate(float triggerRadius) {
  auto unit = std::make_unique<SceneObject>("HairUnit");
  auto& collider = unit->AddComponent<platform::SphereCollider>();
  collider.isTrigger = true;
  collider.radius = triggerRadius;
  auto& effect = unit->AddComponent<platform::ParticleSystem>();
  effect.color = Color::FromBytes(250, 230, 190);
  unit->AddComponent<Hairs::HairData>();
  unit->AddComponent<Hairs::HairTrigger>();
  auto& slice = unit->AddComponent<Hairs::HairSlice>();
  unit->AddComponent<Hairs::HairPositioning>();
  unit->AddComponent<Entity>();

  // The unit is its own strand: a cut hides the whole unit (its trigger leaves the
  // physics world with it), while the burst, once played, flies on.
  platform::Material hair;
  hair.shader = "hair";
  hair.color = Color::FromBytes(92, 60, 40);
  unit->AddComponent<platform::MeshFilter>().meshName = "strand";
  unit->AddComponent<platform::MeshRenderer>().SetMaterials({hair});
  slice._hairs = {platform::Ref<SceneObject>(unit.get())};
  slice._sliceEffect = &effect;
  return unit;
}

namespace {
using platform::Vector2;
using platform::ui::RectTransform;

RectTransform& Rect(SceneObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
  auto* rt = o.GetComponent<RectTransform>();
  if (!rt) rt = &o.AddComponent<RectTransform>();
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot(pivot);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return *rt;
}

platform::ui::Text& Label(SceneObject& o, float size, Color color) {
  auto& text = o.AddComponent<platform::ui::Text>();
  text.fontSize = size;
  text.color = color;
  text.bold = true;
  return text;
}
}  // namespace

std::unique_ptr<SceneObject> MakeScoreRowTemplate() {
  auto row = std::make_unique<SceneObject>("ScoreRow");
  Rect(*row, {0, 1}, {0, 1}, {0.5f, 0.5f}, {180, -50}, {320, 68});
  auto& back = row->AddComponent<platform::ui::Image>();
  back.sprite = "rounded";
  back.color = Color{0.0f, 0.0f, 0.0f, 0.35f};
  back.raycastTarget = false;
  SceneObject& label = row->CreateChild("Label");
  Rect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {12, 0}, {-40, 0});
  auto& text = Label(label, 36, Color::White());
  text.horizontalAlign = platform::ui::HorizontalAlign::Left;
  SceneObject& crown = row->CreateChild("Crown");
  Rect(crown, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {-6, 22}, {56, 48});
  auto& crownImage = crown.AddComponent<platform::ui::Image>();
  crownImage.sprite = "crown";
  crownImage.color = Color::FromBytes(255, 208, 64);
  crownImage.raycastTarget = false;
  auto& element = row->AddComponent<UI::ScorePanelElement>();
  element._text = &text;
  element._crown = &crownImage;
  element._panel = row->GetComponent<RectTransform>();
  return row;
}

MatchTemplates MatchTemplates::Make(const MatchConfig& config) {
  MatchTemplates t;
  t.hair = MakeHairTemplate(config.hairRadius);
  t.scoreRow = MakeScoreRowTemplate();
  return t;
}

Entity& BuildPlayer(platform::Scene& scene, const PlayerSpec& spec, SceneObject& center, const Vector3& position,
                    float bladeRadius) {
  SceneObject& root = scene.CreateObject(spec.name);
  root.GetTransform().SetPosition(position);
  const Vector3 up = platform::Normalized(position - center.GetTransform().Position());
  root.GetTransform().SetRotation(platform::LookRotation(platform::Cross(up, platform::vec::Left), up));

  SceneObject& model = scene.CreateObject("Model", &root.GetTransform());
  model.AddComponent<platform::MeshFilter>().meshName = "player";
  auto& renderer = model.AddComponent<platform::MeshRenderer>();
  auto& animator = model.AddComponent<platform::Animator>();
  auto& rotate = model.AddComponent<Player::PlayerRotate>();
  rotate.Set(&model, 8.0f);

  SceneObject& blade = scene.CreateObject("Blade", &model.GetTransform());
  blade.SetTag("Player");
  blade.GetTransform().SetLocalPosition({0.0f, 0.15f, 0.55f});
  blade.AddComponent<platform::MeshFilter>().meshName = "blade";
  blade.AddComponent<platform::MeshRenderer>();
  auto& bladeCollider = blade.AddComponent<platform::SphereCollider>();
  bladeCollider.radius = bladeRadius;
  bladeCollider.moving = true;
  auto& score = blade.AddComponent<Player::PlayerScore>();

  // Input first, then the step, the surface alignment, the heading and the animation.
  if (spec.human) {
    root.AddComponent<Player::InputJoystick>().SetPriority(UpdatePriorityEnum::High);
  } else {
    root.AddComponent<Player::inputAi>().SetPriority(UpdatePriorityEnum::High);
  }
  root.AddComponent<Player::InputData>();
  auto& positioning = root.AddComponent<Player::PlayerSurfacePositioning>();
  positioning.SetCenterGround(&center);
  auto& move = root.AddComponent<Player::PlayerMove>();
  move.Set(&root, &root, spec.speed);
  auto& surfaceRotation = root.AddComponent<Player::PlayerSurfaceRotation>();
  surfaceRotation.Set(&root, 6.0f);
  rotate.SetPriority(UpdatePriorityEnum::Low);
  auto& visual = root.AddComponent<Player::PlayerVisual>();
  visual.renderers = {platform::Ref<platform::MeshRenderer>(&renderer)};
  auto& anim = root.AddComponent<Player::PlayerAnimator>();
  anim.SetAnimator(&animator);
  anim.SetPriority(UpdatePriorityEnum::Low);

  Entity& entity = root.AddComponent<Entity>();
  entity.EditorComponents() = {platform::Ref<Templates::EntitySystem::EntityComponent>(&rotate),
                               platform::Ref<Templates::EntitySystem::EntityComponent>(&score)};
  return entity;
}

BuiltMatch BuildMatch(platform::Scene& scene, const MatchConfig& config, const MatchTemplates& templates) {
  platform::Runtime& rt = scene.GetRuntime();
  BuiltMatch built;

  SceneObject& services = scene.CreateObject("Services");
  services.AddComponent<Templates::Observer>();
  services.AddComponent<Templates::DelayHandler>();

  auto mesh = MakeSurfaceMesh(config);
  rt.Service<platform::MeshLibrary>().Add("surface", mesh);
  SceneObject& surface = scene.CreateObject("Surface");
  surface.SetLayer(3);
  surface.AddComponent<platform::MeshFilter>().meshName = "surface";
  platform::Material ground;
  ground.color = Color::FromBytes(244, 170, 150);
  surface.AddComponent<platform::MeshRenderer>().SetMaterials({ground});
  surface.AddComponent<platform::MeshCollider>();
  built.surface = &surface;

  // Players spread around the equator, each facing along the surface.
  GameManager& manager = services.AddComponent<GameManager>();
  const float r = config.surfaceRadius;
  const size_t count = config.players.size();
  for (size_t i = 0; i < count; ++i) {
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    const Vector3 at(std::sin(angle) * r, 0.0f, std::cos(angle) * r);
    Entity& e = BuildPlayer(scene, config.players[i], surface, at, config.bladeRadius);
    built.players.emplace_back(&e);
    PlayerData data;
    data._playerEntity = &e;
    data._color = config.players[i].color;
    data._isMainPlayer = config.players[i].human;
    data._name = config.players[i].name;
    manager._playersDatas.push_back(data);
  }

  // Hair over the vertices of a placement sphere as dense as the units asked for, by the
  // authoring tool itself; each unit snaps onto the surface when the match starts.
  platform::meshes::SphereParams sites;
  sites.radius = config.surfaceRadius;
  sites.detail = HairSiteDetail(config.hairCount);
  SceneObject& siteHolder = scene.CreateObject("HairSites");
  siteHolder.AddComponent<platform::MeshFilter>().SetMesh(
      std::make_shared<const platform::Mesh>(platform::meshes::Sphere(sites)));
  SceneObject& hairs = scene.CreateObject("Hairs");
  auto& generator = hairs.AddComponent<Hairs::HairsGenerate>();
  generator._meshFilter = siteHolder.GetComponent<platform::MeshFilter>();
  generator._hairTemplate = templates.hair.get();
  generator._count = static_cast<float>(HairSiteCount(config.hairCount));
  generator.OnGenerate();
  built.hairs = &hairs;

  SceneObject& camera = scene.CreateObject("Main Camera");
  camera.SetTag(platform::Camera::kMainCameraTag);
  camera.AddComponent<platform::Camera>();
  if (!built.players.empty()) {
    const Vector3 humanAt = built.players.front()->GetTransform().Position();
    camera.GetTransform().SetPosition(humanAt * 2.2f + Vector3(0.0f, r * 0.6f, 0.0f));
    auto& follow = camera.AddComponent<TargetCam>();
    follow.SetTarget(&built.players.front()->GetSceneObject());
  }
  built.camera = &camera;

  // Screen: joystick over the lower part, clock at the top, score board at the top left.
  SceneObject& canvasObject = scene.CreateObject("Canvas");
  canvasObject.AddComponent<RectTransform>();
  canvasObject.AddComponent<platform::ui::Canvas>();
  built.canvas = &canvasObject;

  SceneObject& stickObject = scene.CreateObject("Joystick", &canvasObject.GetTransform());
  Rect(stickObject, {0, 0}, {1, 0.6f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto& stick = stickObject.AddComponent<platform::ui::Joystick>();
  built.joystick = &stickObject;

  SceneObject& clock = scene.CreateObject("Timer", &canvasObject.GetTransform());
  Rect(clock, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -40}, {420, 90});
  auto& timer = clock.AddComponent<UI::TimerPanel>();
  timer._text = &Label(clock, 64, Color::White());
  timer._time = config.matchLength;

  SceneObject& board = scene.CreateObject("ScorePanel", &canvasObject.GetTransform());
  Rect(board, {0, 1}, {0, 1}, {0, 1}, {30, -150}, {400, 400});
  auto& panel = board.AddComponent<UI::ScorePanel>();
  panel._rowTemplate = templates.scoreRow.get();

  for (size_t i = 0; i < count; ++i) {
    if (!config.players[i].human) continue;
    Entity& human = *built.players[i];
    if (auto* source = human.GetSceneObject().GetComponent<Player::InputJoystick>()) source->SetJoystick(&stick);
    if (config.autopilot) {
      auto& pilot = human.GetSceneObject().AddComponent<Autopilot>();
      pilot.joystick = &stick;
      pilot.body = &human.GetSceneObject();
      pilot.sampleSize = config.autopilotSkill;
    }
  }
  return built;
}

}  // namespace GameCore
