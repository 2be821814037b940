// The renderer seen from the screen: scenes are drawn offscreen (SDL's offscreen driver,
// Mesa's llvmpipe) and the pictures are read back and checked the way a player would
// look at them: a sky above, the planet where the camera points, markers where the
// camera's own conversions put them, cut strands gone, bursts that fly and fade.

#include "core/observer.h"
#include "frontend/renderer.h"
#include "frontend/window.h"
#include "gameplay/match/match_builder.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/default_meshes.h"
#include "platform/graphics/line_renderer.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/renderer.h"
#include "platform/mesh/procedural.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "support/runtime_fixture.h"
#include "gl_support.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace frontend {
namespace {

using namespace frontend::test;
using platform::Color;
using platform::SceneObject;
using platform::Vector2;
using platform::Vector3;

class Drawing : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    ASSERT_NE(SharedGl().window, nullptr) << "cannot open the offscreen window: " << SharedGl().error;
    RendererOptions options;
    options.rescanSeconds = 0.0f;    // tests add lines and cameras between frames
    options.strandLodPixels = 0.0f;  // every strand, however far (DistantCoatsDrawFewerWiderStrands)
    renderer_ = std::make_unique<Renderer>(options);
    runtime_.Input().SetScreenSize({kWidth, kHeight});
    platform::RegisterDefaultMeshes(runtime_.Service<platform::MeshLibrary>());
    scene_ = &runtime_.CreateScene("Drawing");
  }
  void TearDown() override { renderer_.reset(); }

  // A camera at the origin looking along +z (or turned by `rotation`), far plane close
  // enough that nothing behind the test objects matters.
  platform::Camera& MakeCamera(const platform::Quaternion& rotation = platform::IdentityRotation()) {
    SceneObject& o = scene_->CreateObject("Camera");
    o.SetTag(platform::Camera::kMainCameraTag);
    o.GetTransform().SetRotation(rotation);
    auto& c = o.AddComponent<platform::Camera>();
    c.backgroundTop = Color::FromBytes(40, 60, 200);
    c.backgroundBottom = Color::FromBytes(40, 60, 200);
    return c;
  }
  platform::MeshRenderer& MakeObject(const char* name, const char* mesh, const char* shader, Color color, Vector3 at,
                                     Vector3 scale = Vector3(1.0f)) {
    SceneObject& o = scene_->CreateObject(name);
    o.GetTransform().SetPosition(at);
    o.GetTransform().SetLocalScale(scale);
    o.AddComponent<platform::MeshFilter>().meshName = mesh;
    platform::Material m;
    m.shader = shader;
    m.color = color;
    auto& r = o.AddComponent<platform::MeshRenderer>();
    r.SetMaterials({m});
    return r;
  }
  void AddMesh(const char* name, platform::Mesh mesh) {
    runtime_.Service<platform::MeshLibrary>().Add(name, std::make_shared<const platform::Mesh>(std::move(mesh)));
  }
  Image Draw() {
    stats_ = renderer_->Draw(runtime_, {kWidth, kHeight});
    return SharedGl().window->ReadPixels();
  }

  std::unique_ptr<Renderer> renderer_;
  platform::Scene* scene_ = nullptr;
  RenderStats stats_;
};

// ---- a whole match --------------------------------------------------------------------

struct MatchRun {
  Image image;
  RenderStats stats;
  platform::Color skyTop;
};

// A match as the game builds it, drawn after `frames` frames (the follow camera turns
// towards the player over the first second); started at frame 5 when `start`.
MatchRun DrawMatch(Renderer& renderer, int hair, int frames, bool start = true) {
  platform::RuntimeOptions ro;
  ro.seed = 11;
  platform::Runtime runtime(ro);
  runtime.Input().SetScreenSize({kWidth, kHeight});
  platform::RegisterDefaultMeshes(runtime.Service<platform::MeshLibrary>());
  GameCore::MatchConfig config;
  config.hairCount = hair;
  GameCore::MatchTemplates templates = GameCore::MatchTemplates::Make(config);
  runtime.Catalog().Add("Match", [&](platform::Scene& s) { GameCore::BuildMatch(s, config, templates); });
  runtime.LoadSceneNow("Match");
  MatchRun run;
  runtime.SetDrawCallback([&] { run.stats = renderer.Draw(runtime, {kWidth, kHeight}); });
  for (int f = 0; f < frames; ++f) {
    if (start && f == 5) Templates::Observer::Instance().OnStartGame.Invoke();
    runtime.Tick(1.0f / 60.0f);
  }
  run.image = SharedGl().window->ReadPixels();
  run.skyTop = platform::Camera::Main()->backgroundTop;
  return run;
}

TEST_F(Drawing, AMatchShowsSkyAbovePlanetBelowAndManyColours) {
  const MatchRun run = DrawMatch(*renderer_, 1000, 90);
  ASSERT_TRUE(run.stats.camera);
  // A name of this process's own: the shared temporary folder may hold another user's.
  const auto png = std::filesystem::path(::testing::TempDir()) / ("match-" + std::to_string(::getpid()) + ".png");
  WritePng(run.image, png);
  std::filesystem::remove(png);

  std::set<uint32_t> colours;
  for (int y = 0; y < run.image.height; ++y)
    for (int x = 0; x < run.image.width; ++x) {
      const uint8_t* p = run.image.At(x, y);
      colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    }
  EXPECT_GE(colours.size(), 150u) << "a flat or blank picture";

  // The top rows are the sky's top colour.
  const uint8_t* top = run.image.At(kWidth / 2, 2);
  EXPECT_NEAR(top[0], run.skyTop.r * 255.0f, 8.0f);
  EXPECT_NEAR(top[1], run.skyTop.g * 255.0f, 8.0f);
  EXPECT_NEAR(top[2], run.skyTop.b * 255.0f, 8.0f);
  EXPECT_EQ(CountPixels(run.image, Warm, 0, kHeight / 5), 0) << "the planet reaches into the sky";

  // The lower middle is the warm planet: skin or hair, not sky.
  const int lower = CountPixels(run.image, Warm, kHeight * 6 / 10, kHeight * 9 / 10);
  EXPECT_GT(lower, kWidth * (kHeight * 3 / 10) * 8 / 10) << "warm pixels in the lower middle: " << lower;
  EXPECT_GE(run.stats.drawCalls, 5) << "sky, surface, players, blades, hair";
}

TEST_F(Drawing, DrawCallsDoNotGrowWithTheStrands) {
  // Not started: nobody cuts, so no burst adds a draw to one run and not the other.
  const MatchRun few = DrawMatch(*renderer_, 1000, 60, /*start=*/false);
  const MatchRun many = DrawMatch(*renderer_, 20000, 60, /*start=*/false);
  ASSERT_GT(few.stats.instances, 0);
  EXPECT_GE(few.stats.drawCalls, 5) << "sky, surface, players, blades, hair";
  EXPECT_EQ(few.stats.drawCalls, many.stats.drawCalls);
  EXPECT_EQ(few.stats.batches, many.stats.batches);
  EXPECT_GT(many.stats.instances + many.stats.culledInstances, 15 * (few.stats.instances + few.stats.culledInstances));
}

// ---- geometry -----------------------------------------------------------------------

TEST_F(Drawing, AMarkerLandsWhereTheCameraPutsIt) {
  platform::meshes::RoundedBoxParams box;
  box.size = Vector3(0.25f);
  box.cornerRadius = 0.05f;
  box.detail = 4;
  AddMesh("marker", platform::meshes::RoundedBox(box));
  platform::Camera& camera = MakeCamera(platform::Euler({10.0f, -25.0f, 0.0f}));
  const platform::Transform& t = camera.GetTransform();
  // Points in the camera's frame: right and up, left and down, and straight ahead.
  const Vector3 cases[] = {{1.5f, 2.0f, 8.0f}, {-2.0f, -3.0f, 9.0f}, {0.0f, 0.0f, 6.0f}, {2.5f, -1.0f, 10.0f}};
  platform::MeshRenderer& marker = MakeObject("Marker", "marker", "unlit", Color{1, 0, 1, 1}, {});
  for (const Vector3& local : cases) {
    const Vector3 world = t.Position() + t.Rotation() * local;
    marker.GetTransform().SetPosition(world);
    const Image image = Draw();
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (Magenta(image.At(x, y))) {
          sx += x + 0.5;
          sy += image.height - y - 0.5;  // bottom-up, like screen points
          ++n;
        }
    ASSERT_GT(n, 4) << "marker at camera-local (" << local.x << ", " << local.y << ", " << local.z << ") not drawn";
    const Vector3 expected = camera.WorldToScreenPoint(world);
    EXPECT_NEAR(sx / n, expected.x, 2.0) << "local x " << local.x;
    EXPECT_NEAR(sy / n, expected.y, 2.0) << "local y " << local.y;
  }
}

TEST_F(Drawing, OneSidedMeshesShowOnlyTheirOutside) {
  // A triangle whose outside (Cross(b − a, c − a)) faces the camera, and the same turned away.
  platform::Mesh facing;
  facing.positions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
  facing.indices = {0, 2, 1};
  platform::RecomputeNormals(facing);
  ASSERT_LT(facing.normals[0].z, 0.0f) << "the outside must face -z, towards the camera";
  platform::Mesh away = facing;
  away.indices = {0, 1, 2};
  platform::RecomputeNormals(away);
  AddMesh("facing", facing);
  AddMesh("away", away);
  MakeCamera();
  platform::MeshRenderer& front = MakeObject("Front", "facing", "unlit", Color{1, 0, 1, 1}, {0, 0, 5});
  EXPECT_GT(CountPixels(Draw(), Magenta), 100);
  front.GetSceneObject().SetActive(false);
  MakeObject("Back", "away", "unlit", Color{1, 0, 1, 1}, {0, 0, 5});
  EXPECT_EQ(CountPixels(Draw(), Magenta), 0);
}

// ---- hair, bursts, lines ----------------------------------------------------------------

TEST_F(Drawing, CutStrandsDisappearAndComeBack) {
  MakeCamera();
  std::vector<platform::MeshRenderer*> strands;
  for (int i = 0; i < 9; ++i) {
    const float x = -2.0f + 0.5f * static_cast<float>(i);
    strands.push_back(&MakeObject("Strand", "strand", "hair", Color{0.1f, 0.9f, 0.1f, 1.0f}, {x, -1.0f, 6.0f}, Vector3(5.0f)));
  }
  const int all = CountPixels(Draw(), Greenish);
  EXPECT_GT(all, 300);
  EXPECT_EQ(stats_.instances, 9);
  for (auto* s : strands) s->GetSceneObject().SetActive(false);
  EXPECT_EQ(CountPixels(Draw(), Greenish), 0);
  for (size_t i = 0; i < 4; ++i) strands[i]->GetSceneObject().SetActive(true);
  const int some = CountPixels(Draw(), Greenish);
  EXPECT_GT(some, 100);
  EXPECT_LT(some, all);
  EXPECT_EQ(stats_.drawCalls, 2) << "sky and one draw for every strand";
}

// A tuft is two strands of one unit, beside its root: twice the strands from the same units.
TEST_F(Drawing, ATuftUnitDrawsTwoStrands) {
  MakeCamera();
  const auto draw = [&](const char* mesh) {
    std::vector<platform::MeshRenderer*> units;
    for (int i = 0; i < 5; ++i)
      units.push_back(&MakeObject("Unit", mesh, "hair", Color{0.1f, 0.9f, 0.1f, 1.0f},
                                  {-1.6f + 0.8f * static_cast<float>(i), -1.0f, 6.0f}, Vector3(3.0f)));
    const Image image = Draw();
    const RenderStats drawn = stats_;
    EXPECT_EQ(drawn.instances, 5) << mesh << ": one unit, one instance";
    EXPECT_GT(CountPixels(image, Greenish), 200) << mesh;
    for (auto* u : units) u->GetSceneObject().SetActive(false);
    return drawn.triangles;
  };
  const int64_t strands = draw("strand");
  const int64_t tufts = draw("tuft");
  EXPECT_EQ(tufts, 2 * strands);
}

// A coat of more strands than a row of the strand texture holds: cutting a block of them
// (patched slot by slot, not sent again whole) empties exactly that part of the picture.
TEST_F(Drawing, CutsInALargeCoatLeaveBareSkinWhereTheyAre) {
  MakeCamera();
  // 40 × 30 strands on a wall at z = 12, standing up the screen; the left quarter is cut.
  std::vector<platform::MeshRenderer*> left;
  for (int row = 0; row < 30; ++row)
    for (int column = 0; column < 40; ++column) {
      const Vector3 at(-4.0f + 0.2f * static_cast<float>(column), -3.0f + 0.2f * static_cast<float>(row), 12.0f);
      auto& r = MakeObject("Strand", "strand", "hair", Color{0.1f, 0.9f, 0.1f, 1.0f}, at);
      r.GetTransform().SetRotation(platform::FromToRotation(platform::vec::Up, platform::Normalized(Vector3(0, 1, -1))));
      if (column < 10) left.push_back(&r);
    }
  const Image whole = Draw();
  EXPECT_EQ(stats_.instances, 1200);
  const PixelBox before = FindPixels(whole, Greenish);
  for (auto* r : left) r->GetSceneObject().SetActive(false);
  Frame();
  const Image cut = Draw();
  EXPECT_LT(stats_.uploadedBytes, 1200 * 48) << "the cuts are patched, the coat is not sent again";
  const PixelBox after = FindPixels(cut, Greenish);
  EXPECT_GT(after.minX, before.minX + (before.maxX - before.minX) / 6) << "the left part is bare";
  EXPECT_EQ(after.maxX, before.maxX) << "the right part stands";
  EXPECT_GT(after.count, before.count / 2);
}

// Far away a coat is drawn with fewer strands, widened to cover the same: the picture of
// a distant patch keeps its cover while its strands (and triangles) are thinned out.
TEST_F(Drawing, DistantCoatsDrawFewerWiderStrands) {
  MakeCamera();
  for (int row = 0; row < 40; ++row)
    for (int column = 0; column < 40; ++column) {
      const Vector3 at(-6.0f + 0.3f * static_cast<float>(column), -6.0f + 0.3f * static_cast<float>(row), 60.0f);
      auto& r = MakeObject("Strand", "strand", "hair", Color{0.1f, 0.9f, 0.1f, 1.0f}, at, Vector3(2.0f));
      r.GetTransform().SetRotation(platform::FromToRotation(platform::vec::Up, platform::Normalized(Vector3(0, 1, -1))));
    }
  const int allCover = CountPixels(Draw(), Greenish);
  EXPECT_EQ(stats_.instances, 1600);
  RendererOptions thinning;  // the game's
  thinning.rescanSeconds = 0.0f;
  renderer_ = std::make_unique<Renderer>(thinning);
  const Image thinned = Draw();
  EXPECT_LT(stats_.instances, 1600 / 2) << "fewer strands far away";
  EXPECT_GT(stats_.culledInstances, 800);
  const int cover = CountPixels(thinned, Greenish);
  EXPECT_GT(allCover, 1000);
  EXPECT_GT(cover, allCover * 6 / 10) << "the strands drawn are wider";
  EXPECT_LT(cover, allCover * 15 / 10);
}

TEST_F(Drawing, StrandsOnTheFarSideOfTheirBodyAreLeftOut) {
  MakeCamera();
  // Strands on a sphere of radius 2 at z = 10: those on its far half point away.
  platform::meshes::SphereParams sites;
  sites.radius = 2.0f;
  sites.detail = 12;
  const platform::Mesh sphere = platform::meshes::Sphere(sites);
  for (size_t i = 0; i < sphere.positions.size(); ++i) {
    auto& r = MakeObject("Strand", "strand", "hair", Color{0.1f, 0.9f, 0.1f, 1.0f}, sphere.positions[i] + Vector3(0, 0, 10));
    r.GetTransform().SetRotation(platform::FromToRotation(platform::vec::Up, sphere.normals[i]));
  }
  Draw();
  const auto total = static_cast<int64_t>(sphere.positions.size());
  EXPECT_EQ(stats_.instances + stats_.culledInstances, total);
  EXPECT_GT(stats_.culledInstances, total / 5);
  EXPECT_GT(stats_.instances, total / 3);
}

TEST_F(Drawing, BurstsFlyOutFadeAndRepeatExactly) {
  MakeCamera();
  auto& effect = scene_->CreateObject("Burst").AddComponent<platform::ParticleSystem>();
  effect.GetTransform().SetPosition({0, 0, 6});
  effect.EditSettings().color = Color{1, 0, 0, 1};
  effect.EditSettings().size = 0.25f;
  effect.EditSettings().burstCount = 24;
  effect.EditSettings().lifetime = 0.5f;
  EXPECT_EQ(CountPixels(Draw(), Reddish), 0);
  Frame();
  effect.Play();
  Frame(0.05f);
  const Image early = Draw();
  EXPECT_EQ(stats_.particles, 24);
  EXPECT_GT(CountPixels(early, Reddish), 50);
  EXPECT_EQ(Draw().pixels, early.pixels) << "a burst is a function of its age: no per-frame state";
  RunFor(0.5f);
  EXPECT_EQ(CountPixels(Draw(), Reddish), 0);
  EXPECT_EQ(stats_.particles, 0);
}

// Clippings with gravity are tossed up and fall back below where they were cut.
TEST_F(Drawing, ClippingsWithGravityFallBack) {
  MakeCamera();
  auto& effect = scene_->CreateObject("Burst").AddComponent<platform::ParticleSystem>();
  effect.GetTransform().SetPosition({0, 0, 6});
  effect.EditSettings().color = Color{1, 0, 0, 1};
  effect.EditSettings().size = 0.3f;
  effect.EditSettings().burstCount = 24;
  effect.EditSettings().lifetime = 1.0f;
  effect.EditSettings().speed = 0.5f;
  effect.EditSettings().spreadDegrees = 30.0f;
  effect.EditSettings().gravity = 12.0f;
  Draw();  // the renderer's registry notes bursts from now on
  Frame();
  effect.Play();
  Frame(0.08f);
  const PixelBox early = FindPixels(Draw(), Reddish);
  RunFor(0.6f);
  const PixelBox late = FindPixels(Draw(), Reddish);
  ASSERT_GT(early.count, 0);
  ASSERT_GT(late.count, 0);
  EXPECT_LT(late.minY, early.minY - 20) << "the pieces have fallen (screen y grows upwards)";
}

TEST_F(Drawing, LinesAreDrawnAsThinQuads) {
  MakeCamera();
  auto& line = scene_->CreateObject("Line").AddComponent<platform::LineRenderer>();
  line.SetPositionCount(3);
  line.SetPosition(0, {-2, -1, 6});
  line.SetPosition(1, {0, 1, 6});
  line.SetPosition(2, {2, -1, 6});
  line.width = 0.15f;
  line.color = Color::FromBytes(20, 30, 250);
  const int blue = CountPixels(Draw(), [](const uint8_t* p) { return p[2] > 240 && p[0] < 60; });
  EXPECT_EQ(stats_.lineSegments, 2);
  EXPECT_GT(blue, 200);
  line.SetEnabled(false);
  Draw();
  EXPECT_EQ(stats_.lineSegments, 0);
}

// ---- what goes wrong ---------------------------------------------------------------------

TEST_F(Drawing, AMeshNotInTheLibraryDrawsNothingAndIsNamedOnce) {
  MakeCamera();
  MakeObject("Ghost", "no-such-mesh", "unlit", Color{1, 0, 1, 1}, {0, 0, 5});
  EXPECT_EQ(CountPixels(Draw(), Magenta), 0);
  Draw();
  EXPECT_EQ(log_.CountContaining("No mesh named 'no-such-mesh'"), 1);
  EXPECT_EQ(stats_.drawCalls, 1) << "the sky only";
}

TEST_F(Drawing, WithoutAMainCameraNothingIsDrawnAndItIsSaidOnce) {
  MakeObject("Lonely", "player", "lit", Color::White(), {0, 0, 5});
  Draw();
  Draw();
  EXPECT_FALSE(stats_.camera);
  EXPECT_EQ(stats_.drawCalls, 0);
  EXPECT_EQ(log_.CountContaining("no active camera is tagged 'MainCamera'"), 1);
  MakeCamera();
  Draw();
  EXPECT_TRUE(stats_.camera);
}

TEST_F(Drawing, ScreenshotsAreThePixelsAsPng) {
  MakeCamera();
  MakeObject("Player", "player", "lit", Color::FromBytes(255, 96, 96), {0, -0.5f, 3});
  Draw();
  const auto file =
      std::filesystem::path(::testing::TempDir()) / ("screenshot_test-" + std::to_string(::getpid()) + ".png");
  SharedGl().window->SaveScreenshot(file);
  const Image read = SharedGl().window->ReadPixels();
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  ASSERT_NE(data, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  EXPECT_TRUE(std::equal(read.pixels.begin(), read.pixels.end(), data));
  stbi_image_free(data);
  std::filesystem::remove(file);
  const auto nowhere = std::filesystem::path(::testing::TempDir()) / "no-such-folder" / "shot.png";
  try {
    SharedGl().window->SaveScreenshot(nowhere);
    FAIL() << "saved into a folder that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
  }
}

// Without any video driver the window cannot open and says why. In a child process of
// its own, so the shared window is not open there.
TEST(WindowOpening, WithoutADisplayItFailsWithAReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        std::string why;
        auto w = Window::Open({}, why);
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(w ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "no display: SDL cannot start its video driver");
}

}  // namespace
}  // namespace frontend
