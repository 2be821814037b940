#pragma once
// Screens built in code for the ads tests, and clicks through the UI as a player makes them.

#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <functional>

namespace ads_test {

/// A root canvas filling the screen.
inline platform::SceneObject& MakeCanvas(platform::Scene& s, const char* name = "Canvas") {
  platform::SceneObject& canvas = s.CreateObject(name);
  canvas.AddComponent<platform::ui::Canvas>();
  return canvas;
}

/// A rectangle under `parent`, `size` canvas units, centred `offset` from the parent's centre.
inline platform::SceneObject& MakeBox(platform::Scene& s, platform::SceneObject& parent, const char* name,
                                      platform::Vector2 offset = {0, 0}, platform::Vector2 size = {0, 0},
                                      bool fill = false) {
  platform::SceneObject& o = platform::ui::CreateChild(s, parent, name);
  if (fill) {
    platform::ui::FillParent(o);
  } else {
    platform::ui::PlaceAt(o, {0.5f, 0.5f}, offset, size);
  }
  return o;
}

inline platform::ui::Button& MakeButton(platform::Scene& s, platform::SceneObject& parent, const char* name,
                                        platform::Vector2 offset) {
  platform::SceneObject& o = MakeBox(s, parent, name, offset, {300, 120});
  o.AddComponent<platform::ui::Image>();
  return o.AddComponent<platform::ui::Button>();
}

inline platform::ui::Text& MakeText(platform::Scene& s, platform::SceneObject& parent, const char* name,
                                    platform::Vector2 offset) {
  return MakeBox(s, parent, name, offset, {300, 100}).AddComponent<platform::ui::Text>();
}

/// Presses and releases the pointer over the centre of `object`'s rectangle, one frame each.
inline void ClickOn(platform::SceneObject& object, const std::function<void()>& frame) {
  const platform::Vector2 at = object.GetComponent<platform::ui::RectTransform>()->ScreenRect().Center();
  platform::Runtime& runtime = *object.GetRuntime();
  runtime.Input().PushPointerDown(at);
  frame();
  runtime.Input().PushPointerUp(at);
  frame();
}

}  // namespace ads_test
