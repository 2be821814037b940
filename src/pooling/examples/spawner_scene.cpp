/*
 * Builds the example in two halves: template objects that belong to no scene, handed over in a map
 * that owns them, and the scene itself. The scene's parts are wired by plain assignment. The
 * pooler gets its lists after its component is added, which works because it reads them only at
 * first use, and the counter gets its text once that text exists. The spawner has no link to the
 * pooler and reaches it through the singleton, so the two agree only by tag.
 */
#include "pooling/examples/spawner_scene.h"

#include "platform/graphics/camera.h"
#include "platform/graphics/procedural_mesh.h"
#include "platform/graphics/renderer.h"
#include "platform/serialization/content_library.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "pooling/examples/spawner.h"
#include "pooling/object_pooler.h"

namespace ObjectPooling {

using platform::Color;
using platform::SceneObject;
namespace ui = platform::ui;
using platform::ui::PlaceRect;

namespace {

std::unique_ptr<SceneObject> Shape(const char* name, platform::SurfaceShape shape, Color color) {
  // The name outlives the template: ObjectPooler gives it to the objects it instantiates from this
  // root, and uses it as the pool's tag when `nameAsTag` is set.
  auto root = std::make_unique<SceneObject>(platform::Name(name));
  root->AddComponent<platform::MeshFilter>();
  auto& mesh = root->AddComponent<platform::ProceduralMesh>();
  mesh.shape = shape;
  mesh.detail = 16;
  // The size fields below are filled in for any shape; only the radius depends on it, 0.32 for the
  // capsule and 0.45 for the others.
  mesh.radius = shape == platform::SurfaceShape::Capsule ? 0.32f : 0.45f;
  mesh.cylinderHeight = 0.5f;
  mesh.size = {0.8f, 0.8f, 0.8f};
  mesh.cornerRadius = 0.16f;
  platform::Material m;
  m.color = color;
  m.smoothness = 0.6f;
  root->AddComponent<platform::MeshRenderer>().SetMaterials({m});
  return root;
}

}  // namespace

std::map<std::string, std::unique_ptr<SceneObject>> MakeSpawnerTemplates() {
  std::map<std::string, std::unique_ptr<SceneObject>> t;
  t["templates/examples/spawner_red_cube.json"] =
      Shape("RedCube", platform::SurfaceShape::RoundedBox, Color::FromBytes(235, 80, 80));
  t["templates/examples/spawner_yellow_ball.json"] =
      Shape("YellowBall", platform::SurfaceShape::Sphere, Color::FromBytes(250, 205, 70));
  t["templates/examples/spawner_blue_capsule.json"] =
      Shape("BlueCapsule", platform::SurfaceShape::Capsule, Color::FromBytes(80, 140, 240));
  return t;
}

void BuildSpawnerExample(platform::Scene& scene) {
  auto& library = platform::ContentLibrary::Of(scene.GetRuntime());

  SceneObject& camera = scene.CreateObject("Main Camera");
  camera.SetTag(platform::Camera::kMainCameraTag);
  auto& lens = camera.AddComponent<platform::Camera>();
  lens.backgroundTop = Color::FromBytes(70, 90, 150);
  lens.backgroundBottom = Color::FromBytes(190, 200, 230);
  // This faces the middle of the spawn area. With the spawner at (0, 1, 0), x runs from -3 to 2,
  // centre -0.5, and y from 1 - 6 = -5 to 1 + 4 = 5, centre 0. Moving the spawner or changing the
  // ranges in RndPosition shifts that centre.
  camera.GetTransform().SetPositionAndRotation({-0.5f, 0.0f, -15.0f}, platform::LookRotation({0, 0, 1}));

  SceneObject& poolerObject = scene.CreateObject("ObjectPooler");
  auto& pooler = poolerObject.AddComponent<ObjectPooler>();
  // Pools that the group draws from have to be listed here too: a draw yields a tag, and the
  // pooler resolves it among its own pools only.
  for (const char* p : {"data/pools/examples/pool_1.json", "data/pools/examples/pool_2.json",
                        "data/pools/examples/pool_3.json"})
    pooler.pools.emplace_back(library.Asset<Pool>(p));
  pooler.poolGroups.emplace_back(library.Asset<PoolGroup>("data/pools/examples/cubes.json"));

  SceneObject& spawner = scene.CreateObject("Spawner");
  spawner.GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
  spawner.AddComponent<Spawner>();

  SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<platform::ui::RectTransform>();
  canvas.AddComponent<platform::ui::Canvas>();
  SceneObject& title = ui::CreateChild(scene, canvas, "Title");
  PlaceRect(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -70}, {-80, 100});
  ui::AddText(title, "Object pooler", 72);
  SceneObject& subtitle = ui::CreateChild(scene, canvas, "Subtitle");
  PlaceRect(subtitle, {0, 1}, {1, 1}, {0.5f, 1}, {0, -170}, {-80, 70});
  ui::AddText(subtitle, "pools \"1\", \"2\", \"3\" and the group \"cubes\"", 44, Color::White(), /*bold=*/false);
  SceneObject& panel = ui::CreateChild(scene, canvas, "Counts");
  PlaceRect(panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-80, 260});
  ui::AddImage(panel, "rounded", Color{0.0f, 0.0f, 0.0f, 0.35f});
  SceneObject& counts = ui::CreateChild(scene, panel, "Text");
  PlaceRect(counts, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-60, -30});
  // The counter reaches the pooler through Instance(), not through the object they share. Its tags
  // must be those of listed pools, since IdleCount throws for an unknown one.
  auto& counter = poolerObject.AddComponent<PoolCounter>();
  counter.text = &ui::AddText(counts, "", 44, Color::White(), /*bold=*/true, platform::ui::HorizontalAlign::Left);
  counter.poolTags = {"1", "2", "3"};
}

}  // namespace ObjectPooling
