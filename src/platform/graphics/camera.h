#pragma once
/// A camera component: perspective or orthographic projection looking along its
/// object's forward axis (+z), and the conversions between screen and world points.
/// Screen points are pixels from the bottom-left corner; their z is the distance in front
/// of the camera along its forward axis.

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace platform {

struct Ray {
  Vector3 origin;
  Vector3 direction;  ///< unit length
};

class Camera : public Component {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  /// The first active, enabled camera whose object is tagged "MainCamera", in the
  /// current runtime; null when there is none.
  static Camera* Main();

  float fieldOfView = 60.0f;  ///< vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  ///< half the view height in world units
  Color backgroundTop = Color::FromBytes(120, 190, 255);
  Color backgroundBottom = Color::FromBytes(255, 214, 170);

  /// Screen size in pixels the conversions use (the runtime's screen).
  Vector2 ScreenSize() const;
  float Aspect() const;

  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  /// Screen position (pixels) and distance in front of the camera of a world point.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Ray ScreenPointToRay(const Vector2& screen) const;

  /// View matrix for a GL-style renderer (eye space looks down −z): the camera's +z
  /// mirrored, so screen x agrees with `WorldToScreenPoint`. Triangles wind the other way
  /// through it (front faces are clockwise).
  Matrix4 ViewMatrix() const;
  Matrix4 ProjectionMatrix() const;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace platform
