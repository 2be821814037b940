#include "platform/graphics/camera.h"

#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace platform {

SHEARBALL_COMPONENT(platform::Camera)

Camera* Camera::Main() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  for (Camera* c : rt->FindAllActive<Camera>())
    if (c->IsActiveAndEnabled() && c->GetSceneObject().CompareTag(kMainCameraTag)) return c;
  return nullptr;
}

Vector2 Camera::ScreenSize() const {
  const Runtime* rt = GetRuntime();
  return rt ? const_cast<Runtime*>(rt)->Input().ScreenSize() : Vector2(1080.0f, 1920.0f);
}

float Camera::Aspect() const {
  const Vector2 s = ScreenSize();
  return s.y > 0.0f ? s.x / s.y : 1.0f;
}

namespace {
// Half extents of the view at distance `depth` in front of the camera.
Vector2 HalfExtents(const Camera& c, float depth) {
  const float halfHeight = c.orthographic ? c.orthographicSize : depth * std::tan(glm::radians(c.fieldOfView) * 0.5f);
  return {halfHeight * c.Aspect(), halfHeight};
}
}  // namespace

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const Vector2 size = ScreenSize();
  const Vector2 ndc(2.0f * screen.x / size.x - 1.0f, 2.0f * screen.y / size.y - 1.0f);
  const Vector2 half = HalfExtents(*this, screen.z);
  const Vector3 local(ndc.x * half.x, ndc.y * half.y, screen.z);
  const Transform& t = GetTransform();
  return t.Position() + t.Rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Transform& t = GetTransform();
  const Vector3 local = glm::inverse(t.Rotation()) * (world - t.Position());
  const Vector2 size = ScreenSize();
  const Vector2 half = HalfExtents(*this, local.z);
  if (half.x == 0.0f || half.y == 0.0f) return {size * 0.5f, local.z};
  const Vector2 ndc(local.x / half.x, local.y / half.y);
  return {(ndc.x + 1.0f) * 0.5f * size.x, (ndc.y + 1.0f) * 0.5f * size.y, local.z};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
  const Vector3 nearPoint = ScreenToWorldPoint({screen, nearClip});
  if (orthographic) return {nearPoint, GetTransform().Forward()};
  const Vector3 origin = GetTransform().Position();
  return {origin, Normalized(nearPoint - origin)};
}

Matrix4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  // Our cameras look along +z with x to the right of the screen; a GL-style eye space
  // looks along −z with x to the right. That is a mirror of z (not a turn, which would put
  // x on the left), so the rows are right, up and −forward; the mirror flips the winding
  // of triangles seen through it.
  const Quaternion r = t.Rotation();
  const Vector3 right = r * vec::Right, up = r * vec::Up, forward = r * vec::Forward;
  const Vector3 p = t.Position();
  Matrix4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = right[i];
    view[i][1] = up[i];
    view[i][2] = -forward[i];
  }
  view[3] = Vector4(-glm::dot(right, p), -glm::dot(up, p), glm::dot(forward, p), 1.0f);
  return view;
}

Matrix4 Camera::ProjectionMatrix() const {
  if (orthographic) {
    const float h = orthographicSize, w = h * Aspect();
    return glm::ortho(-w, w, -h, h, nearClip, farClip);
  }
  return glm::perspective(glm::radians(fieldOfView), Aspect(), nearClip, farClip);
}

void Camera::VisitFields(FieldVisitor& v) {
  v.Field("fieldOfView", fieldOfView, Range{1.0f, 179.0f});
  v.Field("nearClip", nearClip, Range{0.0001f, 1.0e6f});
  v.Field("farClip", farClip, Range{0.001f, 1.0e7f});
  v.Field("orthographic", orthographic);
  v.Field("orthographicSize", orthographicSize, Range{0.001f, 1.0e6f});
  v.Field("backgroundTop", backgroundTop);
  v.Field("backgroundBottom", backgroundBottom);
}

}  // namespace platform
