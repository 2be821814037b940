/*
 * Both components subscribe to the scene's `SwipeDetector` when they are created and afterwards
 * act only when it raises a swipe: one sets the two points of a line renderer, the other logs the
 * direction. An active detector must exist by then, because `Instance()` throws when it finds
 * none.
 */
#include "core/swipe/swipe_listeners.h"

#include "platform/graphics/camera.h"

#include <stdexcept>

namespace Templates::SwipeDetectorSystem {

SHEARBALL_COMPONENT(Templates::SwipeDetectorSystem::SwipeDrawer)
SHEARBALL_COMPONENT(Templates::SwipeDetectorSystem::SwipeLogger)

void SwipeDrawer::OnCreated() {
  lineRenderer = GetComponent<platform::LineRenderer>();
  SwipeDetector::Instance().OnSwipe.Add(
      platform::Delegate<SwipeData>::Bind<&SwipeDrawer::SwipeDetector_OnSwipe>(this));
}

void SwipeDrawer::SwipeDetector_OnSwipe(SwipeData data) {
  platform::Camera* camera = platform::Camera::Main();
  if (!camera) throw std::logic_error("SwipeDrawer on '" + GetSceneObject().GetName().Str() + "': no main camera");
  const platform::Vector3 a = camera->ScreenToWorldPoint({data.StartPosition, zOffset});
  const platform::Vector3 b = camera->ScreenToWorldPoint({data.EndPosition, zOffset});
  // The same two points are overwritten each time, so a new swipe replaces the previous line.
  lineRenderer->SetPositionCount(2);
  lineRenderer->SetPosition(0, a);
  lineRenderer->SetPosition(1, b);
}

void SwipeLogger::OnCreated() {
  SwipeDetector::Instance().OnSwipe.Add(
      platform::Delegate<SwipeData>::Bind<&SwipeLogger::SwipeDetector_OnSwipe>(this));
}

void SwipeLogger::SwipeDetector_OnSwipe(SwipeData data) {
  platform::log::Info("Swipe in Direction: {}", ToString(data.Direction));
}

}  // namespace Templates::SwipeDetectorSystem
