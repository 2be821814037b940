// Content loading and saving at the size of a baked level: 50,000 placed hair units.
//
// The unit mirrors the game's hair template: one object with a trigger sphere, a cut
// effect, five small behaviour components with references inside the unit, a mesh and a
// material; built from platform components plus stand-ins defined here.
//
//   BM_ReadScene     read + parse the scene file (SceneFile::Read)
//   BM_BuildScene    fill a scene being built from the parsed file (SceneFile::Build)
//   BM_LoadScene     Runtime::LoadSceneNow with the file's builder: read, parse, build, and
//                    the lifecycle moments (colliders join the physics world)
//   BM_SaveScene     SaveScene of the loaded level (text only, no disk)

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "platform/graphics/renderer.h"
#include "platform/physics/colliders.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"

namespace benchhair {

using namespace platform;

// Stand-ins for the unit's behaviour components: the same kinds and numbers of fields.
class State : public Component {};
class Trigger : public Component {
 public:
  Ref<State> data;
  void VisitFields(FieldVisitor& v) override { v.Field("_hairData", data); }
};
class Slice : public Component {
 public:
  std::vector<Ref<SceneObject>> hairs;
  Ref<ParticleSystem> effect;
  int32_t countScore = 1;
  void VisitFields(FieldVisitor& v) override {
    VisitList(v, "_hairs", hairs);
    v.Field("_sliceEffect", effect);
    v.Field("_countScore", countScore);
  }
};
class Positioning : public Component {
 public:
  int32_t priority = 0;
  bool customPriority = false;
  void VisitFields(FieldVisitor& v) override {
    v.Field("_priority", priority);
    v.Field("_customPriority", customPriority);
  }
};
class Unit : public Component {
 public:
  std::vector<Ref<Component>> components;
  void VisitFields(FieldVisitor& v) override { VisitList(v, "_components", components); }
};

}  // namespace benchhair

SHEARBALL_COMPONENT(benchhair::State)
SHEARBALL_COMPONENT(benchhair::Trigger)
SHEARBALL_COMPONENT(benchhair::Slice)
SHEARBALL_COMPONENT(benchhair::Positioning)
SHEARBALL_COMPONENT(benchhair::Unit)

namespace benchhair {
namespace {

constexpr int kUnits = 50000;
constexpr float kRadius = 15.0f;

// A content root with the unit template and a level of kUnits placed copies, made once.
class Level {
 public:
  static Level& Get() {
    static Level level;
    return level;
  }
  ~Level() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& Root() const { return root_; }
  size_t FileBytes() const { return std::filesystem::file_size(root_ / "scenes/level.json"); }

 private:
  Level() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shearball-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    Runtime runtime;
    ContentLibrary& content = ContentLibrary::Of(runtime);
    content.SetRoot(root_);
    WriteContentFile(content, "templates/hair_unit.json", UnitTemplate(content));

    const SceneObject& unit = content.Template("templates/hair_unit.json");
    runtime.Catalog().Set("Make", [&](Scene& s) {
      s.CreateObject("Surface").AddComponent<SphereCollider>().radius = kRadius;
      SceneObject& hairs = s.CreateObject("Hairs");
      std::mt19937 random(11);
      std::normal_distribution<float> normal;
      for (int i = 0; i < kUnits; ++i) {
        const Vector3 up = Normalized(Vector3(normal(random), normal(random), normal(random)));
        SceneObject& copy = content.Instantiate(unit, &hairs.GetTransform());
        copy.GetTransform().SetLocalPosition(up * kRadius);
        copy.GetTransform().SetLocalRotation(FromToRotation(vec::Up, up));
      }
    });
    WriteContentFile(content, "scenes/level.json", SaveScene(runtime.LoadSceneNow("Make")));
  }

  static std::string UnitTemplate(ContentLibrary& content) {
    SceneObject unit("HairUnit");
    auto& collider = unit.AddComponent<SphereCollider>();
    collider.isTrigger = true;
    collider.radius = 0.12f;
    auto& effect = unit.AddComponent<ParticleSystem>();
    effect.EditSettings().color = Color::FromBytes(250, 230, 190);
    auto& state = unit.AddComponent<State>();
    unit.AddComponent<Trigger>().data = &state;
    auto& slice = unit.AddComponent<Slice>();
    unit.AddComponent<Positioning>();
    auto& entity = unit.AddComponent<Unit>();
    // The unit is its own strand, as in the game.
    unit.AddComponent<MeshFilter>().meshName = "strand";
    Material hair;
    hair.shader = "hair";
    hair.color = Color::FromBytes(92, 60, 40);
    unit.AddComponent<MeshRenderer>().SetMaterials({hair});
    slice.hairs = {Ref<SceneObject>(&unit)};
    slice.effect = &effect;
    entity.components = {Ref<Component>(&state), Ref<Component>(&slice)};
    return SaveTemplate(content, unit);
  }

  std::filesystem::path root_;
};

struct Fixture {
  Fixture() : runtime(MakeOptions()), content(ContentLibrary::Of(runtime)) {
    content.SetRoot(Level::Get().Root());
    runtime.Catalog().Set("Empty", [](Scene&) {});
  }
  static RuntimeOptions MakeOptions() {
    RuntimeOptions o;
    o.seed = 1;
    return o;
  }
  Runtime runtime;
  ContentLibrary& content;
};

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_ReadScene(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    SceneFile file = SceneFile::Read(f.content, "scenes/level.json");
    benchmark::DoNotOptimize(&file);
  }
  state.counters["MB"] = static_cast<double>(Level::Get().FileBytes()) / 1e6;
}
BENCHMARK(BM_ReadScene)->Unit(benchmark::kMillisecond);

void BM_BuildScene(benchmark::State& state) {
  Fixture f;
  const SceneFile file = SceneFile::Read(f.content, "scenes/level.json");
  double seconds = 0.0;
  f.runtime.Catalog().Set("Level", [&](Scene& s) {
    const auto start = std::chrono::steady_clock::now();
    file.Build(s);
    seconds = Seconds(start);
  });
  size_t objects = 0;
  for (auto _ : state) {
    f.runtime.LoadSceneNow("Empty");  // the previous level's release is not part of building
    f.runtime.LoadSceneNow("Level");
    state.SetIterationTime(seconds);
  }
  f.runtime.ActiveScene()->ForEachObject([&](SceneObject&) { ++objects; });
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_BuildScene)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
  Fixture f;
  f.runtime.Catalog().Set("Level", SceneFileBuilder("scenes/level.json"));
  for (auto _ : state) {
    f.runtime.LoadSceneNow("Empty");
    const auto start = std::chrono::steady_clock::now();
    f.runtime.LoadSceneNow("Level");
    state.SetIterationTime(Seconds(start));
  }
}
BENCHMARK(BM_LoadScene)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveScene(benchmark::State& state) {
  Fixture f;
  f.runtime.Catalog().Set("Level", SceneFileBuilder("scenes/level.json"));
  Scene& scene = f.runtime.LoadSceneNow("Level");
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = SaveScene(scene);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace benchhair
