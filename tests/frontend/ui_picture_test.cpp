// Picture sprites: an image whose sprite names a PNG of the content is painted with that
// picture, the right way up, read once; a missing or broken file is reported once with its
// path and painted as a plain shape.

#include "frontend/ui_painter.h"
#include "platform/serialization/content_library.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "support/allocation_counter.h"
#include "support/runtime_fixture.h"
#include "gl_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace frontend {
namespace {

using namespace frontend::test;
namespace fs = std::filesystem;
namespace ui = platform::ui;

// Blue must lead both other channels by more than 60, so black, white and the red half of the test
// picture all fail.
bool Blueish(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 60; }

// Each test gets a content folder of its own on disk. Show puts an image naming a sprite on a
// canvas, and Paint draws the runtime's UI, so the sprite name is resolved through that folder.
class Pictures : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    ASSERT_NE(SharedGl().window, nullptr) << "cannot open the offscreen window: " << SharedGl().error;
    std::string folder = (fs::temp_directory_path() / "shearball-pictures-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place. root_ is set only once that has
    // succeeded.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    root_ = folder;
    fs::create_directories(root_ / "images");
    platform::ContentLibrary::Of(runtime_).SetRoot(root_);
    // 8×8: the top half red, the bottom half blue.
    std::vector<uint8_t> px(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Four bytes per pixel, rows from the top: x = 3, y = 2 starts at (2 × 8 + 3) × 4 = 76.
        // Alpha keeps the 255 it was filled with.
        uint8_t* p = &px[static_cast<size_t>(y * 8 + x) * 4];
        p[0] = y < 4 ? 255 : 0;
        p[1] = 0;
        p[2] = y < 4 ? 0 : 255;
      }
    ASSERT_TRUE(stbi_write_png((root_ / "images/flag.png").c_str(), 8, 8, 4, px.data(), 8 * 4));
    // This file exists but cannot be decoded, which sets it apart from a missing one.
    std::ofstream(root_ / "images/broken.png") << "not a picture at all";
    painter_ = std::make_unique<UiPainter>();  // needs the GL context of the shared window
  }
  void TearDown() override {
    painter_.reset();
    // TearDown runs even when SetUp stopped early, and then root_ may still be empty.
    if (!root_.empty()) fs::remove_all(root_);
  }

  /// One image, 400×400 canvas units (100×100 pixels here) in the middle of the screen.
  ui::Image& Show(const std::string& sprite, platform::Vector2 size = {400, 400}) {
    platform::Scene& scene = runtime_.CreateScene("UI");
    runtime_.Input().SetScreenSize({kWidth, kHeight});
    platform::SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<ui::RectTransform>();
    canvas.AddComponent<ui::Canvas>();
    platform::SceneObject& o = scene.CreateObject("Picture", &canvas.GetTransform());
    // Centred on a 270 × 480 screen, the default size covers x 85 to 185 and y 190 to 290.
    ui::PlaceRect(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    auto& image = o.AddComponent<ui::Image>();
    image.sprite = sprite;
    // Tests change the returned image after this frame and expect the next Paint to show the
    // change.
    Frame();
    return image;
  }
  frontend::Image Paint() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    painter_->Paint(runtime_, {kWidth, kHeight});
    return SharedGl().window->ReadPixels();
  }

  fs::path root_;
  std::unique_ptr<UiPainter> painter_;
};

TEST_F(Pictures, APictureIsPaintedTheRightWayUpAndReadOnce) {
  Show("images/flag.png");
  const frontend::Image shot = Paint();
  const PixelBox red = FindPixels(shot, Reddish), blue = FindPixels(shot, Blueish);
  EXPECT_NEAR(red.count, 100 * 50, 300);
  EXPECT_NEAR(blue.count, 100 * 50, 300);
  // The seam between the colours lies at y = 240; two pixels either way allow for blending there.
  EXPECT_GE(red.minY, 238) << "red is the top half of the picture";
  EXPECT_LE(blue.maxY, 242);
  EXPECT_NEAR(blue.minY, 190, 2);
  EXPECT_NEAR(red.maxY, 290, 2);
  // Painted again so that a second read of the file would show in the count.
  Paint();
  EXPECT_EQ(painter_->PicturesLoaded(), 1u);
  EXPECT_EQ(log_.CountLevel(platform::log::Level::Warning), 0);
}

TEST_F(Pictures, PreserveAspectFitsThePictureInsideItsRectangle) {
  ui::Image& image = Show("images/flag.png", {800, 400});
  image.preserveAspect = true;
  const frontend::Image shot = Paint();
  const PixelBox all = FindPixels(shot, [](const uint8_t* p) { return Reddish(p) || Blueish(p); });
  // The rectangle is twice as wide as high, so the height limits the square picture to 100 × 100.
  EXPECT_NEAR(all.maxX - all.minX, 100, 2) << "a square picture in a 200×100 rectangle";
  EXPECT_NEAR(all.maxY - all.minY, 100, 2);
}

TEST_F(Pictures, MissingAndBrokenFilesAreReportedOnceAndPaintedPlain) {
  struct Case {
    const char* sprite;
    const char* why;
  };
  const Case cases[] = {
      {"images/none.png", "file not found"},
      {"images/broken.png", "not a picture"},
      {"../outside.png", "climbs above the content root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprite);
    // Cleared for each case, so the counts below belong to this sprite alone.
    log_.Clear();
    ui::Image& image = Show(c.sprite);
    image.color = platform::Color{1, 0, 0, 1};
    // The first of two paints; a message repeated on every paint would be counted twice.
    Paint();
    const frontend::Image shot = Paint();
    EXPECT_NEAR(FindPixels(shot, Reddish).count, 100 * 100, 300) << "a plain rectangle in the image's colour";
    EXPECT_EQ(log_.CountContaining(std::string("UI sprite '") + c.sprite + "'"), 1) << testing::PrintToString(log_.Texts());
    EXPECT_EQ(log_.CountContaining(c.why), 1) << testing::PrintToString(log_.Texts());
  }
}

TEST_F(Pictures, AWarmLookUpAllocatesNothing) {
  if (!testing_support::AllocationCounter::Available()) GTEST_SKIP() << "allocations are counted in the sanitizer build";
  // Used directly, without a painter, so that only the look-ups are counted.
  SpriteTextures textures;
  const auto* library = &platform::ContentLibrary::Of(runtime_);
  // The first look-ups read the files and may allocate, so they happen before counting starts.
  ASSERT_NE(textures.Find("images/flag.png", library), nullptr);
  textures.Find("images/none.png", library);  // a failed file is remembered too
  testing_support::AllocationCounter::Start();
  for (int i = 0; i < 100; ++i) {
    textures.Find("images/flag.png", library);
    textures.Find("images/none.png", library);
  }
  EXPECT_EQ(testing_support::AllocationCounter::Stop(), 0) << "every frame asks again";
}

}  // namespace
}  // namespace frontend
