#pragma once
/// Moves its own object for ever along a chain of cubic Bézier segments laid out in the
/// scene (decoration: a coin that drifts over a screen). Free-standing; nothing calls it.
///
/// Each route is an object whose first four children are the control points p0..p3 (their
/// world x and y, read once when the segment starts). A segment lasts 1 / `speed` seconds
/// of game time: every frame t grows by deltaTime × `speed` and the object is placed at
/// B(t) in x and y, with z = 0. t is not clamped, so a segment's last point may lie a
/// little beyond p3 along the curve; the next segment starts exactly on its own p0. After
/// the last route the chain starts again at the first.
///
/// Each enabling starts the loop afresh on `currentRouteIndex` (it first waits for the end
/// of the frame); disabling the component or deactivating its object ends it. A route
/// index outside `routes`, a missing route or one with fewer than four children ends the
/// loop with an error naming the follower. A `speed` of 0 or less never ends a segment.

#include "platform/routine/routine.h"
#include "platform/scene/scene_object.h"

#include <cstdint>
#include <vector>

namespace Templates::UI {

class BezierFollower : public platform::Component {
 public:
  float speed = 1.0f;
  /// Editor-set: the segments, in order.
  std::vector<platform::Ref<platform::SceneObject>> routes;
  /// Editor-set (0 unless set): the segment being travelled.
  int32_t currentRouteIndex = 0;
  /// The curve parameter within the current segment.
  float tParam = 0.0f;

  /// B(t) = (1 − t)³·p0 + 3·(1 − t)²·t·p1 + 3·(1 − t)·t²·p2 + t³·p3.
  static platform::Vector2 BezierPoint(float t, platform::Vector2 p0, platform::Vector2 p1, platform::Vector2 p2,
                                       platform::Vector2 p3);

  void OnEnabled() override;
  void OnDisabled() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  platform::Routine FollowRoutes();
  platform::Routine GoByTheRoute(platform::SceneObject& route);

  platform::RoutineHandle loop_;
};

}  // namespace Templates::UI
