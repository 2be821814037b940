/*
 * Places hair units on the ground by ray casts and generates them from a mesh's vertices.
 * Generation puts each copy at a vertex and may shift it sideways through its group positioning
 * component, which snaps it first. Both positioning components share one snapping routine and
 * differ in the axes and distances they try.
 */
#include "gameplay/hair/placement.h"

#include "core/constants.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/content_library.h"

#include <algorithm>
#include <cmath>

namespace GameCore::Hairs {

SHEARBALL_COMPONENT(GameCore::Hairs::HairsGenerate)
SHEARBALL_COMPONENT(GameCore::Hairs::HairGroupPositioning)
SHEARBALL_COMPONENT(GameCore::Hairs::HairPositioning)

using platform::Vector3;

std::optional<platform::RaycastHit> DoubleRaycast(const Vector3& p, const Vector3& direction, float distance) {
  // The 2 covers the start's offset from p. With distance 0.5 the ray is 2.5 long, running from 2
  // behind p to 0.5 in front. This holds only for a direction of unit length.
  const float length = distance + 2.0f;
  const uint32_t mask = Templates::Constants::Layers::GroundMask;
  if (auto hit = platform::Physics::Raycast(p - 2.0f * direction, direction, length, mask)) return hit;
  return platform::Physics::Raycast(p + 2.0f * direction, -direction, length, mask);
}

namespace {
struct Try {
  Vector3 axis;
  float distance;
};

// The first try that hits wins: the unit moves to the hit, its up axis onto the normal.
template <size_t N>
bool Snap(platform::Transform& t, const Try (&tries)[N]) {
  // Order is priority: a later axis is cast only when the earlier ones miss. If all miss, the
  // transform is left untouched.
  for (const Try& attempt : tries) {
    if (auto hit = DoubleRaycast(t.Position(), attempt.axis, attempt.distance)) {
      t.SetPosition(hit->point);
      // Replaces the whole rotation, so any earlier turn of the unit is lost.
      t.SetRotation(platform::FromToRotation(platform::vec::Up, hit->normal));
      return true;
    }
  }
  return false;
}
}  // namespace

// ---- HairsGenerate ------------------------------------------------------------------

void HairsGenerate::OnGenerate() {
  platform::Runtime& rt = *GetRuntime();
  const std::shared_ptr<const platform::Mesh> mesh = _meshFilter->GetMesh();
  // Written as a negated comparison so that a NaN count is refused too.
  if (!mesh || !_hairTemplate || !(_count > 0.0f)) return;
  const auto& vertices = mesh->positions;
  const int n = static_cast<int>(vertices.size());
  const platform::Transform& mt = _meshFilter->GetTransform();
  const Vector3 s = mt.LocalScale();
  const platform::Quaternion r = mt.Rotation();
  const Vector3 t = mt.Position();
  platform::ContentLibrary* library = rt.FindService<platform::ContentLibrary>();
  // Spreads the units over the mesh: 1000 vertices and a count of 250 give a step of 4. A count of
  // 3000 gives 0, raised to 1, and the loop then ends at the last vertex with 1000 units.
  int step = std::max(1, static_cast<int>(n / _count));
  int index = 0;
  for (int i = 0; index < n && static_cast<float>(i) < _count; ++i) {
    if (_randomIndex) {
      index = rt.GetRandom().Range(0, n - 2);
      // Random picks do not advance, so the count ends the loop, and a vertex can be chosen more
      // than once.
      step = 0;
    }
    platform::SceneObject& unit = rt.Instantiate(*_hairTemplate, &GetTransform());
    // Copies of a content template are remembered, so a saved scene stores them as rows.
    if (library && library->TemplatePathOf(*_hairTemplate)) library->RememberInstance(unit, *_hairTemplate);
    // Scale, then rotation, then translation takes the vertex from mesh to world space. It has to
    // precede the shift below, which snaps from this position.
    unit.GetTransform().SetPosition(t + r * (s * vertices[static_cast<size_t>(index)]));
    if (_randomPosRad != 0.0f) {
      const platform::Vector2 c = rt.GetRandom().InsideUnitCircle();
      if (auto* positioning = unit.GetComponent<HairGroupPositioning>()) positioning->AddPosFromRotate({c.x, 0.0f, c.y});
    }
    index += step;
  }
}

void HairsGenerate::OnDestroyChilds() {
  std::vector<platform::SceneObject*> children;
  // Collected first, because destroying children while indexing them would shift the ones that
  // remain.
  for (size_t i = 0; i < GetSceneObject().ChildCount(); ++i) children.push_back(&GetSceneObject().ChildAt(i));
  for (platform::SceneObject* child : children) GetRuntime()->DestroyImmediate(*child);
}

void HairsGenerate::OnDestroyPositioningComponents() {
  for (size_t i = 0; i < GetSceneObject().ChildCount(); ++i)
    if (auto* p = GetSceneObject().ChildAt(i).GetComponent<HairGroupPositioning>()) GetRuntime()->DestroyImmediate(*p);
}

void HairsGenerate::VisitFields(platform::FieldVisitor& v) {
  v.Field("_meshFilter", _meshFilter);
  v.Field("_hairTemplate", _hairTemplate);
  v.Field("_count", _count, platform::Range{0.0f, 2000000.0f});
  v.Field("_randomIndex", _randomIndex);
  v.Field("_randomPosRad", _randomPosRad, platform::Range{0.0f, 100.0f});
}

// ---- HairGroupPositioning -----------------------------------------------------------

void HairGroupPositioning::OnUpdate() {
  if (GetRuntime()->IsPlaying()) {
    GetRuntime()->Destroy(*this);
    return;
  }
  // Repeated on every authoring update, so a unit that was moved or shifted is pulled back to the
  // surface.
  SetPosition();
}

void HairGroupPositioning::AddPosFromRotate(const Vector3& addedPos) {
  // Snapping comes first because it sets the rotation that turns the offset; an offset with y = 0
  // then runs along the surface.
  SetPosition();
  platform::Transform& t = GetTransform();
  t.SetLocalPosition(t.LocalPosition() + t.LocalRotation() * addedPos);
}

bool HairGroupPositioning::SetPosition() {
  platform::Transform& t = GetTransform();
  const Try tries[] = {{t.Up(), 2.0f}, {t.Right(), 2.0f}, {t.Forward(), 2.0f}};
  return Snap(t, tries);
}

// ---- HairPositioning ----------------------------------------------------------------

bool HairPositioning::SetPosition() {
  // For a unit at height 4 over ground at 0, the first upward cast covers heights 2 to 9 and
  // misses; the downward one covers 6 to -1 and hits.
  const Try tries[] = {{platform::vec::Up, 5.0f}, {platform::vec::Forward, 0.5f}, {platform::vec::Right, 0.5f}};
  return Snap(GetTransform(), tries);
}

}  // namespace GameCore::Hairs
