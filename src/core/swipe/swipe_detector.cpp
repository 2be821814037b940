/*
 * Follows the pointer frame by frame and raises `OnSwipe` once it has moved far enough from where
 * the gesture began. `OnUpdate` keeps the two end points; `DetectSwipe` tests their distance on
 * each axis, picks a direction and passes both points on through `SendSwipe`. A detected swipe
 * moves the start to the current end, so one long drag can raise several swipes while detection
 * runs before release.
 */
#include "core/swipe/swipe_detector.h"

#include <cmath>

namespace Templates::SwipeDetectorSystem {

SHEARBALL_COMPONENT(Templates::SwipeDetectorSystem::SwipeDetector)

std::string_view ToString(SwipeDirection direction) {
  switch (direction) {
    case SwipeDirection::Up: return "Up";
    case SwipeDirection::Down: return "Down";
    case SwipeDirection::Left: return "Left";
    case SwipeDirection::Right: return "Right";
  }
  return "Up";
}

SwipeDetector::SwipeDetector() : OnSwipe(platform::Delegate<SwipeData>([](SwipeData) {})) {}
// Of the detector's own members only the two settings are copied; the new one has an event without
// the other's listeners and positions at zero.
SwipeDetector::SwipeDetector(const SwipeDetector& other)
    : Singleton(other),
      detectSwipeOnlyAfterRelease(other.detectSwipeOnlyAfterRelease),
      minDistanceForSwipe(other.minDistanceForSwipe),
      OnSwipe(platform::Delegate<SwipeData>([](SwipeData) {})) {}

void SwipeDetector::OnUpdate() {
  const platform::InputState& in = GetRuntime()->Input();
  if (in.PointerPressedThisFrame()) {
    startPosition = in.PointerPosition();
    endPosition = in.PointerPosition();
  }
  if (!detectSwipeOnlyAfterRelease && in.PointerHeld()) {
    endPosition = in.PointerPosition();
    if (glm::distance(startPosition, endPosition) > 0.0f) DetectSwipe();
  }
  // After detection during the drag, only the movement since the last swipe is still measured
  // here, so releasing does not repeat that swipe.
  if (in.PointerReleasedThisFrame()) {
    endPosition = in.PointerPosition();
    DetectSwipe();
  }
}

void SwipeDetector::DetectSwipe() {
  if (!SwipeDistanceCheckMet()) return;
  if (IsVerticalSwipe()) {
    SendSwipe(endPosition.y - startPosition.y > 0.0f ? SwipeDirection::Up : SwipeDirection::Down);
  } else {
    SendSwipe(endPosition.x - startPosition.x > 0.0f ? SwipeDirection::Right : SwipeDirection::Left);
  }
  startPosition = endPosition;
}

// A tie counts as horizontal: a move of (30, 30) is reported as Right.
bool SwipeDetector::IsVerticalSwipe() const { return VerticalMovementDistance() > HorizontalMovementDistance(); }

// Each axis must pass the minimum by itself. With 20, a move of (15, 15) is about 21 pixels long
// but is no swipe.
bool SwipeDetector::SwipeDistanceCheckMet() const {
  return VerticalMovementDistance() > minDistanceForSwipe || HorizontalMovementDistance() > minDistanceForSwipe;
}

float SwipeDetector::VerticalMovementDistance() const { return std::fabs(endPosition.y - startPosition.y); }
float SwipeDetector::HorizontalMovementDistance() const { return std::fabs(endPosition.x - startPosition.x); }

void SwipeDetector::SendSwipe(SwipeDirection direction) {
  if (OnSwipe.Empty()) return;
  OnSwipe.Invoke(SwipeData{endPosition, startPosition, direction});
}

void SwipeDetector::VisitFields(platform::FieldVisitor& v) {
  v.Field("detectSwipeOnlyAfterRelease", detectSwipeOnlyAfterRelease);
  v.Field("minDistanceForSwipe", minDistanceForSwipe, platform::Range{0.0f, 100000.0f});
}

}  // namespace Templates::SwipeDetectorSystem
