#include "platform/graphics/renderer.h"

#include "platform/graphics/mesh_library.h"
#include "platform/graphics/render_registry.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

#include <cstring>
#include <new>

namespace platform {

SHEARBALL_COMPONENT(platform::MeshFilter)
SHEARBALL_COMPONENT(platform::MeshRenderer)
SHEARBALL_COMPONENT(platform::ParticleSystem)

std::shared_ptr<const Mesh> MeshFilter::GetMesh() const {
  if (mesh_ || meshName.empty()) return mesh_;
  if (Runtime* rt = GetRuntime()) mesh_ = rt->Service<MeshLibrary>().Find(meshName);
  return mesh_;
}

std::shared_ptr<const Mesh> MeshRenderer::GetMesh() const {
  if (!mesh.Empty()) {
    Runtime* rt = GetRuntime();
    return rt ? rt->Service<MeshLibrary>().Find(mesh.View()) : nullptr;
  }
  const MeshFilter* filter = GetComponent<MeshFilter>();
  return filter ? filter->GetMesh() : nullptr;
}

std::string MeshRenderer::MeshName() const {
  if (!mesh.Empty()) return mesh.Str();
  const MeshFilter* filter = GetComponent<MeshFilter>();
  return filter ? filter->meshName : std::string();
}

MeshRenderer::~MeshRenderer() {
  // Released without OnDisabled (a runtime torn down mid-frame): never leave a dangling member.
  if (renderSlot_.Registry()) renderSlot_.Registry()->Leave(*this);
}

void MeshRenderer::SetMaterials(std::vector<Material> materials) {
  materials_.Set(std::move(materials));
  if (renderSlot_.Registry()) renderSlot_.Registry()->MaterialsChanged(*this);
}

void MeshRenderer::OnEnabled() {
  // Only a drawing front end makes the registry; headless runs keep no render state.
  if (RenderRegistry* registry = GetRuntime()->FindService<RenderRegistry>()) registry->Join(*this);
}

void MeshRenderer::OnDisabled() {
  if (renderSlot_.Registry()) renderSlot_.Registry()->Leave(*this);
}

void MeshRenderer::OnTransformChanged() {
  if (renderSlot_.Registry() && !renderSlot_.queued) renderSlot_.Registry()->MarkChanged(*this);
}

const SharedValue<std::vector<Material>>& MeshRenderer::DefaultMaterials() {
  // Never destroyed: the lasting value stays reachable to the end of the process.
  static const auto* const materials =
      new SharedValue<std::vector<Material>>(SharedValue<std::vector<Material>>::Lasting({Material{}}));
  return *materials;
}

const Material& MeshRenderer::MainMaterial() const {
  static const Material fallback;
  return materials_->empty() ? fallback : materials_->front();
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
  v.Field("mesh", mesh);
  // Visited through a copy: a visitor that changes the list gives this renderer its own.
  std::vector<Material> list = *materials_;
  VisitList(v, "materials", list);
  if (list != *materials_) materials_.Set(std::move(list));
  v.Field("castShadows", castShadows);
}

const ParticleSystem::PlayState ParticleSystem::kNeverPlayed{};

ParticleSystem::ParticleSystem(const ParticleSystem& other) : Component(other), settings_(other.settings_) {
  if (other.played_) Played() = *other.played_;
}

ParticleSystem::~ParticleSystem() {
  if (played_) {
    played_->~PlayState();
    detail::PoolFree(played_, sizeof(PlayState));
  }
}

ParticleSystem::PlayState& ParticleSystem::Played() {
  if (!played_) played_ = new (detail::PoolAllocate(sizeof(PlayState))) PlayState();
  return *played_;
}

void ParticleSystem::Play() {
  PlayState& p = Played();
  ++p.count;
  const Runtime* rt = GetRuntime();
  p.time = rt ? rt->Time().time : 0.0;
  GetTransform().GetPositionAndRotation(p.position, p.rotation);
  if (rt)
    if (RenderRegistry* registry = rt->FindService<RenderRegistry>()) registry->BurstPlayed(*this);
}

bool ParticleSystem::IsPlaying() const {
  const Runtime* rt = GetRuntime();
  return rt && rt->Time().time - LastPlayTime() < settings_->lifetime;
}

const SharedValue<ParticleSettings>& ParticleSystem::DefaultSettings() {
  // Never destroyed: the lasting value stays reachable to the end of the process.
  static const auto* const defaults = new SharedValue<ParticleSettings>(SharedValue<ParticleSettings>::Lasting({}));
  return *defaults;
}

void ParticleSystem::VisitFields(FieldVisitor& v) {
  // Visited on a copy, so that readers (saving, the copies' reference remapping) leave
  // the settings shared; a visitor that wrote a field gives this system its own.
  static_assert(sizeof(ParticleSettings) == 6 * 4 + sizeof(Color), "compared bytewise: no padding");
  ParticleSettings s = *settings_;
  v.Field("burstCount", s.burstCount, Range{0, 1000});
  v.Field("lifetime", s.lifetime, Range{0.0f, 60.0f});
  v.Field("speed", s.speed, Range{0.0f, 1000.0f});
  v.Field("size", s.size, Range{0.0f, 100.0f});
  v.Field("spreadDegrees", s.spreadDegrees, Range{0.0f, 180.0f});
  v.Field("gravity", s.gravity, Range{0.0f, 1000.0f});
  v.Field("color", s.color);
  if (std::memcmp(&s, &*settings_, sizeof s) != 0) EditSettings() = s;
}

}  // namespace platform
