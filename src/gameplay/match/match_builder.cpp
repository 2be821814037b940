/*
 * Assembles a playable match in a scene from a configuration and two templates, a hair unit and a
 * score row. The surface is built first because its vertices place the players; a second mesh of
 * the same shape, its detail chosen to match the wanted hair count, supplies the hair sites.
 * Camera and screen follow, and the joystick is handed to the human's input only at the end, since
 * the players exist before it does. The autopilot is attached last because it looks for an input
 * that already has its joystick.
 */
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
#include "platform/graphics/renderer.h"
#include "platform/mesh/procedural.h"
#include "platform/physics/colliders.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <cmath>
#include <limits>

namespace GameCore {

using platform::Color;
using platform::SceneObject;
using platform::SurfaceShape;
using platform::Vector2;
using platform::Vector3;
using platform::ui::RectTransform;
using Templates::EntitySystem::Entity;
using Templates::EntitySystem::UpdatePriorityEnum;

// ---------------------------------------------------------------------------
// [SECTION] Configuration
// ---------------------------------------------------------------------------

std::vector<PlayerSpec> MatchConfig::DefaultPlayers() {
  // The roster order matters: it fixes the place of each player around the surface and the order
  // of the manager's list. The fields are name, colour, whether human, and speed.
  return {
      {"You", Color::FromBytes(64, 160, 255), true, 4.0f},
      {"Rival 1", Color::FromBytes(255, 96, 96), false, 4.0f},
      {"Rival 2", Color::FromBytes(255, 196, 64), false, 4.0f},
      {"Rival 3", Color::FromBytes(120, 220, 120), false, 4.0f},
  };
}

MatchConfig MatchConfig::Sphere(float radius, int hairCount) {
  MatchConfig c;
  c.surface.shape = SurfaceShape::Sphere;
  c.surface.radius = radius;
  c.hairCount = hairCount;
  return c;
}

// Copies the parameters of all shapes, whichever one is selected. A parameter that changes a mesh
// must also reach `VertexCount` and `MakeSurfaceMesh`, or the counted, built and in-scene meshes
// would no longer agree.
void SurfaceSpec::ApplyTo(platform::ProceduralMesh& m) const {
  m.shape = shape;
  m.radius = radius;
  m.radii = radii;
  m.size = size;
  m.cornerRadius = cornerRadius;
  m.cylinderHeight = cylinderHeight;
  m.majorRadius = majorRadius;
  m.minorRadius = minorRadius;
  m.amplitude = amplitude;
  m.frequency = frequency;
  m.seed = seed;
  m.detail = detail;
}

namespace {
// Takes the vertex count from the mesh library's `Counts`, with the same parameters
// `MakeSurfaceMesh` passes to the builders. `HairSites` calls this up to twice per detail it
// tries.
size_t VertexCount(const SurfaceSpec& s) {
  namespace m = platform::meshes;
  switch (s.shape) {
    case SurfaceShape::Sphere: return m::Counts(m::SphereParams{s.radius, s.detail}).vertices;
    case SurfaceShape::Ellipsoid: return m::Counts(m::EllipsoidParams{s.radii, s.detail}).vertices;
    case SurfaceShape::Blob:
      return m::Counts(m::BlobParams{s.radius, s.amplitude, s.frequency, static_cast<uint64_t>(s.seed), s.detail})
          .vertices;
    case SurfaceShape::RoundedBox: return m::Counts(m::RoundedBoxParams{s.size, s.cornerRadius, s.detail}).vertices;
    case SurfaceShape::Capsule: return m::Counts(m::CapsuleParams{s.radius, s.cylinderHeight, s.detail}).vertices;
    case SurfaceShape::Torus: return m::Counts(m::TorusParams{s.majorRadius, s.minorRadius, s.detail}).vertices;
  }
  // Reached only by a shape value without a case above; a new shape needs a case both here and in
  // `MakeSurfaceMesh`.
  return 0;
}
}  // namespace

// Keeps the shape and size of `surface` and replaces only its detail, so the sites lie on the same
// form however finely the visible mesh is divided.
SurfaceSpec HairSites(const SurfaceSpec& surface, int hairCount) {
  // Vertex counts grow with the square of the detail: step until the nearest is passed.
  SurfaceSpec sites = surface;
  const bool geodesic = surface.shape == SurfaceShape::Sphere || surface.shape == SurfaceShape::Ellipsoid ||
                        surface.shape == SurfaceShape::Blob;
  // The search starts at detail 1 for the sphere-like shapes and at 2 for the others. This is also
  // the smallest result, so even a count of 0 yields a mesh with vertices.
  int best = geodesic ? 1 : 2;
  double bestError = std::numeric_limits<double>::max();
  for (int d = best; d <= 1024; ++d) {
    sites.detail = d;
    const double error = std::fabs(static_cast<double>(VertexCount(sites)) - hairCount);
    // Strictly smaller, so a tie keeps the coarser detail. Suppose 100 units are wanted and two
    // successive details give 90 and 160 vertices: the errors are 10 and 60, the first stays best,
    // and the search ends because 160 is past the goal.
    if (error < bestError) {
      bestError = error;
      best = d;
    } else if (static_cast<double>(VertexCount(sites)) > hairCount) {
      // Past the goal the error can only grow, as the counts rise with the detail. Below the goal
      // the loop goes on, at most to detail 1024.
      break;
    }
  }
  sites.detail = best;
  return sites;
}

// The number of units the surface really offers, which may lie above or below `hairCount`: in the
// example of 90 and 160 vertices for 100 wanted units, it is 90.
int HairSiteCount(const SurfaceSpec& surface, int hairCount) {
  return static_cast<int>(VertexCount(HairSites(surface, hairCount)));
}

// Answers for a default `SurfaceSpec`. Another shape can need a different detail for the same
// count, so callers with their own surface go through `HairSites`.
int HairSiteDetail(int hairCount) {
  SurfaceSpec sphere;
  return HairSites(sphere, hairCount).detail;
}

int HairSiteCount(int hairCount) {
  SurfaceSpec sphere;
  return HairSiteCount(sphere, hairCount);
}

// Builds the visible surface at the detail set in the configuration, not at the one `HairSites`
// picks. The result is null for a shape value without a case.
std::shared_ptr<const platform::Mesh> MakeSurfaceMesh(const MatchConfig& config) {
  namespace m = platform::meshes;
  const SurfaceSpec& s = config.surface;
  switch (s.shape) {
    case SurfaceShape::Sphere: return std::make_shared<const platform::Mesh>(m::Sphere({s.radius, s.detail}));
    case SurfaceShape::Ellipsoid: return std::make_shared<const platform::Mesh>(m::Ellipsoid({s.radii, s.detail}));
    case SurfaceShape::Blob:
      return std::make_shared<const platform::Mesh>(
          m::Blob({s.radius, s.amplitude, s.frequency, static_cast<uint64_t>(s.seed), s.detail}));
    case SurfaceShape::RoundedBox:
      return std::make_shared<const platform::Mesh>(m::RoundedBox({s.size, s.cornerRadius, s.detail}));
    case SurfaceShape::Capsule:
      return std::make_shared<const platform::Mesh>(m::Capsule({s.radius, s.cylinderHeight, s.detail}));
    case SurfaceShape::Torus:
      return std::make_shared<const platform::Mesh>(m::Torus({s.majorRadius, s.minorRadius, s.detail}));
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] Templates
// ---------------------------------------------------------------------------

namespace {

using platform::ui::PlaceRect;
// A function reference carries no default arguments, so calls through this short name spell out
// every layout value.
constexpr auto& Rect = PlaceRect;


}  // namespace

std::unique_ptr<SceneObject> MakeHairTemplate(float triggerRadius, bool forAuthoring) {
  auto unit = std::make_unique<SceneObject>("HairUnit");
  auto& collider = unit->AddComponent<platform::SphereCollider>();
  // The unit is cut through `HairTrigger::OnTriggerEnter`, so its collider has to be a trigger,
  // one that reports a passing blade without blocking it.
  collider.isTrigger = true;
  collider.radius = triggerRadius;
  auto& effect = unit->AddComponent<platform::ParticleSystem>();
  effect.EditSettings().color = Color::FromBytes(250, 230, 190);
  // `HairTrigger` and `HairSlice` both fetch `HairData` through the entity when they start, so the
  // three belong to one unit together with the `Entity` added below.
  unit->AddComponent<Hairs::HairData>();
  unit->AddComponent<Hairs::HairTrigger>();
  auto& slice = unit->AddComponent<Hairs::HairSlice>();
  unit->AddComponent<Hairs::HairPositioning>();
  unit->AddComponent<Entity>();
  // Snaps the unit onto the surface while a level is authored; gone on the first frame of play.
  if (forAuthoring) unit->AddComponent<Hairs::HairGroupPositioning>();

  // The unit is its own strand: a cut hides the whole unit (its trigger leaves the
  // physics world with it), while the burst, once played, flies on.
  platform::Material hair;
  hair.shader = "hair";
  hair.color = Color::FromBytes(92, 60, 40);
  auto& strand = unit->AddComponent<platform::MeshRenderer>();
  strand.mesh = "strand";
  strand.SetMaterials({hair});
  // `SetSlice` switches off whatever this list holds. Both references point into the unit being
  // built, which stays at the same heap address when the pointer to it is returned.
  slice._hairs = {platform::Ref<SceneObject>(unit.get())};
  slice._sliceEffect = &effect;
  return unit;
}

std::unique_ptr<SceneObject> MakeScoreRowTemplate() {
  auto row = std::make_unique<SceneObject>("ScoreRow");
  Rect(*row, {0, 1}, {0, 1}, {0.5f, 0.5f}, {180, -50}, {320, 68});
  platform::ui::AddImage(*row, "rounded", Color{0.0f, 0.0f, 0.0f, 0.35f});
  SceneObject& label = row->CreateChild("Label");
  Rect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {12, 0}, {-40, 0});
  auto& text = platform::ui::AddText(label, "", 36, Color::White(), /*bold=*/true, platform::ui::HorizontalAlign::Left);
  SceneObject& crown = row->CreateChild("Crown");
  Rect(crown, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {-6, 22}, {56, 48});
  auto& crownImage = platform::ui::AddImage(crown, "crown", Color::FromBytes(255, 208, 64));
  // The element is handed its parts directly rather than finding them by name, so the children can
  // be renamed, but a new part must be wired here too.
  auto& element = row->AddComponent<UI::ScorePanelElement>();
  element._text = &text;
  element._crown = &crownImage;
  element._panel = row->GetComponent<RectTransform>();
  return row;
}

// The plain pointers refer to the objects owned beside them and stay valid when the result is
// moved, because moving a `unique_ptr` leaves its object in place. `BuildMatch` passes them on to
// the hair generator and the score panel, so the templates have to outlive that use.
MatchTemplates MatchTemplates::Make(const MatchConfig& config) {
  MatchTemplates t;
  t.ownedHair = MakeHairTemplate(config.hairRadius);
  t.ownedScoreRow = MakeScoreRowTemplate();
  t.hair = t.ownedHair.get();
  t.scoreRow = t.ownedScoreRow.get();
  return t;
}

// ---------------------------------------------------------------------------
// [SECTION] Players
// ---------------------------------------------------------------------------

Entity& BuildPlayer(platform::Scene& scene, const PlayerSpec& spec, SceneObject& center, const Vector3& position,
                    float bladeRadius) {
  SceneObject& root = scene.CreateObject(spec.name);
  root.GetTransform().SetPosition(position);
  Vector3 up = platform::Normalized(position - center.GetTransform().Position());
  // A position at the centre itself gives no outward direction. World up then stands in, and the
  // cross product below yields the heading (0, 0, 1).
  if (platform::IsZero(up)) up = platform::vec::Up;
  root.GetTransform().SetRotation(platform::LookRotation(platform::Cross(up, platform::vec::Left), up));

  SceneObject& model = scene.CreateObject("Model", &root.GetTransform());
  model.AddComponent<platform::MeshFilter>().meshName = "player";
  auto& renderer = model.AddComponent<platform::MeshRenderer>();
  auto& animator = model.AddComponent<platform::Animator>();
  animator.parameterNames = {"MoveSpeed"};
  auto& rotate = model.AddComponent<Player::PlayerRotate>();
  // Heading and surface alignment turn different objects: this one turns the model, while
  // `PlayerSurfaceRotation` below turns the root. The blade hangs under the model and so swings
  // with the heading.
  rotate.Set(&model, 8.0f);

  SceneObject& blade = scene.CreateObject("Blade", &model.GetTransform());
  // `HairTrigger` tests the tag of the object that owns the collider, so the tag belongs here and
  // not on the root.
  blade.SetTag("Player");
  blade.GetTransform().SetLocalPosition({0.0f, 0.15f, 0.55f});
  blade.AddComponent<platform::MeshFilter>().meshName = "blade";
  blade.AddComponent<platform::MeshRenderer>();
  auto& bladeCollider = blade.AddComponent<platform::SphereCollider>();
  bladeCollider.radius = bladeRadius;
  bladeCollider.moving = true;
  // `HairSlice::AddScore` looks for the score on the very object that made the cut. Placed on the
  // root, it would not be found and cuts would earn nothing.
  auto& score = blade.AddComponent<Player::PlayerScore>();

  // Input first, then the step, the surface alignment, the heading and the animation.
  if (spec.human) {
    // This component also marks the human later on: `BuildMatch` gives the joystick to roots that
    // have it, and `AttachAutopilot` searches for it.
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
  // These two sit on the model and the blade, while the entity is on the root, so they are listed
  // explicitly. The other entity components share the root with it.
  entity.EditorComponents() = {platform::Ref<Templates::EntitySystem::EntityComponent>(&rotate),
                               platform::Ref<Templates::EntitySystem::EntityComponent>(&score)};
  return entity;
}

// Puts the pilot on the first live object whose joystick input is already connected, and returns
// false when there is none. The root serves as `body`, giving the position and rotation used for
// steering.
bool AttachAutopilot(platform::Scene& scene, int skill) {
  bool attached = false;
  scene.ForEachObject([&](SceneObject& o) {
    // The visit is not cut short after a success; the flag makes the remaining objects fall
    // through, so at most one pilot is added per call.
    if (attached || o.IsDestroyed()) return;
    auto* source = o.GetComponent<Player::InputJoystick>();
    if (!source || !source->Joystick()) return;
    auto& pilot = o.AddComponent<Autopilot>();
    pilot.joystick = source->Joystick();
    pilot.body = &o;
    pilot.sampleSize = skill;
    attached = true;
  });
  return attached;
}

namespace {
// The mesh vertex farthest out in `direction`: a point on the surface whatever its shape.
Vector3 SurfacePointToward(const platform::Mesh& mesh, const Vector3& direction) {
  // Returned unchanged when the mesh has no vertices. Otherwise only the angle to `direction`
  // counts, not the distance: for direction (1, 0, 0), the vertices (2, 0, 0) and (5, 0, 0) both
  // score 1, and the strict test keeps whichever comes first.
  Vector3 best = direction;
  float bestDot = -std::numeric_limits<float>::max();
  for (const Vector3& v : mesh.positions) {
    const float d = glm::dot(platform::Normalized(v), direction);
    if (d > bestDot) {
      bestDot = d;
      best = v;
    }
  }
  return best;
}
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The match
// ---------------------------------------------------------------------------

BuiltMatch BuildMatch(platform::Scene& scene, const MatchConfig& config, const MatchTemplates& templates) {
  BuiltMatch built;

  SceneObject& services = scene.CreateObject("Services");
  services.AddComponent<Templates::Observer>();
  services.AddComponent<Templates::DelayHandler>();

  SceneObject& surface = scene.CreateObject("Surface");
  surface.SetLayer(3);
  surface.AddComponent<platform::MeshFilter>();
  auto& shape = surface.AddComponent<platform::ProceduralMesh>();
  config.surface.ApplyTo(shape);
  platform::Material ground;
  ground.color = Color::FromBytes(244, 170, 150);
  surface.AddComponent<platform::MeshRenderer>().SetMaterials({ground});
  surface.AddComponent<platform::MeshCollider>();
  built.surface = &surface;
  // Built at once because the players need its vertices now, before the component has filled its
  // own filter.
  const std::shared_ptr<const platform::Mesh> mesh = shape.Build();

  // Players spread around the middle of the surface, each facing along it.
  GameManager& manager = services.AddComponent<GameManager>();
  const size_t count = config.players.size();
  for (size_t i = 0; i < count; ++i) {
    // Equal steps of a full turn in the horizontal plane: four players get 0, 90, 180 and 270
    // degrees, which is the directions +z, +x, -z and -x. An empty roster skips the loop, so there
    // is no division by zero.
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    // The vertex is used as a world position, which fits because the surface object keeps its
    // default transform. Moving or scaling that object would require transforming this point as
    // well.
    const Vector3 at = SurfacePointToward(*mesh, {std::sin(angle), 0.0f, std::cos(angle)});
    Entity& e = BuildPlayer(scene, config.players[i], surface, at, config.bladeRadius);
    // Entry i here belongs to `config.players[i]`; the search for the human below relies on that.
    built.players.emplace_back(&e);
    PlayerData data;
    data._playerEntity = &e;
    data._color = config.players[i].color;
    data._isMainPlayer = config.players[i].human;
    data._name = config.players[i].name;
    manager._playersDatas.push_back(data);
  }

  // Hair sites: the surface's shape at a detail whose vertices are as many as the units.
  SceneObject& siteHolder = scene.CreateObject("HairSites");
  siteHolder.AddComponent<platform::MeshFilter>();
  // This mesh only supplies points: its object gets no renderer and no collider.
  const SurfaceSpec sites = HairSites(config.surface, config.hairCount);
  sites.ApplyTo(siteHolder.AddComponent<platform::ProceduralMesh>());
  SceneObject& hairs = scene.CreateObject("Hairs");
  auto& generator = hairs.AddComponent<Hairs::HairsGenerate>();
  generator._meshFilter = siteHolder.GetComponent<platform::MeshFilter>();
  // The cast only fits the field's type, which takes a mutable object.
  generator._hairTemplate = const_cast<SceneObject*>(templates.hair);
  // Asks for as many units as the site mesh has vertices, not for `config.hairCount`, which the
  // mesh may miss by some. `HairSiteCount` repeats the same search, so the two agree.
  generator._count = static_cast<float>(HairSiteCount(config.surface, config.hairCount));
  built.hairs = &hairs;
  // When this is off, the generator is still fully set up but `Hairs` stays empty, so `OnGenerate`
  // can be called later.
  if (config.generateHair) {
    // The site mesh is given now: the build runs before any moment (and so before the
    // ProceduralMesh of the sites fills its filter).
    siteHolder.GetComponent<platform::MeshFilter>()->SetMesh(
        siteHolder.GetComponent<platform::ProceduralMesh>()->Build());
    generator.OnGenerate();
  }

  // The camera rides with the human, above and behind, and keeps turning towards it.
  SceneObject* human = nullptr;
  // There is no early exit, so with several humans the camera goes to the last one in the roster.
  for (size_t i = 0; i < count; ++i)
    if (config.players[i].human) human = &built.players[i]->GetSceneObject();
  SceneObject& camera = scene.CreateObject("Main Camera", human ? &human->GetTransform() : nullptr);
  camera.SetTag(platform::Camera::kMainCameraTag);
  camera.AddComponent<platform::Camera>();
  // With a human this offset is relative to the player and turns with it; without one the camera
  // has no parent, and the same numbers are a fixed place in the world.
  camera.GetTransform().SetLocalPosition(config.cameraOffset);
  if (human) {
    auto& follow = camera.AddComponent<TargetCam>();
    follow.SetTarget(human);
    // Aims the camera at the human from the start, so that `TargetCam` need not swing it round
    // first. This has to follow the offset, as the view direction is taken from the camera's
    // resulting world position.
    const platform::Transform& t = human->GetTransform();
    camera.GetTransform().SetRotation(
        platform::LookRotation(t.Position() - camera.GetTransform().Position(), t.Up()));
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
  Rect(clock, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -200}, {420, 90});
  auto& timer = clock.AddComponent<UI::TimerPanel>();
  timer._text = &platform::ui::AddText(clock, "", 64);
  timer._time = config.matchLength;

  SceneObject& board = scene.CreateObject("ScorePanel", &canvasObject.GetTransform());
  Rect(board, {0, 1}, {0, 1}, {0, 1}, {30, -290}, {400, 400});
  auto& panel = board.AddComponent<UI::ScorePanel>();
  panel._rowTemplate = const_cast<SceneObject*>(templates.scoreRow);

  // Connects the stick to each player that has a joystick input; rivals have `inputAi` instead and
  // are passed over.
  for (size_t i = 0; i < count; ++i)
    if (auto* source = built.players[i]->GetSceneObject().GetComponent<Player::InputJoystick>())
      source->SetJoystick(&stick);
  // Has to stay after the loop above: an input without a joystick is skipped, and no pilot would
  // be attached.
  if (config.autopilot) AttachAutopilot(scene, config.autopilotSkill);
  return built;
}

}  // namespace GameCore
