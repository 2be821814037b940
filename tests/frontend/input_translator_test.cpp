// SDL events become the platform's input events: pixels from the bottom-left of the
// drawable, one pointer, the game's keys.

#include "frontend/input_translator.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace frontend {
namespace {

using platform::InputState;
using platform::Key;
using platform::Vector2;
using Outcome = InputTranslator::Outcome;

// Builds SDL events by hand, feeds them to an InputTranslator and checks what an InputState then
// reports. The builders fill just the fields a case needs on a zeroed event, and the fixture's
// Send passes the event on together with the shared input state. Nothing is read back until Apply
// starts the next frame, so a test sends, applies, then checks, and the one-frame answers
// (pressed, released, wheel) hold for that frame alone. Quit and resize requests come back from
// Send directly and need no Apply.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    e.button.button = button;
  }
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// SDL marks the key-downs it generates for a held key with a non-zero repeat field; the default
// here is a fresh press.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode code, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

class Translation : public ::testing::Test {
 protected:
  // A high-DPI phone-shaped window: 540×960 window units, 1080×1920 pixels.
  Translation() { translator_.SetSizes({540, 960}, {1080, 1920}); }

  Outcome Send(const SDL_Event& e) { return translator_.Translate(e, input_); }
  // The queued events take effect in the next frame's input phase.
  void Apply() { input_.BeginFrame(); }

  // Both objects live through a whole test, so the translator can remember which finger leads and
  // which press is open between events.
  InputTranslator translator_;
  InputState input_;
};

TEST_F(Translation, WindowUnitsBecomeDrawablePixelsFromTheBottomLeft) {
  struct Case {
    float x, y;
    Vector2 expected;
  };
  // A mouse position names a whole window unit, so half a unit is added before scaling and y is
  // flipped: unit (0, 0) gives x = 0.5 × 2 = 1 and y = 1920 − 0.5 × 2 = 1919.
  const Case cases[] = {
      {0, 0, {1, 1919}},      // top-left unit: its middle, two pixels a unit
      {539, 959, {1079, 1}},  // bottom-right unit
      {269.5f, 479.5f, {540, 960}},
  };
  for (const Case& c : cases) {
    const Vector2 p = translator_.WindowToPixels(c.x, c.y);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
  }
  // Touches arrive as fractions of the window and get no half-unit shift: x = 0.25 × 1080 = 270, y
  // = (1 − 0.75) × 1920 = 480.
  const Vector2 touch = translator_.TouchToPixels(0.25f, 0.75f);
  EXPECT_FLOAT_EQ(touch.x, 270.0f);
  EXPECT_FLOAT_EQ(touch.y, 480.0f);
}

TEST_F(Translation, AMouseDragIsAPointerPressMoveAndRelease) {
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 900));
  Apply();
  EXPECT_TRUE(input_.PointerPressedThisFrame());
  EXPECT_TRUE(input_.PointerHeld());
  // Window unit (100, 900) becomes x = 100.5 × 2 = 201 and y = 1920 − 900.5 × 2 = 119.
  EXPECT_FLOAT_EQ(input_.PointerPosition().x, 201.0f);
  EXPECT_FLOAT_EQ(input_.PointerPosition().y, 119.0f);
  Send(Mouse(SDL_MOUSEMOTION, 200, 800));
  Apply();
  EXPECT_FALSE(input_.PointerPressedThisFrame());
  EXPECT_FLOAT_EQ(input_.PointerPosition().x, 401.0f);
  Send(Mouse(SDL_MOUSEBUTTONUP, 200, 800));
  Apply();
  EXPECT_TRUE(input_.PointerReleasedThisFrame());
  EXPECT_FALSE(input_.PointerHeld());
}

TEST_F(Translation, WheelNotchesAddUpForOneFrameAndFlippedWheelsTurnBack) {
  const auto wheel = [](int y, Uint32 direction) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
  };
  // Both turns are sent before one Apply, so they are summed: 2 − 1 = 1.
  Send(wheel(2, SDL_MOUSEWHEEL_NORMAL));
  Send(wheel(-1, SDL_MOUSEWHEEL_NORMAL));
  Apply();
  EXPECT_FLOAT_EQ(input_.WheelThisFrame(), 1.0f);
  // A flipped wheel reports the opposite sign, so +1 must come out as −1.
  Send(wheel(1, SDL_MOUSEWHEEL_FLIPPED));
  Apply();
  EXPECT_FLOAT_EQ(input_.WheelThisFrame(), -1.0f);
  Apply();
  EXPECT_FLOAT_EQ(input_.WheelThisFrame(), 0.0f) << "a frame without turns";
}

TEST_F(Translation, OtherButtonsAndMouseEventsMadeFromTouchesAreIgnored) {
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT));
  // SDL can also report a touch as a mouse event under this id; accepting it would count one tap
  // twice.
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
  Send(Mouse(SDL_MOUSEMOTION, 50, 50, SDL_TOUCH_MOUSEID));
  Apply();
  EXPECT_FALSE(input_.PointerPressedThisFrame());
  // The position is still the initial zero, so the ignored motion to (50, 50) left no trace
  // either.
  EXPECT_EQ(input_.PointerPosition(), Vector2(0.0f));
  Send(Mouse(SDL_MOUSEBUTTONUP, 10, 10));  // a release without a press
  Apply();
  EXPECT_FALSE(input_.PointerReleasedThisFrame());
}

TEST_F(Translation, TheFirstFingerIsThePointerUntilItLifts) {
  Send(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
  Send(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));  // a second finger: ignored
  Apply();
  EXPECT_TRUE(input_.PointerPressedThisFrame());
  EXPECT_FLOAT_EQ(input_.PointerPosition().x, 540.0f);
  EXPECT_FLOAT_EQ(input_.PointerPosition().y, 960.0f);
  Send(Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f));
  Send(Finger(SDL_FINGERMOTION, 7, 0.25f, 0.0f));
  Send(Mouse(SDL_MOUSEMOTION, 0, 0));  // a mouse while a finger is down: ignored
  Apply();
  EXPECT_FLOAT_EQ(input_.PointerPosition().x, 270.0f);
  EXPECT_FLOAT_EQ(input_.PointerPosition().y, 1920.0f);
  // Lifting the ignored finger must not end the press that finger 7 holds.
  Send(Finger(SDL_FINGERUP, 8, 0.1f, 0.1f));
  Apply();
  EXPECT_TRUE(input_.PointerHeld());
  Send(Finger(SDL_FINGERUP, 7, 0.25f, 0.0f));
  Apply();
  EXPECT_TRUE(input_.PointerReleasedThisFrame());
  Send(Finger(SDL_FINGERDOWN, 8, 0.0f, 1.0f));  // now another finger may lead
  Apply();
  EXPECT_TRUE(input_.PointerPressedThisFrame());
  EXPECT_FLOAT_EQ(input_.PointerPosition().y, 0.0f);
}

TEST_F(Translation, KeysMapToTheGamesKeysAndRepeatsAreDropped) {
  struct Case {
    SDL_Keycode code;
    Key key;
  };
  const Case cases[] = {{SDLK_SPACE, Key::Space}, {SDLK_RETURN, Key::Enter}, {SDLK_KP_ENTER, Key::Enter},
                        {SDLK_a, Key::A},         {SDLK_z, Key::Z},        {SDLK_0, Key::Num0},
                        {SDLK_9, Key::Num9},      {SDLK_F1, Key::F1},      {SDLK_F12, Key::F12},
                        {SDLK_LEFT, Key::Left},   {SDLK_DOWN, Key::Down},  {SDLK_BACKSPACE, Key::Backspace}};
  for (const Case& c : cases) {
    ASSERT_EQ(KeyFromSdl(c.code), c.key) << SDL_GetKeyName(c.code);
    // The repeat goes first, while the key is up, so a translator that let it through would show
    // the key as held.
    Send(KeyEvent(SDL_KEYDOWN, c.code, /*repeat=*/true));
    Apply();
    EXPECT_FALSE(input_.KeyHeld(c.key)) << "a repeat alone is no press";
    Send(KeyEvent(SDL_KEYDOWN, c.code));
    Apply();
    EXPECT_TRUE(input_.KeyPressedThisFrame(c.key)) << SDL_GetKeyName(c.code);
    Send(KeyEvent(SDL_KEYUP, c.code));
    Apply();
    EXPECT_TRUE(input_.KeyReleasedThisFrame(c.key));
    EXPECT_FALSE(input_.KeyHeld(c.key));
  }
  // A key the game has no use for gives an empty optional instead of some default key.
  EXPECT_EQ(KeyFromSdl(SDLK_CAPSLOCK), std::nullopt);
}

TEST_F(Translation, ClosingAndEscapeQuitResizingAsksForNewSizes) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(Send(quit), Outcome::Quit);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_EQ(Send(close), Outcome::Quit);
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  EXPECT_EQ(Send(resized), Outcome::Resized);
  EXPECT_EQ(Send(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE)), Outcome::Quit);
  translator_.SetEscapeQuits(false);
  // With quitting switched off, Escape has no outcome of its own but still reaches the input state
  // as an ordinary key press.
  EXPECT_EQ(Send(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE)), Outcome::None);
  Apply();
  EXPECT_TRUE(input_.KeyPressedThisFrame(Key::Escape));
}

}  // namespace
}  // namespace frontend
