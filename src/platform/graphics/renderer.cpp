#include "platform/graphics/renderer.h"

#include "platform/graphics/mesh_library.h"
#include "platform/graphics/render_registry.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace platform {

SHEARBALL_COMPONENT(platform::MeshFilter)
SHEARBALL_COMPONENT(platform::MeshRenderer)
SHEARBALL_COMPONENT(platform::ParticleSystem)

std::shared_ptr<const Mesh> MeshFilter::GetMesh() const {
  // A mesh already held wins over the name. A null lookup result is not remembered as final, so
  // the next call asks the library again.
  if (mesh_ || meshName.empty()) return mesh_;
  if (Runtime* rt = GetRuntime()) mesh_ = rt->Service<MeshLibrary>().Find(meshName);
  return mesh_;
}

std::shared_ptr<const Mesh> MeshRenderer::GetMesh() const {
  // A name set here is decisive: if the library does not find it, the MeshFilter is not tried.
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
  // The list may be empty; the fallback is static so the returned reference stays valid.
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

namespace {
// The play states of this thread's particle systems: freed states are reused first (a
// free list); otherwise the next block of the current 64 KB chunk is handed out without
// being read (a cut must not wait for a cold line), and a new chunk is taken from the
// general heap only when the current one is used up, preferably when a system is made
// rather than when one plays (a cut must not allocate). Unlike the object pools, the
// sanitizer build uses it too: its frame tests count every general-heap allocation, and
// a first play is part of a frame.
class PlayStatePool {
 public:
  PlayStatePool() = default;
  PlayStatePool(const PlayStatePool&) = delete;
  PlayStatePool& operator=(const PlayStatePool&) = delete;
  ~PlayStatePool() {
    // Chunks go back only when every state is home (as the object pools do).
    if (live_ != 0) return;
    for (void* c : chunks_) std::free(c);
  }

  void* Take() {
    ++live_;
    if (Free* f = free_) {
      free_ = f->next;
      Ask(free_);
      return f;
    }
    if (next_ == end_) Refill();
    void* block = next_;
    next_ += kBlock;
    // The next play writes there: ask for its line now, so that it is not fetched while
    // that cut waits (measured: a cold block cost a cut about a tenth of its time).
    if (next_ != end_) {
      Ask(next_);
      Ask(next_ + kBlock - 1);
    }
    return block;
  }
  void Give(void* block) {
    auto* f = static_cast<Free*>(block);
    f->next = free_;
    free_ = f;
    --live_;
  }
  /// Takes a chunk now if the next play would need one (called where allocating is expected).
  void Warm() {
    if (!free_ && next_ == end_) Refill();
  }

 private:
  struct Free {
    Free* next;
  };
  static void Ask(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    if (p) __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
  }
  static constexpr size_t kChunkBytes = 64 * 1024;
  static constexpr size_t kBlock = 48;  // a play state (checked beside it)

  void Refill() {
    auto* chunk = static_cast<char*>(std::malloc(kChunkBytes));
    if (!chunk) throw std::bad_alloc();
    chunks_.push_back(chunk);
    // Touched now, so that no play meets a fresh page.
    std::memset(chunk, 0, kChunkBytes);
    next_ = chunk;
    end_ = chunk + kChunkBytes / kBlock * kBlock;
  }

  Free* free_ = nullptr;
  char* next_ = nullptr;  // the current chunk's first block never handed out
  char* end_ = nullptr;
  std::vector<void*> chunks_;
  size_t live_ = 0;
};

// The thread's pool, reached in one thread-relative load on a cut; the owner below is
// made by the thread's first particle system and destroyed when the thread ends.
thread_local constinit PlayStatePool* tPlayStates = nullptr;
PlayStatePool& PlayStates() {
  if (PlayStatePool* pool = tPlayStates) return *pool;
  struct Owner {
    PlayStatePool pool;
    Owner() { tPlayStates = &pool; }
    ~Owner() { tPlayStates = nullptr; }
  };
  thread_local Owner owner;
  return owner.pool;
}
}  // namespace

ParticleSystem::ParticleSystem() { PlayStates().Warm(); }

ParticleSystem::ParticleSystem(const ParticleSystem& other) : Component(other), settings_(other.settings_) {
  PlayStates().Warm();
  if (other.played_) Played() = *other.played_;
}

ParticleSystem::~ParticleSystem() {
  if (played_) {
    played_->~PlayState();
    PlayStates().Give(played_);
  }
}

ParticleSystem::PlayState& ParticleSystem::Played() {
  if (!played_) played_ = new (PlayStates().Take()) PlayState();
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
