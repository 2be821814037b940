#include "platform/graphics/default_meshes.h"

#include "platform/graphics/mesh_library.h"
#include "platform/mesh/procedural.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

void Append(Mesh& to, const Mesh& part, const Vector3& offset) {
  const auto base = static_cast<uint32_t>(to.positions.size());
  for (const Vector3& p : part.positions) to.positions.push_back(p + offset);
  to.normals.insert(to.normals.end(), part.normals.begin(), part.normals.end());
  for (uint32_t i : part.indices) to.indices.push_back(base + i);
}

// One flat-shaded triangle with its own corners (a, b, c counter-clockwise from outside).
void Face(Mesh& m, const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 n = Normalized(Cross(b - a, c - a));
  const auto base = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {a, b, c});
  m.normals.insert(m.normals.end(), {n, n, n});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

}  // namespace

Mesh MakePlayerMesh() {
  meshes::CapsuleParams body;
  body.radius = 0.3f;
  body.cylinderHeight = 0.35f;
  body.detail = 14;
  Mesh m;
  Append(m, meshes::Capsule(body), {0.0f, 0.475f, 0.0f});
  meshes::EllipsoidParams eye;
  eye.radii = {0.075f, 0.09f, 0.05f};
  eye.detail = 3;
  const Mesh eyeMesh = meshes::Ellipsoid(eye);
  Append(m, eyeMesh, {-0.11f, 0.66f, 0.27f});
  Append(m, eyeMesh, {0.11f, 0.66f, 0.27f});
  return m;
}

Mesh MakeBladeMesh() {
  constexpr int kTeeth = 12;
  constexpr float kOuter = 0.45f, kInner = 0.37f, kHalfThickness = 0.03f;
  const Vector3 up(0.0f, kHalfThickness, 0.0f);
  Mesh m;
  // Each tooth: a ramp from the inner radius up to the tip, then a straight drop.
  for (int t = 0; t < kTeeth; ++t) {
    const float a0 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(t) / kTeeth;
    const float a1 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(t + 1) / kTeeth;
    const Vector3 root(std::sin(a0) * kInner, 0.0f, std::cos(a0) * kInner);
    const Vector3 tip(std::sin(a1) * kOuter, 0.0f, std::cos(a1) * kOuter);
    const Vector3 next(std::sin(a1) * kInner, 0.0f, std::cos(a1) * kInner);
    // Top and bottom fans (+y side counter-clockwise seen from above).
    Face(m, up, root + up, tip + up);
    Face(m, up, tip + up, next + up);
    Face(m, -up, tip - up, root - up);
    Face(m, -up, next - up, tip - up);
    // Rim: the ramp and the drop, two triangles each.
    Face(m, root - up, tip - up, tip + up);
    Face(m, root - up, tip + up, root + up);
    Face(m, tip - up, next - up, next + up);
    Face(m, tip - up, next + up, tip + up);
  }
  return m;
}

Mesh MakeStrandMesh() {
  // Three segments tapering to a point: enough joints for the renderer's bend to read as
  // a curve; corners shared between segments are shaded once.
  constexpr float kLength = 0.42f;
  constexpr float kHalf[3] = {0.085f, 0.055f, 0.03f};  // half widths at 0, 1/3 and 2/3 of the length
  Mesh m;
  for (int i = 0; i < 3; ++i) {
    const float y = kLength * static_cast<float>(i) / 3.0f;
    m.positions.push_back({-kHalf[i], y, 0.0f});
    m.positions.push_back({kHalf[i], y, 0.0f});
  }
  m.positions.push_back({0.0f, kLength, 0.0f});
  m.normals.assign(m.positions.size(), vec::Forward);
  m.indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 4, 5, 6};
  return m;
}

Mesh MakeTuftMesh() {
  // Two slimmer strands of the same kind, beside the root across the unit's lean (z).
  const Mesh strand = MakeStrandMesh();
  Mesh m;
  for (const float beside : {-0.05f, 0.05f}) {
    Mesh one = strand;
    for (Vector3& p : one.positions) p = {p.x * 0.8f, p.y, beside};
    Append(m, one, Vector3(0.0f));
  }
  return m;
}

void RegisterDefaultMeshes(MeshLibrary& library) {
  if (!library.Contains("player")) library.AddLazy("player", [] { return std::make_shared<const Mesh>(MakePlayerMesh()); });
  if (!library.Contains("blade")) library.AddLazy("blade", [] { return std::make_shared<const Mesh>(MakeBladeMesh()); });
  if (!library.Contains("strand")) library.AddLazy("strand", [] { return std::make_shared<const Mesh>(MakeStrandMesh()); });
  if (!library.Contains("tuft")) library.AddLazy("tuft", [] { return std::make_shared<const Mesh>(MakeTuftMesh()); });
}

}  // namespace platform
