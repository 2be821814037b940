/*
 * Gives bounds-checked access to a line's points and exposes its width, colour and points as named
 * fields; SetPositionCount must size the list first, because setting a point never grows it.
 */
#include "platform/graphics/line_renderer.h"

#include <stdexcept>
#include <string>

namespace platform {

SHEARBALL_COMPONENT(platform::LineRenderer)

void LineRenderer::SetPosition(int index, const Vector3& p) {
  // The signed comparison comes before the cast to size_t, which would turn -1 into a huge index.
  if (index < 0 || index >= PositionCount()) {
    throw std::out_of_range("LineRenderer: point " + std::to_string(index) + " is outside its " +
                            std::to_string(PositionCount()) + " points");
  }
  positions_[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) {
    throw std::out_of_range("LineRenderer: point " + std::to_string(index) + " is outside its " +
                            std::to_string(PositionCount()) + " points");
  }
  return positions_[static_cast<size_t>(index)];
}

void LineRenderer::VisitFields(FieldVisitor& v) {
  v.Field("width", width, Range{0.0f, 1000.0f});
  v.Field("color", color);
  VisitList(v, "positions", positions_);
}

}  // namespace platform
