/*
 * Groups live mesh renderers into batches by mesh, shading model and smoothness, and keeps one
 * upload-ready instance per member. `Join` picks a batch and a slot and writes the first instance;
 * the renderer's own slot record points back at both, so `Leave` and `Sync` reach the instance
 * without a search. A moved renderer is only queued, and `Sync` then rewrites queued and posed
 * members, looks again for missing meshes, compacts, and drops empty batches. Rewrites mark their
 * slots, which a reader takes with `ChangedSlots` and acknowledges with `ClearChanges`. `Sync` can
 * renumber slots and destroy batches, so hold neither indices nor batch pointers across it.
 */
#include "platform/graphics/render_registry.h"

#include "platform/graphics/animator.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/renderer.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace platform {

// ---------------------------------------------------------------------------
// [SECTION] Shading models and instances
// ---------------------------------------------------------------------------

namespace {
constexpr ShaderKind kLit = ShaderKind::Lit;
constexpr ShaderKind kUnlit = ShaderKind::Unlit;
constexpr ShaderKind kHair = ShaderKind::Hair;

// Shared by every registry in the process, so serials do not repeat between two runtimes; the
// first batch gets 1.
std::atomic<uint64_t> nextBatchSerial{1};

// More listed changes than this (or a quarter of the batch) and the whole batch is sent
// again: one large upload beats thousands of small ones.
constexpr size_t kMaxListedChanges = 256;
}  // namespace

// The match is exact and case-sensitive. The result points at a constant with static lifetime, so
// callers may keep it.
const ShaderKind* ParseShaderKind(std::string_view name) {
  if (name == "lit") return &kLit;
  if (name == "unlit") return &kUnlit;
  if (name == "hair") return &kHair;
  return nullptr;
}

std::string_view ShaderKindName(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Lit: return "lit";
    case ShaderKind::Unlit: return "unlit";
    case ShaderKind::Hair: return "hair";
  }
  // Reached only for a value outside the enum; it falls back to lit, as `BatchFor` does for an
  // unknown name.
  return "lit";
}

Matrix4 RenderInstance::Matrix() const {
  // Rows in, columns out (glm is column-major).
  Matrix4 m(1.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m[c][r] = rows[r][c];
  return m;
}

// ---------------------------------------------------------------------------
// [SECTION] Batches
// ---------------------------------------------------------------------------

void RenderBatch::MarkChanged(uint32_t slot) {
  ++changeCount_;
  // The whole batch is going to be uploaded anyway, so single slots are not listed until
  // `ClearChanges` resets the flag. New batches start in this state.
  if (allChanged_) return;
  if (slot < changedFlags_.size()) {
    if (changedFlags_[slot]) return;
    changedFlags_[slot] = 1;
  }
  // Comparing with the last entry is enough: while the list is ascending, only a smaller newcomer
  // can break the order. Sorting waits until `ChangedSlots` needs it.
  if (!changed_.empty() && changed_.back() > slot) changedSorted_ = false;
  changed_.push_back(slot);
  // With 200,000 slots the limit is 50,000 and the 50,001st distinct change switches to a full
  // upload; with 800 slots the quarter is 200, so the limit of 256 applies.
  if (changed_.size() > std::max(kMaxListedChanges, instances_.size() / 4)) {
    // Flags are reset through the list, before it is cleared, so the cost follows the number of
    // changes and not the batch size.
    for (uint32_t s : changed_)
      if (s < changedFlags_.size()) changedFlags_[s] = 0;
    changed_.clear();
    changedSorted_ = true;
    allChanged_ = true;
  }
}

// Sorts the list in place on demand. The returned span points into that list, so the next
// `MarkChanged`, `ClearChanges` or compaction can invalidate it.
std::span<const uint32_t> RenderBatch::ChangedSlots() {
  if (!changedSorted_) {
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    changedSorted_ = true;
  }
  // Slots of members that left at the end of the array are gone, not changed.
  const auto end = std::lower_bound(changed_.begin(), changed_.end(), static_cast<uint32_t>(instances_.size()));
  return {changed_.data(), static_cast<size_t>(end - changed_.begin())};
}

void RenderBatch::ClearChanges() {
  for (uint32_t s : changed_)
    if (s < changedFlags_.size()) changedFlags_[s] = 0;
  changed_.clear();
  changedSorted_ = true;
  allChanged_ = false;
}

// ---------------------------------------------------------------------------
// [SECTION] Registry: membership
// ---------------------------------------------------------------------------

size_t RenderRegistry::BatchKeyHash::operator()(const BatchKey& k) const {
  size_t h = std::hash<const void*>()(k.mesh);
  // Each step folds in the hash so far, shifted, so the result depends on the order of the fields
  // and not only on their values.
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(k.name));
  mix(static_cast<size_t>(k.shader));
  mix(std::bit_cast<uint32_t>(k.smoothness));
  return h;
}

RenderRegistry::RenderRegistry(Runtime& runtime) : runtime_(&runtime) {
  for (MeshRenderer* r : runtime.FindAllActive<MeshRenderer>()) {
    const Scene* scene = r->GetScene();
    // Renderers of a scene still being built join when it finishes (OnEnabled).
    if (!scene || scene->IsBuilding() || !r->IsActiveAndEnabled() || !runtime.Participates(*r)) continue;
    Join(*r);
  }
}

RenderRegistry::~RenderRegistry() {
  for (auto& batch : batches_)
    for (MeshRenderer* r : batch->owners_) {
      if (!r) continue;
      r->GetSceneObject().UnwatchTransform(*r);
      // Renderers can outlive the registry. With a null batch `Registry()` returns null instead of
      // reading a freed batch.
      r->renderSlot_.batch = nullptr;
    }
}

RenderBatch& RenderRegistry::BatchFor(MeshRenderer& renderer) {
  std::shared_ptr<const Mesh> mesh = renderer.GetMesh();
  const std::string meshName = renderer.MeshName();
  const Material& material = renderer.MainMaterial();
  const ShaderKind* parsed = ParseShaderKind(material.shader);
  if (!parsed) {
    // Shader and mesh warnings share one list; the prefix keeps a shader and a mesh of the same
    // name from silencing each other.
    const std::string tag = "shader:" + material.shader;
    if (std::find(loggedMissing_.begin(), loggedMissing_.end(), tag) == loggedMissing_.end()) {
      loggedMissing_.push_back(tag);
      log::Warning("MeshRenderer on '{}': unknown shader '{}' (known: lit, unlit, hair); drawn as lit",
                   renderer.GetSceneObject().GetName().View(), material.shader);
    }
  }
  // The name counts only while there is no mesh, so two library names for the same mesh object
  // share a batch, while objects waiting for different names stay apart.
  BatchKey key{mesh.get(), mesh ? std::string() : meshName,
               parsed ? *parsed : ShaderKind::Lit, material.smoothness};
  if (auto it = byKey_.find(key); it != byKey_.end()) return *it->second;

  auto batch = std::make_unique<RenderBatch>();
  batch->serial_ = nextBatchSerial.fetch_add(1);
  batch->registry_ = this;
  batch->mesh_ = mesh;
  batch->meshName_ = meshName;
  batch->shader_ = key.shader;
  batch->smoothness_ = key.smoothness;
  if (!mesh) {
    const std::string tag = meshName.empty() ? std::string("nofilter") : "mesh:" + meshName;
    if (std::find(loggedMissing_.begin(), loggedMissing_.end(), tag) == loggedMissing_.end()) {
      loggedMissing_.push_back(tag);
      if (meshName.empty()) {
        log::Warning("MeshRenderer on '{}' names no mesh and has no MeshFilter: nothing is drawn for it",
                     renderer.GetSceneObject().GetName().View());
      } else {
        log::Warning("No mesh named '{}' in the mesh library: '{}' and every object using it are not drawn until it is added",
                     meshName, renderer.GetSceneObject().GetName().View());
      }
    }
    // Only a named mesh can turn up in the library later. A renderer without any name does not
    // make `Sync` search.
    missingMeshes_ = missingMeshes_ || !meshName.empty();
  }
  // The batch lives on the heap, so this reference, the pointers in `byKey_` and those in the
  // renderers' slots stay valid when `batches_` grows.
  RenderBatch& ref = *batch;
  byKey_.emplace(std::move(key), &ref);
  batches_.push_back(std::move(batch));
  return ref;
}

Animator* RenderRegistry::AnimatorAbove(MeshRenderer& renderer) const {
  // Starts at the renderer's own object and climbs, so the nearest animator wins.
  for (Transform* t = &renderer.GetTransform(); t; t = t->Parent())
    if (Animator* a = t->Owner().GetComponent<Animator>()) return a;
  return nullptr;
}

void RenderRegistry::Join(MeshRenderer& renderer) {
  RenderSlot& slot = renderer.renderSlot_;
  if (slot.Registry() == this) return;
  if (slot.Registry()) slot.Registry()->Leave(renderer);
  RenderBatch& batch = BatchFor(renderer);
  uint32_t index = 0;
  if (!batch.holes_.empty()) {
    index = batch.holes_.back();
    batch.holes_.pop_back();
    batch.owners_[index] = &renderer;
  } else {
    index = static_cast<uint32_t>(batch.instances_.size());
    // The three arrays run parallel, one entry per slot, and must grow together.
    batch.instances_.emplace_back();
    batch.owners_.push_back(&renderer);
    batch.changedFlags_.push_back(0);
  }
  slot.batch = &batch;
  slot.index = index;
  slot.queued = false;
  Animator* animator = AnimatorAbove(renderer);
  slot.animated = animator != nullptr;
  if (animator) {
    // `Leave` does not touch `animated_`, so a renderer that leaves and rejoins before the next
    // `Sync` may still be listed; a second entry would write it twice per frame.
    const bool listed = std::any_of(animated_.begin(), animated_.end(),
                                    [&](const Animated& a) { return a.renderer.Get() == &renderer; });
    if (!listed) animated_.push_back({Ref<MeshRenderer>(&renderer), Ref<Animator>(animator)});
  }
  Write(renderer, batch.instances_[index], animator);
  batch.MarkChanged(index);
  renderer.GetSceneObject().WatchTransform(renderer);
  ++members_;
}

void RenderRegistry::Leave(MeshRenderer& renderer) {
  RenderSlot& slot = renderer.renderSlot_;
  if (slot.Registry() != this) return;
  RenderBatch& batch = *slot.batch;
  const uint32_t index = slot.index;
  batch.instances_[index] = RenderInstance{};  // all zero: draws nothing
  batch.owners_[index] = nullptr;
  batch.holes_.push_back(index);
  // The zeroed instance has to reach the uploaded copy too, or the departed object would still be
  // drawn there.
  batch.MarkChanged(index);
  renderer.GetSceneObject().UnwatchTransform(renderer);
  // From here `Registry()` is null, which is how `Sync` recognises this renderer's leftover
  // entries in `queued_` and `animated_` and skips them.
  slot.batch = nullptr;
  slot.index = 0;
  slot.queued = false;
  slot.animated = false;
  --members_;
}

void RenderRegistry::MarkChanged(MeshRenderer& renderer) {
  RenderSlot& slot = renderer.renderSlot_;
  // The flag limits a renderer to one rewrite per `Sync`, however often its transform changes in
  // between.
  if (slot.Registry() != this || slot.queued) return;
  slot.queued = true;
  queued_.emplace_back(&renderer);
}

void RenderRegistry::MaterialsChanged(MeshRenderer& renderer) {
  RenderSlot& slot = renderer.renderSlot_;
  if (slot.Registry() != this) return;
  const Material& m = renderer.MainMaterial();
  const ShaderKind* kind = ParseShaderKind(m.shader);
  const ShaderKind shader = kind ? *kind : ShaderKind::Lit;
  // These two values are part of the batch key, so a change in either needs another batch. Colour
  // is stored per instance and only needs a rewrite.
  if (shader != slot.batch->shader_ || m.smoothness != slot.batch->smoothness_) {
    Leave(renderer);
    Join(renderer);
    return;
  }
  MarkChanged(renderer);
}

void RenderRegistry::BurstPlayed(ParticleSystem& system) {
  for (const Ref<ParticleSystem>& b : bursts_)
    if (b.Get() == &system) return;
  bursts_.emplace_back(&system);
}

void RenderRegistry::SetPoseFunction(PoseFunction pose) { pose_ = std::move(pose); }

// ---------------------------------------------------------------------------
// [SECTION] Registry: per frame
// ---------------------------------------------------------------------------

void RenderRegistry::Write(MeshRenderer& renderer, RenderInstance& out, const Animator* animator) const {
  Matrix4 m = renderer.GetTransform().LocalToWorldMatrix();
  if (animator && pose_) {
    // The deformation is about the animator's own frame, so a blade under the model
    // bobs with the body.
    const Matrix4 frame = animator->GetTransform().LocalToWorldMatrix();
    // Read from right to left: object to world, world to animator frame, pose, and back to world.
    // With an unrotated, unscaled animator at (5, 0, 0) and a pose that lifts by 0.1, a blade at
    // (6, 1, 0) becomes (1, 1, 0), then (1, 1.1, 0), then (6, 1.1, 0).
    m = frame * pose_(*animator, runtime_->Time().time) * glm::inverse(frame) * m;
  }
  for (int r = 0; r < 3; ++r) out.rows[r] = Vector4(m[0][r], m[1][r], m[2][r], m[3][r]);
  out.color = renderer.MainMaterial().color;
}

void RenderRegistry::Sync() {
  rewritten_ = 0;
  for (const Ref<MeshRenderer>& ref : queued_) {
    MeshRenderer* r = ref.Get();
    // The `queued` test also drops duplicates: after leaving, rejoining and moving again a
    // renderer can be listed twice, and the first entry clears the flag.
    if (!r || r->renderSlot_.Registry() != this || !r->renderSlot_.queued) continue;
    r->renderSlot_.queued = false;
    if (r->renderSlot_.animated && pose_) continue;  // written below with its pose
    RenderBatch& batch = *r->renderSlot_.batch;
    Write(*r, batch.instances_[r->renderSlot_.index], nullptr);
    batch.MarkChanged(r->renderSlot_.index);
    ++rewritten_;
  }
  queued_.clear();

  size_t kept = 0;
  for (size_t i = 0; i < animated_.size(); ++i) {
    MeshRenderer* r = animated_[i].renderer.Get();
    const Animator* a = animated_[i].animator.Get();
    if (!r || !a || r->renderSlot_.Registry() != this || !r->renderSlot_.animated) {
      // With the flag cleared, later moves of this renderer are written by the queue loop above,
      // without a pose.
      if (r && r->renderSlot_.Registry() == this) r->renderSlot_.animated = false;  // its animator went
      continue;
    }
    // Surviving entries slide forward in place; `kept` never passes `i`, so no unread entry is
    // overwritten.
    animated_[kept++] = animated_[i];
    if (!pose_) continue;
    RenderBatch& batch = *r->renderSlot_.batch;
    Write(*r, batch.instances_[r->renderSlot_.index], a);
    batch.MarkChanged(r->renderSlot_.index);
    ++rewritten_;
  }
  animated_.resize(kept);

  const double now = runtime_->Time().time;
  std::erase_if(bursts_, [now](const Ref<ParticleSystem>& ref) {
    const ParticleSystem* p = ref.Get();
    // A burst played at 10.0 with a lifetime of 0.5 is kept at 10.4 and dropped at 10.5.
    return !p || now - p->LastPlayTime() >= p->Settings().lifetime;
  });

  if (missingMeshes_) ResolveMissingMeshes();

  for (auto& batch : batches_)
    if (batch->holes_.size() > 1024 && batch->holes_.size() > batch->LiveCount()) Compact(*batch);

  // Empty batches go (a later member makes a new one); the front end drops its copies.
  if (std::any_of(batches_.begin(), batches_.end(), [](const auto& b) { return b->Empty(); })) {
    // The map goes first because its test reads through pointers to batches that the erase below
    // frees.
    for (auto it = byKey_.begin(); it != byKey_.end();) {
      it = it->second->Empty() ? byKey_.erase(it) : std::next(it);
    }
    std::erase_if(batches_, [](const auto& b) { return b->Empty(); });
  }
}

void RenderRegistry::Compact(RenderBatch& batch) {
  // Members slide down over the holes in order, so neighbours stay neighbours.
  size_t kept = 0;
  for (size_t i = 0; i < batch.instances_.size(); ++i) {
    MeshRenderer* owner = batch.owners_[i];
    if (!owner) continue;
    batch.instances_[kept] = batch.instances_[i];
    batch.owners_[kept] = owner;
    // The owner must learn its new slot, or its next rewrite or `Leave` would hit another member's
    // instance. Slots A, hole, B, hole, C end as A, B, C with indices 0, 1, 2.
    owner->renderSlot_.index = static_cast<uint32_t>(kept);
    ++kept;
  }
  batch.instances_.resize(kept);
  batch.owners_.resize(kept);
  // Old flags and listed changes refer to slot numbers that no longer apply, so they are discarded
  // in favour of a full upload.
  batch.changedFlags_.assign(kept, 0);
  batch.holes_.clear();
  batch.changed_.clear();
  batch.changedSorted_ = true;
  batch.allChanged_ = true;
  ++batch.changeCount_;
}

void RenderRegistry::ResolveMissingMeshes() {
  MeshLibrary& library = runtime_->Service<MeshLibrary>();
  // Cleared first and set again below if any named mesh is still absent, so the search stops once
  // all are found.
  missingMeshes_ = false;
  for (auto& batch : batches_) {
    if (batch->mesh_ || batch->meshName_.empty()) continue;
    std::shared_ptr<const Mesh> mesh = library.Find(batch->meshName_);
    if (!mesh) {
      missingMeshes_ = true;
      continue;
    }
    // New members with this name now resolve to the mesh itself; file the batch under it.
    for (auto it = byKey_.begin(); it != byKey_.end(); ++it) {
      if (it->second != batch.get()) continue;
      // The key is copied before the erase destroys it. The erase also invalidates `it`, which is
      // why the loop must end with the break.
      BatchKey key = it->first;
      byKey_.erase(it);
      key.mesh = mesh.get();
      key.name.clear();
      byKey_.emplace(std::move(key), batch.get());
      break;
    }
    batch->mesh_ = std::move(mesh);
    // The stored matrices and colours do not depend on the mesh, so nothing is rewritten here; the
    // batch is only marked for a full upload.
    batch->allChanged_ = true;
    log::Info("Mesh '{}' is in the library now: {} objects drawn", batch->meshName_, batch->LiveCount());
  }
}

// The animated count is the list's length, so it can include renderers that have left since the
// last `Sync`.
RenderRegistry::Stats RenderRegistry::GetStats() const { return {members_, animated_.size(), rewritten_}; }

}  // namespace platform
