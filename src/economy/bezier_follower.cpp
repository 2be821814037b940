/*
 * Drives an object along its routes with two nested routines. `OnEnabled` starts `FollowRoutes`,
 * which checks the current route, waits while `GoByTheRoute` travels it and then steps the index
 * round the list; `OnDisabled` stops the loop. The index survives a disabling, whereas `tParam` is
 * reset at the start of a segment, so a follower enabled again restarts the interrupted segment.
 */
#include "economy/bezier_follower.h"

#include "platform/runtime/runtime.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Templates::UI {

SHEARBALL_COMPONENT(Templates::UI::BezierFollower)

using platform::Vector2;

// At t = 0.5 the four weights are 0.125, 0.375, 0.375 and 0.125; they sum to 1.
Vector2 BezierFollower::BezierPoint(float t, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3) {
  const float u = 1.0f - t;
  return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

void BezierFollower::OnEnabled() { loop_ = StartRoutine(FollowRoutes()); }

void BezierFollower::OnDisabled() {
  // Routines outlive a disabled component; one loop at a time keeps two from racing.
  StopRoutine(loop_);
}

platform::Routine BezierFollower::FollowRoutes() {
  co_await platform::WaitForEndOfFrame{};
  for (;;) {
    // Tested on every pass, since the index and the list are public fields that may change during
    // a segment. An empty list ends here too, as 0 >= 0.
    if (currentRouteIndex < 0 || static_cast<size_t>(currentRouteIndex) >= routes.size())
      throw std::out_of_range(fmt::format("BezierFollower on '{}': route {} does not exist (routes: {})",
                                          GetSceneObject().GetName().View(), currentRouteIndex, routes.size()));
    platform::SceneObject* route = routes[static_cast<size_t>(currentRouteIndex)].Get();
    if (!route)
      throw platform::MissingReferenceError(fmt::format("BezierFollower on '{}': route {} is not set or was destroyed",
                                                        GetSceneObject().GetName().View(), currentRouteIndex));
    co_await GoByTheRoute(*route);
    ++currentRouteIndex;
    if (static_cast<size_t>(currentRouteIndex) >= routes.size()) currentRouteIndex = 0;
  }
}

platform::Routine BezierFollower::GoByTheRoute(platform::SceneObject& route) {
  platform::Transform& r = route.GetTransform();
  if (r.ChildCount() < 4)
    throw std::out_of_range(fmt::format("BezierFollower on '{}': route '{}' has {} control points; it needs four "
                                        "children (p0, p1, p2, p3)",
                                        GetSceneObject().GetName().View(), route.GetName().View(), r.ChildCount()));
  Vector2 p[4];
  for (size_t i = 0; i < 4; ++i) {
    const platform::Vector3 at = r.Child(i).Position();
    p[i] = {at.x, at.y};
  }
  tParam = 0.0f;
  const platform::FrameTime& time = GetRuntime()->Time();
  while (tParam < 1.0f) {
    // t grows before the point is placed: with `speed` 1 and a frame of 0.02 s the first point is
    // B(0.02).
    tParam += time.deltaTime * speed;
    const Vector2 b = BezierPoint(tParam, p[0], p[1], p[2], p[3]);
    GetTransform().SetPosition({b.x, b.y, 0.0f});
    // The wait also follows the last point, so the next segment does not overwrite it in the same
    // frame.
    co_await platform::WaitForNextFrame{};
  }
}

void BezierFollower::VisitFields(platform::FieldVisitor& v) {
  v.Field("speed", speed);
  platform::VisitList(v, "routes", routes);
  v.Field("currentRouteIndex", currentRouteIndex);
  v.Field("tParam", tParam);
}

}  // namespace Templates::UI
