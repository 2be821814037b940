#pragma once
/// Turns pointer movement into up, down, left and right swipes.

#include "core/singleton.h"
#include "platform/events/event.h"
#include "platform/math/math.h"

#include <cstdint>
#include <string_view>

namespace Templates::SwipeDetectorSystem {

enum class SwipeDirection : int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

std::string_view ToString(SwipeDirection direction);

/// A swipe as listeners receive it. Positions are screen pixels. The detector puts the
/// latest pointer position in `StartPosition` and where the swipe began in
/// `EndPosition`; both listeners of the game ignore the order.
struct SwipeData {
  platform::Vector2 StartPosition{0.0f};
  platform::Vector2 EndPosition{0.0f};
  SwipeDirection Direction = SwipeDirection::Up;
};

class SwipeDetector : public Singleton<SwipeDetector> {
 public:
  SwipeDetector();
  SwipeDetector(const SwipeDetector& other);

  bool detectSwipeOnlyAfterRelease = false;
  float minDistanceForSwipe = 20.0f;
  /// Raised once per detected swipe; starts with a handler that does nothing.
  platform::Event<SwipeData> OnSwipe;

  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void DetectSwipe();
  bool IsVerticalSwipe() const;
  bool SwipeDistanceCheckMet() const;
  float VerticalMovementDistance() const;
  float HorizontalMovementDistance() const;
  void SendSwipe(SwipeDirection direction);

  platform::Vector2 startPosition{0.0f};
  platform::Vector2 endPosition{0.0f};
};

}  // namespace Templates::SwipeDetectorSystem
