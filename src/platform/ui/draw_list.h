#pragma once
/// What a player sees of the UI this frame, as paint commands independent of any front end.
///
/// `BuildDrawList` walks the live canvases in order (lowest sort order first) and each
/// canvas's tree in sibling order (parents before children, components in object order)
/// and emits one command per visible part: images, texts, and the ring and knob of a held
/// joystick (after its region's subtree, so they lie on top). Commands come in painting
/// order. Invisible parts (inactive, disabled, zero alpha, empty text, zero fill, wholly
/// outside the viewport of a clipping scroll view) are left out.
///
/// A command's strings live in the list's own buffer; read them with `TextOf` / `SpriteOf`.
/// The list is rebuilt each frame; reusing one list allocates nothing once its buffers
/// have grown to the frame's needs.

#include "platform/scene/object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Runtime;
}

namespace platform::ui {

enum class DrawKind : uint8_t { Image, Text };
/// Which part of a component a command paints.
enum class DrawPart : uint8_t { Element, JoystickRing, JoystickKnob };

/// A span of the list's string buffer.
struct StringSpan {
  uint32_t offset = 0;
  uint32_t length = 0;
};

struct DrawCommand {
  DrawKind kind = DrawKind::Image;
  DrawPart part = DrawPart::Element;
  /// For a button's target graphic: its look; None for everything else.
  ControlState state = ControlState::None;
  /// Screen placement in pixels.
  Placement placement;
  /// Final colour: the graphic's colour × the button tint × the CanvasGroup alphas.
  Color color;
  /// The component that emitted the command.
  ObjectId source;
  int32_t canvasSortOrder = 0;
  /// When `clipped`, only the part inside `clip` (screen pixels) is painted: the command
  /// lies inside a scroll view that clips its content.
  bool clipped = false;
  Rect clip;

  // Images (and joystick parts).
  StringSpan sprite;
  ImageType imageType = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int32_t fillOrigin = 0;
  float fillAmount = 1.0f;
  bool fillClockwise = true;
  bool preserveAspect = false;

  // Texts.
  StringSpan text;
  float fontSize = 0.0f;  ///< pixels
  HorizontalAlign horizontalAlign = HorizontalAlign::Center;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  bool bold = false;
};

/// The painted area of an image command on the screen (fill and turn applied), as a fan
/// of triangles (points[0], points[i], points[i+1]). Texts give their whole rectangle.
FillShape PaintedShape(const DrawCommand& command);

class DrawList {
 public:
  /// Empties the list, keeping its buffers.
  void Clear();

  const std::vector<DrawCommand>& Commands() const { return commands_; }
  size_t Size() const { return commands_.size(); }
  bool Empty() const { return commands_.empty(); }
  const DrawCommand& operator[](size_t i) const { return commands_[i]; }

  std::string_view TextOf(const DrawCommand& c) const { return View(c.text); }
  std::string_view SpriteOf(const DrawCommand& c) const { return View(c.sprite); }

  /// The first text command whose text contains `part`; null when there is none.
  const DrawCommand* FindText(std::string_view part) const;
  /// The first command emitted by `source` (for example an Image's `Id()`); null when none.
  const DrawCommand* FindSource(ObjectId source) const;

  /// Appends a command (builders only); `text` and `sprite` are copied into the buffer.
  DrawCommand& Add(const DrawCommand& command, std::string_view sprite, std::string_view text);

 private:
  std::string_view View(StringSpan s) const { return std::string_view(strings_).substr(s.offset, s.length); }
  StringSpan Store(std::string_view s);

  std::vector<DrawCommand> commands_;
  std::string strings_;
};

/// Fills `out` with the UI of `runtime` as it stands now (lays it out first). Leaves it
/// empty when the runtime has no UI. Call in the draw phase, or from tests after a frame.
void BuildDrawList(Runtime& runtime, DrawList& out);

}  // namespace platform::ui
