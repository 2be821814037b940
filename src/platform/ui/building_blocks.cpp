/*
 * Builds parts of a screen in code by adding components to scene objects and filling in their
 * fields. The larger helpers are made of the smaller ones: a filling child is a child plus a
 * stretched rectangle, and a button is an image plus the control that uses it. Each returns a
 * reference to what it made, so the caller can go on adjusting it.
 */
#include "platform/ui/building_blocks.h"

#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

#include <utility>

namespace platform::ui {

SceneObject& CreateChild(Scene& scene, SceneObject& parent, Name name) {
  return scene.CreateObject(name, &parent.GetTransform());
}

RectTransform& FillParent(SceneObject& object, float inset) {
  // The anchors span the parent, so the size is a difference from the parent's: an inset of 10
  // gives -20, 10 units off each side.
  const float d = 0.0f - 2.0f * inset;  // never -0, which a file would not read back the same
  return PlaceRect(object, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {d, d});
}

SceneObject& CreateFillingChild(Scene& scene, SceneObject& parent, Name name) {
  SceneObject& child = CreateChild(scene, parent, name);
  FillParent(child);
  return child;
}

RectTransform& PlaceAt(SceneObject& object, Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot) {
  return PlaceRect(object, anchor, anchor, pivot, position, size);
}

Image& AddImage(SceneObject& object, std::string sprite, Color color, bool catchesPointer) {
  auto& image = object.AddComponent<Image>();
  image.sprite = std::move(sprite);
  image.color = color;
  image.raycastTarget = catchesPointer;
  return image;
}

Text& AddText(SceneObject& object, std::string text, float fontSize, Color color, bool bold, HorizontalAlign align) {
  auto& label = object.AddComponent<Text>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  label.color = color;
  label.bold = bold;
  label.horizontalAlign = align;
  return label;
}

Button& AddButton(SceneObject& object, std::string sprite, Color color) {
  // The image is made first because the button needs it as its target graphic.
  Image& image = AddImage(object, std::move(sprite), color, /*catchesPointer=*/true);
  auto& button = object.AddComponent<Button>();
  button.targetGraphic = &image;
  return button;
}

}  // namespace platform::ui
