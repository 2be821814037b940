// The window's loop pieces: events in, the screen size kept at the drawable size, frame
// times, and what a screenshot reads.

#include "frontend/window.h"
#include "gl_support.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

namespace frontend {
namespace {

using namespace frontend::test;

// The window comes from SharedGl(), so a size left changed here would carry over into the other
// tests. PollEvents is what refreshes the input state's screen size, so each size check follows a
// poll.
TEST(Window, OpensAPortraitCoreContextAndKeepsTheScreenSizeAtTheDrawable) {
  Window* w = SharedGl().window.get();
  ASSERT_NE(w, nullptr) << SharedGl().error;
  EXPECT_NE(w->GlDescription().find("Core Profile"), std::string::npos) << w->GlDescription();
  EXPECT_EQ(w->WindowSize(), (IntSize{kWidth, kHeight}));
  platform::InputState input;
  EXPECT_TRUE(w->PollEvents(input));
  const IntSize d = w->DrawableSize();
  EXPECT_EQ(input.ScreenSize(), platform::Vector2(static_cast<float>(d.width), static_cast<float>(d.height)));

  SDL_SetWindowSize(w->Handle(), 300, 500);
  EXPECT_TRUE(w->PollEvents(input));
  EXPECT_EQ(w->WindowSize(), (IntSize{300, 500}));
  EXPECT_EQ(input.ScreenSize(), platform::Vector2(w->DrawableSize().width, w->DrawableSize().height));
  // Puts the shared window back to its usual size. ReadPixelsGivesRowsFromTheTop expects an image
  // of kWidth by kHeight, and the poll takes in the events of this resize.
  SDL_SetWindowSize(w->Handle(), kWidth, kHeight);
  EXPECT_TRUE(w->PollEvents(input));
}

TEST(Window, AQuitEventEndsTheLoop) {
  Window* w = SharedGl().window.get();
  ASSERT_NE(w, nullptr) << SharedGl().error;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  platform::InputState input;
  EXPECT_FALSE(w->PollEvents(input));
  EXPECT_TRUE(w->PollEvents(input)) << "only that call reports it";
}

TEST(Window, FrameTimesArePositiveAndCapped) {
  Window* w = SharedGl().window.get();
  ASSERT_NE(w, nullptr) << SharedGl().error;
  // This result is dropped: the call restarts the measurement, so the next one covers the delay
  // and not the time spent in earlier tests.
  w->FrameSeconds();
  SDL_Delay(300);
  // The 300 ms delay measures at least 0.3 s, which is above the cap, so exactly 0.25 comes back.
  EXPECT_FLOAT_EQ(w->FrameSeconds(), 0.25f) << "a stall is no jump";
  SDL_Delay(5);
  const float t = w->FrameSeconds();
  EXPECT_GT(t, 0.0f);
  EXPECT_LE(t, 0.25f);
}

TEST(Window, ReadPixelsGivesRowsFromTheTop) {
  Window* w = SharedGl().window.get();
  ASSERT_NE(w, nullptr) << SharedGl().error;
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Red over the bottom ten rows only.
  glEnable(GL_SCISSOR_TEST);
  // OpenGL counts scissor rows from the bottom and glClear obeys the scissor box. GL rows 0 to 9
  // turn red, which are image rows kHeight - 10 to kHeight - 1 once row 0 is the top.
  glScissor(0, 0, kWidth, 10);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  const Image image = w->ReadPixels();
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);
  EXPECT_TRUE(Reddish(image.At(5, kHeight - 1)));
  EXPECT_TRUE(Reddish(image.At(5, kHeight - 10)));
  // The first row above the red band. Together with the check before it, this catches a flip that
  // is off by one row.
  EXPECT_FALSE(Reddish(image.At(5, kHeight - 11)));
  EXPECT_EQ(image.At(5, 0)[2], 255);
  EXPECT_EQ(image.At(5, 0)[3], 255);
}

}  // namespace
}  // namespace frontend
