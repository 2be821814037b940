/*
 * Feeds pointer and key events to an input state between frames, then reads the answers after
 * BeginFrame takes them in. Pressed and released last one frame, while held persists until the
 * matching up event.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(InputStateTest, PointerFlagsLastOneFrame) {
  InputState in;
  in.PushPointerDown({10, 20});
  in.BeginFrame();
  EXPECT_TRUE(in.PointerPressedThisFrame());
  EXPECT_TRUE(in.PointerHeld());
  EXPECT_EQ(in.PointerPosition(), Vector2(10, 20));
  in.PushPointerMove({15, 25});
  in.BeginFrame();
  EXPECT_FALSE(in.PointerPressedThisFrame());
  EXPECT_TRUE(in.PointerHeld());
  EXPECT_EQ(in.PointerPosition(), Vector2(15, 25));
  in.PushPointerUp({16, 26});
  in.BeginFrame();
  EXPECT_TRUE(in.PointerReleasedThisFrame());
  EXPECT_FALSE(in.PointerHeld());
  in.BeginFrame();
  EXPECT_FALSE(in.PointerReleasedThisFrame());
}

TEST(InputStateTest, TapWithinOneFrameIsSeenAsPressAndRelease) {
  InputState in;
  // Both events land before one BeginFrame, so the press must still be reported although held
  // already reads false.
  in.PushPointerDown({1, 1});
  in.PushPointerUp({1, 1});
  in.PushKeyDown(Key::Space);
  in.BeginFrame();
  EXPECT_TRUE(in.PointerPressedThisFrame());
  EXPECT_TRUE(in.PointerReleasedThisFrame());
  EXPECT_FALSE(in.PointerHeld());
  EXPECT_TRUE(in.KeyPressedThisFrame(Key::Space));
  EXPECT_TRUE(in.KeyHeld(Key::Space));
  // With no key-up pushed, the press flag clears but held stays.
  in.BeginFrame();
  EXPECT_FALSE(in.KeyPressedThisFrame(Key::Space));
  EXPECT_TRUE(in.KeyHeld(Key::Space));
}

}  // namespace
}  // namespace platform
