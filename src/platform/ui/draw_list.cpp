/*
 * Collects draw commands in order, with their strings packed into one shared buffer, and works out
 * the screen shape of a command. Commands refer to text by offset and length, so the buffer can
 * grow without breaking earlier ones.
 */
#include "platform/ui/draw_list.h"

namespace platform::ui {

void DrawList::Clear() {
  commands_.clear();
  strings_.clear();
}

StringSpan DrawList::Store(std::string_view s) {
  // The offset is taken before appending: "ok" stored after 5 characters gets {5, 2}.
  StringSpan span{static_cast<uint32_t>(strings_.size()), static_cast<uint32_t>(s.size())};
  strings_.append(s);
  return span;
}

DrawCommand& DrawList::Add(const DrawCommand& command, std::string_view sprite, std::string_view text) {
  commands_.push_back(command);
  // This reference lasts only until the next Add or Clear, as the list may reallocate.
  DrawCommand& c = commands_.back();
  c.sprite = Store(sprite);
  c.text = Store(text);
  return c;
}

const DrawCommand* DrawList::FindText(std::string_view part) const {
  for (const DrawCommand& c : commands_)
    if (c.kind == DrawKind::Text && TextOf(c).find(part) != std::string_view::npos) return &c;
  return nullptr;
}

const DrawCommand* DrawList::FindSource(ObjectId source) const {
  for (const DrawCommand& c : commands_)
    if (c.source == source) return &c;
  return nullptr;
}

FillShape PaintedShape(const DrawCommand& command) {
  FillShape s = command.kind == DrawKind::Image && command.imageType == ImageType::Filled
                    ? ComputeFill(command.placement.rect, command.fillMethod, command.fillOrigin, command.fillAmount,
                                  command.fillClockwise)
                    : WholeRect(command.placement.rect);
  // The fill is cut in the element's own rectangle first, then each point is mapped to the screen.
  for (int i = 0; i < s.count; ++i) s.points[i] = command.placement.ToScreen(s.points[i]);
  return s;
}

}  // namespace platform::ui
