// shearball-author: the authoring operations that an editor would offer, on scene files.
//
//   shearball-author templates            write the standard templates (hair unit, score row, shop)
//   shearball-author hair-template NAME   write a coat: a hair unit template with its colour and size
//   shearball-author new-level NAME ...   write a level scene: surface, players, camera, screens
//   shearball-author bake --scene NAME    generate the hair over the surface and snap it onto it
//   shearball-author clear|strip|snap     the hair tool's other operations
//   shearball-author examples             write the progress bar example scenes the build list names
//   shearball-author check                load every scene of the build list
//   shearball-author example-spawner      write the object pooler's example scene
//   shearball-author format [FILE...]     rewrite content files canonically (author_format.cpp)
//   shearball-author register SCENE       list a scene in the build list and the levels queue

#include "app/author_commands.h"
#include "app/cli_checks.h"
#include "app/game_setup.h"
#include "app/level_builder.h"
#include "app/level_builder_shop.h"
#include "core/constants.h"
#include "economy/coin_animator.h"
#include "gameplay/hair/hair_unit.h"
#include "gameplay/hair/placement.h"
#include "gameplay/match/game_manager.h"
#include "level_flow/level_manager.h"
#include "gameplay/match/match_builder.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/renderer.h"
#include "platform/log/log.h"
#include "platform/physics/colliders.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_error.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"
#include "pooling/examples/spawner_scene.h"
#include "pooling/object_pooler.h"
#include "progress_bars/examples/example_scenes.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Common {
  fs::path content = SHEARBALL_CONTENT_DIR;
  /// Every error line of the run: a tool never writes after one.
  shearball::ErrorTally* errors = nullptr;
};

// Thrown instead of writing: the message says what was not written and why.
class NotWritten : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `text` to content file `path` (temporary file, then rename) unless an error was
// logged since the tool started: a scene that half loaded must not replace the good one.
void RefuseAfterErrors(const Common& c, const std::string& path) {
  if (c.errors && c.errors->Count() > 0) {
    throw NotWritten(fmt::format("{} is not written: {} error{} came first; the first: {}", path, c.errors->Count(),
                                 c.errors->Count() == 1 ? "" : "s", c.errors->First()));
  }
}

void WriteChecked(const Common& c, platform::ContentLibrary& library, const std::string& path, const std::string& text) {
  RefuseAfterErrors(c, path);
  platform::WriteContentFile(library, path, text);
}

/// Progress lines: a step counter and the time each step took.
class Steps {
 public:
  explicit Steps(int total) : total_(total) {}
  void Begin(const std::string& what) {
    End();
    std::cout << fmt::format("[{}/{}] {} ...", ++done_, total_, what) << std::flush;
    start_ = Clock::now();
    open_ = true;
  }
  void End() {
    if (!open_) return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    std::cout << fmt::format(" {:.0f} ms\n", ms);
    open_ = false;
  }
  ~Steps() { End(); }

 private:
  int total_;
  int done_ = 0;
  bool open_ = false;
  Clock::time_point start_;
};

std::string ScenePath(platform::ContentLibrary& library, const std::string& scene) {
  if (scene.size() > 5 && scene.ends_with(".json")) return scene;
  for (const auto& e : platform::ReadBuildList(library))
    if (e.name == scene) return e.file;
  return "scenes/" + scene + ".json";
}

std::unique_ptr<platform::Runtime> AuthoringRuntime(const Common& c, std::optional<uint64_t> seed = {}) {
  platform::RuntimeOptions o;
  o.mode = platform::RunMode::Authoring;
  o.seed = seed;
  auto rt = std::make_unique<platform::Runtime>(o);
  platform::ContentLibrary::Of(*rt).SetRoot(c.content);
  return rt;
}

GameCore::Hairs::HairsGenerate& FindGenerator(platform::Scene& scene, const std::string& path) {
  GameCore::Hairs::HairsGenerate* found = nullptr;
  scene.ForEachObject([&](platform::SceneObject& o) {
    if (!found) found = o.GetComponent<GameCore::Hairs::HairsGenerate>();
  });
  if (!found) throw std::runtime_error(path + ": the scene has no HairsGenerate component to work with");
  return *found;
}

size_t CountChildren(const platform::SceneObject& o) { return o.ChildCount(); }

// "#rrggbb" as a colour; throws naming the option.
platform::Color ParseHexColor(const std::string& option, const std::string& text) {
  const bool ok = text.size() == 7 && text[0] == '#' &&
                  text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
  if (!ok) throw std::invalid_argument(fmt::format("{}: expected a colour \"#rrggbb\", found \"{}\"", option, text));
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16)); };
  return platform::Color::FromBytes(byte(1), byte(3), byte(5));
}

// A scene name becomes a file name under scenes/: nothing that could leave the folder.
CLI::Validator SceneName() {
  return CLI::Validator(
      [](std::string& name) -> std::string {
        const bool ok = !name.empty() && name.size() <= 100 && std::all_of(name.begin(), name.end(), [](char ch) {
          return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-';
        });
        return ok ? std::string() : "a scene name is 1 to 100 letters, digits, '_' or '-'";
      },
      "NAME");
}

// ---- templates ------------------------------------------------------------------------

// The hair unit as levels place it: baked units already sit on the surface, so the unit
// carries no play-time snap. (That snap casts along world axes; on a round body it moves
// the units of a belt above the equator to their mirror image below it, which left a bare
// ring on every level, and it costs a ray cast per unit on a level's first frame.)
std::string BakedHairTemplate(platform::Runtime& rt, const platform::SceneObject& unit) {
  platform::ContentLibrary& library = platform::ContentLibrary::Of(rt);
  rt.CreateScene("Hair template");  // the copy below is a root of it
  platform::SceneObject& copy = rt.Instantiate(unit);
  if (auto* snap = copy.GetComponent<GameCore::Hairs::HairPositioning>()) rt.DestroyImmediate(*snap);
  std::string text = platform::SaveTemplate(library, copy);
  rt.DestroyImmediate(copy);
  return text;
}

int WriteTemplates(const Common& c, bool force) {
  auto rt = AuthoringRuntime(c);
  auto& library = platform::ContentLibrary::Of(*rt);
  const GameCore::MatchConfig config;
  std::map<std::string, std::unique_ptr<platform::SceneObject>> files;
  // The bake gives freshly generated units their authoring snap and takes it off again.
  files["templates/hair_unit.json"] = GameCore::MakeHairTemplate(config.hairRadius);
  files["templates/score_row.json"] = GameCore::MakeScoreRowTemplate();
  files[Templates::UI::kCoinTemplatePath] = Templates::UI::MakeCoinTemplate("images/currency/coin.png");
  for (auto& [path, root] : files) {
    if (!force && fs::exists(c.content / path)) {
      std::cout << path << " exists (use --force to replace it)\n";
      continue;
    }
    const bool hair = root->GetComponent<GameCore::Hairs::HairData>() != nullptr;
    WriteChecked(c, library, path, hair ? BakedHairTemplate(*rt, *root) : platform::SaveTemplate(library, *root));
    std::cout << "wrote " << path << "\n";
  }
  // The coin flight's pool: registered under its template's name, "CoinUI".
  if (force || !fs::exists(c.content / Templates::UI::kCoinPoolPath)) {
    ObjectPooling::Pool coins;
    coins.templateObject = const_cast<platform::SceneObject*>(&library.Template(Templates::UI::kCoinTemplatePath));
    WriteChecked(c, library, Templates::UI::kCoinPoolPath, platform::SaveDataAsset(library, coins));
    std::cout << "wrote " << Templates::UI::kCoinPoolPath << "\n";
  }
  // The shop window of every level, built for the economy file.
  if (force || !fs::exists(c.content / shearball::kShopTemplatePath)) {
    WriteChecked(c, library, shearball::kShopTemplatePath, shearball::MakeShopTemplate(*rt));
    std::cout << "wrote " << shearball::kShopTemplatePath << "\n";
  }
  return 0;
}

// ---- example-spawner -------------------------------------------------------------------

int WriteSpawnerExample(const Common& c, bool force) {
  auto rt = AuthoringRuntime(c);
  auto& library = platform::ContentLibrary::Of(*rt);
  const std::string scenePath = std::string("scenes/") + ObjectPooling::kSpawnerExampleScene + ".json";
  if (!force && fs::exists(c.content / scenePath)) {
    std::cerr << scenePath << " exists (use --force to replace it)\n";
    return 1;
  }
  const auto shapes = ObjectPooling::MakeSpawnerTemplates();
  std::vector<std::string> shapePaths;
  for (const auto& [path, root] : shapes) {
    WriteChecked(c, library, path, platform::SaveTemplate(library, *root));
    shapePaths.push_back(path);
    std::cout << "wrote " << path << "\n";
  }
  // Pools "1", "2", "3" over the shapes (by their own tags, not the templates' names); each
  // takes its objects back two seconds after the spawn. The group draws cubes and capsules.
  const std::pair<const char*, const char*> pools[] = {
      {"data/pools/examples/pool_1.json", "templates/examples/spawner_red_cube.json"},
      {"data/pools/examples/pool_2.json", "templates/examples/spawner_yellow_ball.json"},
      {"data/pools/examples/pool_3.json", "templates/examples/spawner_blue_capsule.json"},
  };
  int tag = 1;
  for (const auto& [assetPath, templatePath] : pools) {
    ObjectPooling::Pool pool;
    pool.templateObject = const_cast<platform::SceneObject*>(&library.Template(templatePath));
    pool.nameAsTag = false;
    pool.poolTag = std::to_string(tag++);
    pool.autoReturn = true;
    pool.autoReturnDelay = 2.0f;
    WriteChecked(c, library, assetPath, platform::SaveDataAsset(library, pool));
    std::cout << "wrote " << assetPath << "\n";
  }
  ObjectPooling::PoolGroup cubes;
  cubes.groupTag = "cubes";
  cubes.poolsInGroup.push_back({2, platform::AssetRef<ObjectPooling::Pool>(library.Asset<ObjectPooling::Pool>(pools[0].first))});
  cubes.poolsInGroup.push_back({1, platform::AssetRef<ObjectPooling::Pool>(library.Asset<ObjectPooling::Pool>(pools[2].first))});
  WriteChecked(c, library, "data/pools/examples/cubes.json", platform::SaveDataAsset(library, cubes));
  std::cout << "wrote data/pools/examples/cubes.json\n";

  rt->Catalog().Add(ObjectPooling::kSpawnerExampleScene, ObjectPooling::BuildSpawnerExample);
  platform::Scene& scene = rt->LoadSceneNow(ObjectPooling::kSpawnerExampleScene);
  WriteChecked(c, library, scenePath, platform::SaveScene(scene));
  std::cout << "wrote " << scenePath << " (list it in the build list)\n";
  return 0;
}

// ---- hair-template --------------------------------------------------------------------

struct CoatOptions {
  std::string name;
  std::string color;
  float width = 1.0f;
  float length = 1.0f;
  int clippings = 6;
  std::string mesh = "strand";
  bool force = false;
};

// A hair unit whose strand has the coat's colour and size. The unit's scale sizes the
// strand (x and z its width, y its length); the trigger keeps its size in the world. A cut
// throws clippings of the strand's colour that fall back onto the body.
int WriteCoat(const Common& c, const CoatOptions& o) {
  const platform::Color color = ParseHexColor("--color", o.color);
  if (o.name.empty() || o.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                            std::string::npos)
    throw std::invalid_argument("hair-template: the coat name may hold letters, digits, '_' and '-', found \"" + o.name + "\"");
  const std::string path = "templates/hair_" + o.name + ".json";
  if (!o.force && fs::exists(c.content / path)) {
    std::cerr << path << " exists (use --force to replace it)\n";
    return 1;
  }
  auto rt = AuthoringRuntime(c);
  auto& library = platform::ContentLibrary::Of(*rt);
  const GameCore::MatchConfig config;
  std::unique_ptr<platform::SceneObject> unit = GameCore::MakeHairTemplate(config.hairRadius);
  unit->GetTransform().SetLocalScale({o.width, o.length, o.width});
  unit->GetComponent<platform::SphereCollider>()->radius = config.hairRadius / std::max(o.width, o.length);
  auto* renderer = unit->GetComponent<platform::MeshRenderer>();
  renderer->mesh = o.mesh;
  platform::Material material = renderer->MainMaterial();
  material.color = color;
  renderer->SetMaterials({material});
  platform::ParticleSettings& clip = unit->GetComponent<platform::ParticleSystem>()->EditSettings();
  clip.color = color;
  clip.burstCount = o.clippings;
  clip.lifetime = 0.75f;
  clip.speed = 2.2f;
  clip.size = 0.08f * o.length;
  clip.spreadDegrees = 110.0f;
  clip.gravity = 9.0f;
  WriteChecked(c, library, path, BakedHairTemplate(*rt, *unit));
  std::cout << "wrote " << path << "\n";
  return 0;
}

// ---- new-level ------------------------------------------------------------------------

struct LevelOptions {
  std::string name;
  std::string shape = "sphere";
  float size = 8.0f;
  float minor = 4.0f;
  float height = 6.0f;
  float amplitude = 1.5f;
  int detail = 32;
  int hair = 6000;
  int rivals = 3;
  int seed = 1;
  float matchLength = 20.0f;
  float rivalSpeed = 4.0f;
  std::string hairTemplate = "templates/hair_unit.json";
  std::optional<std::string> skin;
  std::optional<std::string> skyTop, skyBottom;
  bool force = false;
};

GameCore::MatchConfig ConfigFor(const LevelOptions& o) {
  GameCore::MatchConfig c;
  auto& s = c.surface;
  s.detail = o.detail;
  s.seed = o.seed;
  if (o.shape == "sphere") {
    s.shape = platform::SurfaceShape::Sphere;
    s.radius = o.size;
  } else if (o.shape == "ellipsoid") {
    s.shape = platform::SurfaceShape::Ellipsoid;
    s.radii = {o.size, o.size * 0.75f, o.size * 0.9f};
  } else if (o.shape == "blob") {
    s.shape = platform::SurfaceShape::Blob;
    s.radius = o.size;
    s.amplitude = o.amplitude;
  } else if (o.shape == "box") {
    s.shape = platform::SurfaceShape::RoundedBox;
    s.size = {o.size * 2.0f, o.size * 1.7f, o.size * 2.0f};
    s.cornerRadius = o.size * 0.5f;
  } else if (o.shape == "capsule") {
    s.shape = platform::SurfaceShape::Capsule;
    s.radius = o.size;
    s.cylinderHeight = o.height;
  } else if (o.shape == "torus") {
    s.shape = platform::SurfaceShape::Torus;
    s.majorRadius = o.size;
    s.minorRadius = o.minor;
  } else {
    throw std::invalid_argument("unknown --shape '" + o.shape + "' (sphere, ellipsoid, blob, box, capsule, torus)");
  }
  c.hairCount = o.hair;
  c.generateHair = false;
  c.autopilot = false;
  c.matchLength = o.matchLength;
  static const platform::Color colors[] = {
      platform::Color::FromBytes(255, 96, 96),  platform::Color::FromBytes(255, 196, 64),
      platform::Color::FromBytes(120, 220, 120), platform::Color::FromBytes(200, 120, 255),
      platform::Color::FromBytes(255, 140, 200), platform::Color::FromBytes(90, 220, 220),
      platform::Color::FromBytes(240, 240, 240),
  };
  c.players = {{"You", platform::Color::FromBytes(64, 160, 255), true, 4.0f}};
  for (int i = 0; i < o.rivals; ++i)
    c.players.push_back({fmt::format("Rival {}", i + 1), colors[i % 7], false, o.rivalSpeed});
  return c;
}

int NewLevel(const Common& c, const LevelOptions& o, const shearball::author::RegisterOptions& registration) {
  auto rt = AuthoringRuntime(c);
  auto& library = platform::ContentLibrary::Of(*rt);
  const std::string path = "scenes/" + o.name + ".json";
  if (!o.force && fs::exists(c.content / path)) {
    std::cerr << path << " exists (use --force to replace it)\n";
    return 1;
  }
  // Worked out first: a registration that cannot be done leaves nothing written.
  std::optional<shearball::author::Registration> plan;
  if (registration.enabled) plan = shearball::author::PlanRegistration(c.content, o.name, path, registration, false);
  GameCore::MatchConfig config = ConfigFor(o);
  GameCore::MatchTemplates templates;
  templates.hair = &library.Template(o.hairTemplate);
  templates.scoreRow = &library.Template("templates/score_row.json");
  const std::optional<platform::Color> skin =
      o.skin ? std::optional(ParseHexColor("--skin", *o.skin)) : std::nullopt;
  const std::optional<platform::Color> skyTop =
      o.skyTop ? std::optional(ParseHexColor("--sky-top", *o.skyTop)) : std::nullopt;
  const std::optional<platform::Color> skyBottom =
      o.skyBottom ? std::optional(ParseHexColor("--sky-bottom", *o.skyBottom)) : std::nullopt;
  rt->Catalog().Add(o.name, [&](platform::Scene& s) {
    const GameCore::BuiltMatch match = GameCore::BuildMatch(s, config, templates);
    if (skin) {
      auto* surface = match.surface->GetComponent<platform::MeshRenderer>();
      platform::Material ground = surface->MainMaterial();
      ground.color = *skin;
      surface->SetMaterials({ground});
    }
    auto* camera = match.camera->GetComponent<platform::Camera>();
    if (skyTop) camera->backgroundTop = *skyTop;
    if (skyBottom) camera->backgroundBottom = *skyBottom;
    shearball::BuildLevelFlow(s, match, shearball::LevelFlowConfig{});
  });
  // A first level makes the queue it names; a scene that cannot be built is not saved.
  const bool madeQueue = plan && shearball::author::WriteQueueIfMissing(c.content, *plan, registration);
  platform::Scene* built = nullptr;
  try {
    built = &shearball::author::BuildSceneOrThrow(*rt, o.name);
  } catch (...) {
    if (madeQueue) shearball::author::RemoveQueue(c.content, registration);
    throw;
  }
  platform::Scene& scene = *built;
  WriteChecked(c, library, path, platform::SaveScene(scene));
  std::cout << fmt::format("wrote {} ({} surface, {} {}; hair not baked yet: run `bake --scene {}`)\n", path,
                           o.shape, o.rivals, o.rivals == 1 ? "rival" : "rivals", o.name);
  if (plan) shearball::author::WriteRegistration(c.content, *plan, registration, std::cout);
  return 0;
}

int NewPreloader(const Common& c, shearball::author::RegisterOptions registration) {
  const std::string path = "scenes/Preloader.json";
  std::optional<shearball::author::Registration> plan;
  registration.first = registration.noQueue = true;
  if (registration.enabled) plan = shearball::author::PlanRegistration(c.content, "Preloader", path, registration, false);

  auto rt = AuthoringRuntime(c);
  auto& library = platform::ContentLibrary::Of(*rt);
  rt->Catalog().Add("Preloader", [](platform::Scene& s) { shearball::BuildPreloader(s, shearball::LevelFlowConfig{}); });
  platform::Scene& scene = shearball::author::BuildSceneOrThrow(*rt, "Preloader");
  WriteChecked(c, library, path, platform::SaveScene(scene));
  std::cout << "wrote " << path << (plan ? "\n" : " (list it first in the build list, or use --register)\n");
  if (plan) shearball::author::WriteRegistration(c.content, *plan, registration, std::cout);
  return 0;
}

// ---- hair operations ------------------------------------------------------------------

// Units a blade would touch before the match starts: a level should not open with points
// on the board, so the bake leaves the blades' start spots bare.
size_t ClearStartSpots(platform::Scene& scene, GameCore::Hairs::HairsGenerate& generator) {
  struct Spot {
    platform::Vector3 at;
    float reach;
  };
  std::vector<Spot> spots;
  scene.ForEachObject([&](platform::SceneObject& o) {
    if (!o.CompareTag(Templates::Constants::Tags::Player)) return;
    if (auto* blade = o.GetComponent<platform::SphereCollider>())
      spots.push_back({o.GetTransform().Position(), blade->radius * 2.0f + 0.5f});
  });
  std::vector<platform::SceneObject*> doomed;
  platform::SceneObject& hairs = generator.GetSceneObject();
  for (size_t i = 0; i < hairs.ChildCount(); ++i) {
    platform::SceneObject& unit = hairs.ChildAt(i);
    for (const Spot& s : spots)
      if (glm::distance(unit.GetTransform().Position(), s.at) < s.reach) {
        doomed.push_back(&unit);
        break;
      }
  }
  for (platform::SceneObject* unit : doomed) scene.GetRuntime().DestroyImmediate(*unit);
  return doomed.size();
}

// Fresh units stand upright in the world; the snap casts along a unit's own up axis first,
// and on a round body a ray along world up enters the surface at the mirror image of a unit
// just above the equator, which moved a whole belt of units below it. Each unit is turned
// onto the normal of the site it was made at, so its snap finds the surface where it stands.
void FaceSiteNormals(GameCore::Hairs::HairsGenerate& generator) {
  const platform::MeshFilter* filter = generator._meshFilter.Get();
  const std::shared_ptr<const platform::Mesh> mesh = filter ? filter->GetMesh() : nullptr;
  if (!mesh || mesh->normals.size() != mesh->positions.size()) return;
  const platform::Transform& mt = filter->GetTransform();
  const platform::Vector3 s = mt.LocalScale();
  const platform::Quaternion r = mt.Rotation();
  const platform::Vector3 t = mt.Position();
  // Units sit exactly where the generator put them: at t + r·(s ⊙ vertex).
  std::unordered_map<uint64_t, platform::Vector3> normalAt;
  const auto key = [](const platform::Vector3& p) {
    const auto bits = [](float f) { return static_cast<uint64_t>(std::bit_cast<uint32_t>(f)); };
    return bits(p.x) * 0x9e3779b97f4a7c15ull ^ bits(p.y) * 0xc2b2ae3d27d4eb4full ^ bits(p.z);
  };
  normalAt.reserve(mesh->positions.size());
  for (size_t i = 0; i < mesh->positions.size(); ++i)
    normalAt.emplace(key(t + r * (s * mesh->positions[i])), platform::Normalized(r * (mesh->normals[i] / s)));
  platform::SceneObject& hairs = generator.GetSceneObject();
  for (size_t i = 0; i < hairs.ChildCount(); ++i) {
    platform::Transform& unit = hairs.ChildAt(i).GetTransform();
    if (const auto it = normalAt.find(key(unit.Position())); it != normalAt.end())
      unit.SetRotation(platform::FromToRotation(platform::vec::Up, it->second));
  }
}

struct HairOptions {
  std::string scene;
  std::optional<float> count;
  bool random = false;
  bool spread = false;
  std::optional<uint64_t> seed;
  int frames = 1;
};

int HairOperation(const Common& c, const std::string& op, const HairOptions& h) {
  Steps steps(op == "bake" ? 7 : 3);
  steps.Begin("loading " + h.scene);
  auto rt = AuthoringRuntime(c, h.seed);
  auto& library = platform::ContentLibrary::Of(*rt);
  const std::string path = ScenePath(library, h.scene);
  rt->Catalog().Add(h.scene, platform::SceneFileBuilder(path));
  platform::Scene& scene = rt->LoadSceneNow(h.scene);
  RefuseAfterErrors(c, path);  // a scene that did not load whole is not worked on
  auto& generator = FindGenerator(scene, path);
  if (op == "clear" || op == "bake") {
    steps.Begin(fmt::format("destroying {} generated units", CountChildren(generator.GetSceneObject())));
    generator.OnDestroyChilds();
  }
  // Freshly generated units carry the authoring snap; the bake takes it off again once they
  // sit on the surface, so the level loads units exactly like its template, one packed row each.
  const platform::SceneObject* play = generator._hairTemplate.Get();
  platform::SceneObject* authoring = nullptr;
  if (op == "bake") {
    if (h.count) generator._count = *h.count;
    if (h.random) generator._randomIndex = true;
    if (h.spread) generator._randomPosRad = 1.0f;
    if (play && !play->GetComponent<GameCore::Hairs::HairGroupPositioning>()) {
      authoring = &rt->Instantiate(*play);
      authoring->AddComponent<GameCore::Hairs::HairGroupPositioning>();
      generator._hairTemplate = authoring;
    }
    steps.Begin(fmt::format("generating {:.0f} units", generator._count));
    // The random offset snaps a unit along its own up axis: it comes after the units are
    // turned onto their sites' normals (below), as the generator would do it otherwise.
    const float spread = generator._randomPosRad;
    generator._randomPosRad = 0.0f;
    generator.OnGenerate();
    generator._randomPosRad = spread;
    if (authoring) {
      generator._hairTemplate = const_cast<platform::SceneObject*>(play);
      rt->DestroyImmediate(*authoring);
    }
    FaceSiteNormals(generator);
    if (spread != 0.0f) {
      platform::SceneObject& hairs = generator.GetSceneObject();
      for (size_t i = 0; i < hairs.ChildCount(); ++i) {
        const platform::Vector2 c = rt->GetRandom().InsideUnitCircle();
        if (auto* p = hairs.ChildAt(i).GetComponent<GameCore::Hairs::HairGroupPositioning>()) p->AddPosFromRotate({c.x, 0.0f, c.y});
      }
    }
  }
  if (op == "bake" || op == "snap") {
    steps.Begin(fmt::format("snapping {} units onto the surface", CountChildren(generator.GetSceneObject())));
    for (int i = 0; i < h.frames; ++i) rt->Tick(1.0f / 60.0f);
  }
  if (op == "bake") {
    if (authoring) {
      steps.Begin("removing the authoring snap");
      generator.OnDestroyPositioningComponents();
      platform::SceneObject& hairs = generator.GetSceneObject();
      for (size_t i = 0; i < hairs.ChildCount(); ++i) library.RememberInstance(hairs.ChildAt(i), *play);
    }
    steps.Begin("clearing the players' start spots");
    const size_t removed = ClearStartSpots(scene, generator);
    std::cout << fmt::format(" ({} {} under blades)", removed, removed == 1 ? "unit" : "units");
  }
  if (op == "strip") {
    steps.Begin("removing the placement components");
    generator.OnDestroyPositioningComponents();
  }
  steps.Begin("writing " + path);
  WriteChecked(c, library, path, platform::SaveScene(scene));
  steps.End();
  std::cout << fmt::format("{}: {} hair units\n", path, CountChildren(generator.GetSceneObject()));
  return 0;
}

// ---- examples -------------------------------------------------------------------------

// The example scenes' buttons carry build indices, so the build list must name them first;
// their files may not exist yet.
int WriteExamples(const Common& c) {
  namespace ex = ProgressBars::Examples;
  auto rt = AuthoringRuntime(c);
  auto& library = platform::ContentLibrary::Of(*rt);
  const auto entries =
      platform::ReadBuildList(library, platform::kBuildListFile, platform::BuildListFiles::MayBeMissing);
  auto entryOf = [&](std::string_view name) -> const platform::BuildListEntry& {
    for (const auto& e : entries)
      if (e.name == name) return e;
    throw std::invalid_argument(fmt::format(
        "{}: the build list names no scene '{}'; list the example scenes in one block after the levels "
        "(scripts/make-levels.sh writes it)",
        platform::kBuildListFile, name));
  };
  const ex::BuildIndexOf indexOf = [&](std::string_view name) {
    return static_cast<int32_t>(&entryOf(name) - entries.data());
  };
  for (std::string_view name : ex::kExampleScenes) entryOf(name);  // every check before the first write

  const std::string point(ex::kStagePointTemplate);
  WriteChecked(c, library, point, platform::SaveTemplate(library, *ex::MakeStagePointTemplate()));
  std::cout << "wrote " << point << "\n";
  const platform::SceneObject& stagePoint = library.Template(point);
  struct File {
    std::string_view scene;
    std::string path, text;
  };
  std::vector<File> files;
  for (std::string_view name : ex::kExampleScenes) {
    rt->Catalog().Add(std::string(name),
                      [&, name](platform::Scene& s) { ex::BuildExampleScene(s, name, indexOf, stagePoint); });
    files.push_back({name, entryOf(name).file, platform::SaveScene(rt->LoadSceneNow(name))});
  }
  for (const File& f : files) {
    WriteChecked(c, library, f.path, f.text);
    std::cout << fmt::format("wrote {} (build index {})\n", f.path, indexOf(f.scene));
  }
  return 0;
}

// ---- check ----------------------------------------------------------------------------

// Loads every scene of the build list as the game would (one frame of play) and reports
// what the game would refuse: errors while loading or starting, an empty list, scenes that
// hold nothing to play. Exits 1 when anything is reported.
int Check(const Common& c) {
  platform::RuntimeOptions o;
  platform::Runtime rt(o);
  platform::ContentLibrary::Of(rt).SetRoot(c.content);
  platform::log::LogCapture capture;
  // The problems are listed under each scene; the console would only repeat them.
  platform::log::SetConsoleEnabled(false);
  const auto entries = platform::RegisterBuildList(rt);
  if (entries.empty()) {
    std::cout << "the build list lists no scene: the game has nothing to play\n";
    return 1;
  }
  int bad = 0;
  for (const auto& e : entries) {
    capture.Clear();
    const auto t0 = Clock::now();
    platform::Scene& s = rt.LoadSceneNow(e.name);
    rt.Tick(1.0f / 60.0f);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::vector<std::string> problems;
    for (const auto& line : capture.Lines())
      if (line.level == platform::log::Level::Error) problems.push_back(line.text);
    size_t objects = 0;
    s.ForEachObject([&](platform::SceneObject&) { ++objects; });
    const bool match = !rt.FindAllActive<GameCore::GameManager>().empty();
    const bool preloader = !rt.FindAllActive<Templates::LevelManagement::Preloader>().empty();
    if (objects == 0 && problems.empty()) problems.push_back("the scene holds no objects");
    else if (!match && !preloader && problems.empty())
      problems.push_back("the scene holds neither a match (GameManager) nor a preloader: the game cannot play it");
    bad += !problems.empty();
    std::cout << fmt::format("{:<28} {:>8} objects {:>7.0f} ms  {}\n", e.name, objects, ms,
                             problems.empty() ? "ok" : fmt::format("{} problem(s)", problems.size()));
    for (const std::string& p : problems) std::cout << "    " << p << "\n";
  }
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"shearball-author: the level authoring tools of Shearball, on the scene files under the content folder."};
  Common common;
  app.add_option("--content", common.content, "Content folder (a level designer's working copy)")->capture_default_str();
  app.require_subcommand(0, 1);  // a missing or mistyped command is named below

  bool force = false;
  auto* templates = app.add_subcommand("templates", "Write the standard templates (hair unit, score row, coin, shop)");
  templates->add_flag("--force", force, "Replace existing files");

  LevelOptions level;
  auto* newLevel = app.add_subcommand("new-level", "Write a level scene: surface, players, camera, screens (hair not baked)");
  newLevel->add_option("name", level.name, "Scene name (also its file name under scenes/): letters, digits, _ and -")
      ->required()
      ->check(SceneName());
  newLevel->add_option("--shape", level.shape, "sphere, ellipsoid, blob, box, capsule or torus")->capture_default_str();
  newLevel->add_option("--size", level.size, "Main radius (half size for boxes)")
      ->check(shearball::FiniteRange(0.5, 500.0))
      ->capture_default_str();
  newLevel->add_option("--minor", level.minor, "Tube radius of a torus")
      ->check(shearball::FiniteRange(0.1, 500.0))
      ->capture_default_str();
  newLevel->add_option("--height", level.height, "Straight part of a capsule")
      ->check(shearball::FiniteRange(0.0, 1000.0))
      ->capture_default_str();
  newLevel->add_option("--amplitude", level.amplitude, "Lump height of a blob")
      ->check(shearball::FiniteRange(0.0, 500.0))
      ->capture_default_str();
  newLevel->add_option("--detail", level.detail, "Mesh detail of the surface")
      ->check(CLI::Range(2, 128))
      ->capture_default_str();
  newLevel->add_option("--hair", level.hair, "Hair units the level is meant to have")
      ->check(CLI::Range(0, 2000000))
      ->capture_default_str();
  newLevel->add_option("--rivals", level.rivals, "Computer rivals (0..7)")->check(CLI::Range(0, 7))->capture_default_str();
  newLevel->add_option("--seed", level.seed, "Seed of a blob's lumps")
      ->check(CLI::Range(0, 2147483647))
      ->capture_default_str();
  newLevel->add_option("--match-length", level.matchLength, "Match length in seconds")
      ->check(shearball::FiniteRange(1.0, 3600.0))
      ->capture_default_str();
  newLevel->add_option("--rival-speed", level.rivalSpeed, "Rivals' speed (units per second)")
      ->check(shearball::FiniteRange(0.0, 100.0))
      ->capture_default_str();
  newLevel->add_option("--hair-template", level.hairTemplate, "The hair unit template (a coat: see hair-template)")
      ->capture_default_str();
  newLevel->add_option("--skin", level.skin, "Colour of the body under the hair, \"#rrggbb\"");
  newLevel->add_option("--sky-top", level.skyTop, "Colour of the sky above, \"#rrggbb\"");
  newLevel->add_option("--sky-bottom", level.skyBottom, "Colour of the sky at the horizon, \"#rrggbb\"");
  newLevel->add_flag("--force", level.force, "Replace an existing file");
  shearball::author::RegisterOptions levelRegistration, preloaderRegistration;
  shearball::author::AddRegisterOptions(*newLevel, levelRegistration, /*withFlag=*/true);

  CoatOptions coat;
  auto* hairTemplate = app.add_subcommand(
      "hair-template", "Write a coat: templates/hair_NAME.json, a hair unit with the strand's colour and size");
  hairTemplate->add_option("name", coat.name, "Coat name (the file is templates/hair_NAME.json)")->required();
  hairTemplate->add_option("--color", coat.color, "Colour of the strands, \"#rrggbb\"")->required();
  hairTemplate->add_option("--width", coat.width, "Strand width, times the default strand's")
      ->check(CLI::Range(0.05f, 10.0f))
      ->capture_default_str();
  hairTemplate->add_option("--length", coat.length, "Strand length, times the default strand's")
      ->check(CLI::Range(0.05f, 10.0f))
      ->capture_default_str();
  hairTemplate->add_option("--clippings", coat.clippings, "Clippings a cut throws")
      ->check(CLI::Range(0, 64))
      ->capture_default_str();
  hairTemplate->add_option("--mesh", coat.mesh, "The strand shape: strand (one) or tuft (two side by side)")
      ->check(CLI::IsMember({"strand", "tuft"}))
      ->capture_default_str();
  hairTemplate->add_flag("--force", coat.force, "Replace an existing file");

  auto* preloader =
      app.add_subcommand("preloader", "Write the first scene: the level sequence's preloader and the publisher services");
  preloader->add_flag("--register", preloaderRegistration.enabled, "Also list it first in the build list");
  HairOptions hair;
  auto addHair = [&](CLI::App* sub) {
    sub->add_option("--scene", hair.scene, "Scene name in the build list, or a path ending in .json")->required();
  };
  auto* bake = app.add_subcommand("bake", "Destroy generated hair, generate it again over the mesh, snap it, save");
  addHair(bake);
  bake->add_option("--count", hair.count, "Units to generate (default: the generator's count)")
      ->check(shearball::FiniteRange(0.0, 2000000.0));
  bake->add_flag("--random", hair.random, "Pick vertices at random instead of evenly spaced");
  bake->add_flag("--spread", hair.spread, "Move each unit by a random offset around its vertex");
  bake->add_option("--seed", hair.seed, "Seed of the random picks")->check(shearball::Unsigned64());
  auto* clear = app.add_subcommand("clear", "Destroy the generated hair units and save");
  addHair(clear);
  auto* strip = app.add_subcommand("strip", "Remove the placement components from the units and save "
                                            "(the file then stores every unit in full)");
  addHair(strip);
  auto* snap = app.add_subcommand("snap", "Run the authoring-mode snap of the units and save");
  addHair(snap);
  snap->add_option("--frames", hair.frames, "Authoring frames to run")->check(CLI::Range(1, 100000))->capture_default_str();
  auto* examples = app.add_subcommand(
      "examples", "Write the progress bar example scenes and their stage point template (the build list names them)");
  auto* check = app.add_subcommand("check", "Load every scene of the build list and report problems");
  auto* spawner = app.add_subcommand("example-spawner",
                                     "Write the object pooler's example: its templates, pools, group and scene");
  spawner->add_flag("--force", force, "Replace existing files");
  const auto format = shearball::author::AddFormatCommand(app);
  const auto registerScene = shearball::author::AddRegisterCommand(app);
  app.allow_extras();  // after the commands, which keep refusing extras of their own

  CLI11_PARSE(app, argc, argv);
  if (const int problem = shearball::author::CommandLineProblem(app, std::cerr)) return problem;
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  shearball::ErrorTally errors;
  common.errors = &errors;
  try {
    if (templates->parsed()) return WriteTemplates(common, force);
    if (hairTemplate->parsed()) return WriteCoat(common, coat);
    if (newLevel->parsed()) return NewLevel(common, level, levelRegistration);
    if (preloader->parsed()) return NewPreloader(common, preloaderRegistration);
    if (bake->parsed()) return HairOperation(common, "bake", hair);
    if (clear->parsed()) return HairOperation(common, "clear", hair);
    if (strip->parsed()) return HairOperation(common, "strip", hair);
    if (snap->parsed()) return HairOperation(common, "snap", hair);
    if (examples->parsed()) return WriteExamples(common);
    if (check->parsed()) return Check(common);
    if (spawner->parsed()) return WriteSpawnerExample(common, force);
    if (format->command->parsed()) return format->Run(common.content, std::cout, std::cerr);
    if (registerScene->command->parsed()) return registerScene->Run(common.content, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "\nshearball-author: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
