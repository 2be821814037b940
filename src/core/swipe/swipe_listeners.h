#pragma once
/// The two listeners of the swipe detector: a line drawn along each swipe, and a log line.

#include "core/swipe/swipe_detector.h"
#include "platform/graphics/line_renderer.h"

namespace Templates::SwipeDetectorSystem {

/// Draws each swipe as a two-point line `zOffset` in front of the main camera.
class SwipeDrawer : public platform::Component {
 public:
  float zOffset = 10.0f;

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override { v.Field("zOffset", zOffset); }
  void SwipeDetector_OnSwipe(SwipeData data);

 private:
  platform::Ref<platform::LineRenderer> lineRenderer;
};

/// Writes "Swipe in Direction: " and the direction's name for each swipe.
class SwipeLogger : public platform::Component {
 public:
  void OnCreated() override;
  void SwipeDetector_OnSwipe(SwipeData data);
};

}  // namespace Templates::SwipeDetectorSystem
