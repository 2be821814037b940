#pragma once
/// Building blocks for screens made in code (level builders, example scenes, run-time
/// overlays): a child object, its rectangle, a picture, a label, a button. Each one adds
/// components to an object that already exists in a scene and returns what it made, so a
/// screen reads as a list of its parts:
///
///     SceneObject& card = CreateChild(scene, canvas, "Card");
///     PlaceAt(card, {0.5f, 0.5f}, {0, 60}, {860, 900});
///     AddImage(card, "rounded", Color{1, 1, 1, 0.12f});
///     Button& next = AddButton(CreateChild(scene, card, "Next"), "rounded", green);
///     AddText(CreateFillingChild(scene, next.GetSceneObject(), "Label"), "Next", 58);
///
/// The defaults are those of game screens, not of the components: a picture lets the
/// pointer through (decoration), a label is bold and centred. Whatever these write is
/// saved like any other field, so a builder that uses them writes the same file as one
/// that sets the fields by hand. Main thread only, like every scene change.

#include "platform/math/math.h"
#include "platform/scene/object.h"
#include "platform/ui/text.h"

#include <string>

namespace platform {
class Scene;
class SceneObject;
}  // namespace platform

namespace platform::ui {

class Button;
class Image;
class RectTransform;

/// A new object `name` in `scene`, the last child of `parent` (`parent` must be in `scene`).
SceneObject& CreateChild(Scene& scene, SceneObject& parent, Name name);

/// A rectangle over the whole parent, less `inset` canvas units on every side.
RectTransform& FillParent(SceneObject& object, float inset = 0.0f);

/// `CreateChild`, then `FillParent`: an overlay, a banner or a button's label.
SceneObject& CreateFillingChild(Scene& scene, SceneObject& parent, Name name);

/// A fixed-size rectangle: both anchors at `anchor` (fractions of the parent), its `pivot`
/// `position` canvas units from there.
RectTransform& PlaceAt(SceneObject& object, Vector2 anchor, Vector2 position, Vector2 size,
                       Vector2 pivot = {0.5f, 0.5f});

/// An Image of `sprite` (a name the front end knows, "" for a plain colour) tinted `color`.
/// It takes the pointer only when `catchesPointer` is set: a picture that is not a control
/// should not swallow taps meant for what lies below.
Image& AddImage(SceneObject& object, std::string sprite, Color color, bool catchesPointer = false);

/// A Text: `fontSize` in canvas units, bold unless told otherwise, aligned `align`.
Text& AddText(SceneObject& object, std::string text, float fontSize, Color color = Color::White(), bool bold = true,
              HorizontalAlign align = HorizontalAlign::Center);

/// A Button drawn by a new Image of `sprite` and `color` on the same object; the picture
/// takes the pointer and is the button's target graphic (its pressed and disabled looks).
Button& AddButton(SceneObject& object, std::string sprite, Color color);

}  // namespace platform::ui
