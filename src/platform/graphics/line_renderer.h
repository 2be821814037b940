#pragma once
/// A line through settable world points, drawn by the front end.

#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <vector>

namespace platform {

class LineRenderer : public Component {
 public:
  int PositionCount() const { return static_cast<int>(positions_.size()); }
  /// Resizes the point list; new points are at the origin.
  void SetPositionCount(int count) { positions_.resize(count < 0 ? 0 : static_cast<size_t>(count)); }
  /// Throws `std::out_of_range` naming the index when it is outside the point list.
  void SetPosition(int index, const Vector3& p);
  Vector3 GetPosition(int index) const;
  const std::vector<Vector3>& Positions() const { return positions_; }

  float width = 0.05f;
  Color color = Color::White();

  void VisitFields(FieldVisitor& v) override;

 private:
  std::vector<Vector3> positions_;
};

}  // namespace platform
