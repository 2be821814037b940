/*
 * Moves a player over a curved surface and turns it to match. PlayerMove turns the input into a
 * world offset, asks PlayerSurfacePositioning for the ground point there and steps towards it.
 * That query also stores the surface normal, which PlayerSurfaceRotation reads to tilt the body,
 * while PlayerRotate turns the model by the raw input. The components find each other through the
 * entity, so it must hold them together with InputData.
 */
#include "gameplay/player/movement.h"

#include "core/constants.h"
#include "core/entity_system/entity.h"
#include "core/observer.h"
#include "gameplay/player/input.h"
#include "platform/physics/physics.h"

namespace GameCore::Player {

SHEARBALL_COMPONENT(GameCore::Player::PlayerSurfacePositioning)
SHEARBALL_COMPONENT(GameCore::Player::PlayerMove)
SHEARBALL_COMPONENT(GameCore::Player::PlayerSurfaceRotation)
SHEARBALL_COMPONENT(GameCore::Player::PlayerRotate)

using platform::Vector3;
using Templates::Constants::Layers;

namespace {
bool MatchRunning() { return Templates::Observer::Exists() && Templates::Observer::Instance().IsGameLaunched(); }
float FrameTime(const platform::Component& c) { return c.GetRuntime()->Time().deltaTime; }

// The ray reaches from one unit above the position to four below it.
constexpr float kRayLength = 5.0f;
}  // namespace

// ---- PlayerSurfacePositioning -------------------------------------------------------

Vector3 PlayerSurfacePositioning::CalculateGlobalPosition(const Vector3& globalPosPlayer) {
  // Before the first hit there is no normal to cast along, so the direction from the ground's
  // centre out to this object stands in for it.
  if (platform::IsZero(_normal)) {
    _normal = platform::Normalized(GetTransform().Position() - _centerGround->GetTransform().Position());
  }
  // Starting one unit out along the normal lets the ray also find ground that rises above the
  // position. With an up normal and y = 10 it runs from 11 down to 6.
  const auto hit = platform::Physics::Raycast(globalPosPlayer + _normal, -_normal, kRayLength, Layers::GroundMask);
  // A miss keeps the last normal, so the next cast still has a direction.
  if (!hit) return globalPosPlayer;
  _normal = hit->normal;
  return hit->point;
}

void PlayerSurfacePositioning::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_centerGround", _centerGround);
}

// ---- PlayerMove ---------------------------------------------------------------------

void PlayerMove::OnEntityUpdate() {
  if (MatchRunning()) Move(GetEntity()->GetComponent<InputData>().Input());
}

void PlayerMove::Move(const Vector3& input) {
  if (platform::IsZero(input)) return;
  const float step = _speed * FrameTime(*this);
  platform::Transform& moved = _movementTransform->GetTransform();
  // The pivot's rotation turns the input from its own frame into world space.
  const Vector3 offset = _rotateInputPivot->GetTransform().Rotation() * input * step;
  const Vector3 position = moved.Position();
  const Vector3 target =
      GetEntity()->GetComponent<PlayerSurfacePositioning>().CalculateGlobalPosition(position + offset);
  // Only the direction to the surface point is used, so the input's length does not set the pace:
  // at speed 4 and 0.02 s the player moves 0.08 for a half-length input as well as for a full one.
  _direction = platform::Normalized(target - position);
  moved.SetPosition(position + _direction * step);
}

void PlayerMove::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_movementTransform", _movementTransform);
  v.Field("_rotateInputPivot", _rotateInputPivot);
  v.Field("_speed", _speed, platform::Range{0.0f, 100.0f});
}

// ---- PlayerSurfaceRotation ----------------------------------------------------------

void PlayerSurfaceRotation::OnEntityUpdate() {
  if (!MatchRunning()) return;
  // The normal of the latest surface query; it stays zero until one has been made, and Rotate then
  // drops the direction worked out from it.
  const Vector3 normal = GetEntity()->GetComponent<PlayerSurfacePositioning>().GetNormal();
  Rotate(normal, CalculateDirection(normal));
}

Vector3 PlayerSurfaceRotation::CalculateDirection(const Vector3& normal) const {
  // The cross product is perpendicular to the normal, so the heading lies in the surface. For an
  // unrotated body on flat ground, (0, 1, 0) × (-1, 0, 0) gives (0, 0, 1), its own forward.
  return platform::Normalized(platform::Cross(normal, _rotateTarnsform->GetTransform().Rotation() * platform::vec::Left));
}

void PlayerSurfaceRotation::Rotate(const Vector3& normal, const Vector3& direction) {
  if (platform::IsZero(normal)) return;  // no surface found yet
  platform::Transform& t = _rotateTarnsform->GetTransform();
  const platform::Quaternion target = platform::LookRotation(direction, normal);
  // Turns by a fraction per frame, 0.08 at speed 4 and 0.02 s, which smooths jumps in the normal
  // between faces.
  t.SetRotation(platform::Nlerp(t.Rotation(), target, _speedRotate * FrameTime(*this)));
}

void PlayerSurfaceRotation::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_rotateTarnsform", _rotateTarnsform);
  v.Field("_speedRotate", _speedRotate, platform::Range{0.0f, 1000.0f});
}

// ---- PlayerRotate -------------------------------------------------------------------

void PlayerRotate::OnEntityUpdate() {
  if (MatchRunning()) Rotate(GetEntity()->GetComponent<InputData>().Input());
}

void PlayerRotate::Rotate(const Vector3& input) {
  // A zero input has no direction to look along; the model keeps its last facing.
  if (platform::IsZero(input)) return;
  const platform::Quaternion target = platform::LookRotation(input, platform::vec::Up);
  const platform::Quaternion from = GetTransform().LocalRotation();
  _rotateTransform->GetTransform().SetLocalRotation(platform::Nlerp(from, target, _speedRotate * FrameTime(*this)));
}

void PlayerRotate::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_rotateTransform", _rotateTransform);
  v.Field("_speedRotate", _speedRotate, platform::Range{0.0f, 1000.0f});
}

}  // namespace GameCore::Player
