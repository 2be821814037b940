#pragma once
/// The drawn part of a runtime's scenes, kept up to date as it changes, so that the front
/// end's per-frame cost follows what changed and not what exists.
///
/// Every live (enabled, active in hierarchy) `MeshRenderer` is a member of exactly one
/// `RenderBatch`: the renderers sharing a mesh, a shading model and a smoothness. A batch
/// holds one `RenderInstance` per member (world matrix and main colour) in an array that
/// the front end uploads as it is. A member keeps its slot while it stays: one that
/// leaves leaves a hole (an all-zero instance, which draws nothing) that the next member
/// to join takes, so neighbours in the array stay neighbours on screen (the front end
/// culls runs of slots) and a cut strand never moves another. When holes outnumber the
/// members, `Sync` closes them up, keeping the members' order. A batch also records which
/// slots changed since the front end last took its changes, so 200,000 static hair
/// strands are uploaded once and patched when a few of them are cut.
///
/// Renderers join when they are enabled and leave when disabled, destroyed or released;
/// a moved renderer (its transform listener fires) is queued and rewritten by `Sync`.
/// Renderers under an `Animator` are rewritten every `Sync` with the pose the front end's
/// pose function gives (run bob), which is also what "moving" costs: per frame, work is
/// proportional to the moved, animated and changed members, never to all of them.
///
/// The registry exists only where something draws: the front end makes it with
/// `runtime.Service<RenderRegistry>()`, which files every renderer that is live at that
/// moment; headless runs never make it and pay nothing. Particle systems report their
/// plays here so the front end finds the bursts in flight without looking at every one.
///
/// Main-thread only, like the runtime. The mesh of a renderer is read when it joins;
/// changing a `MeshFilter`'s mesh later takes effect the next time the renderer is enabled.

#include "platform/graphics/render_slot.h"
#include "platform/math/math.h"
#include "platform/mesh/mesh.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class Animator;
class MeshRenderer;
class ParticleSystem;

/// Shading models of `Material::shader`.
enum class ShaderKind : uint8_t { Lit, Unlit, Hair };

/// The shading model a material names ("lit", "unlit", "hair"); null for any other name.
const ShaderKind* ParseShaderKind(std::string_view name);
std::string_view ShaderKindName(ShaderKind kind);

/// One drawn object as the front end uploads it (64 bytes).
struct RenderInstance {
  /// The first three rows of the object's local-to-world matrix (the fourth is 0 0 0 1).
  Vector4 rows[3];
  /// The main material's colour.
  Color color;

  Matrix4 Matrix() const;
  Vector3 Position() const { return {rows[0].w, rows[1].w, rows[2].w}; }
};
static_assert(sizeof(RenderInstance) == 64, "instances are uploaded as four vec4");

/// Renderers sharing a mesh, a shading model and a smoothness.
class RenderBatch {
 public:
  /// Unique within the process; a front end keys its GPU copies by it.
  uint64_t Serial() const { return serial_; }
  /// The mesh; null while no mesh of `MeshName()` is in the library (nothing is drawn).
  const std::shared_ptr<const Mesh>& GetMesh() const { return mesh_; }
  /// The mesh's library name; empty for a mesh set in code.
  const std::string& MeshName() const { return meshName_; }
  ShaderKind Shader() const { return shader_; }
  float Smoothness() const { return smoothness_; }

  /// Slots, holes included: what the front end uploads and draws.
  size_t Size() const { return instances_.size(); }
  /// Members (slots that are not holes).
  size_t LiveCount() const { return instances_.size() - holes_.size(); }
  bool Empty() const { return LiveCount() == 0; }
  std::span<const RenderInstance> Instances() const { return instances_; }
  /// The renderer in slot `index`, null for a hole (valid until the next join, leave or Sync).
  MeshRenderer* Member(size_t index) const { return owners_[index]; }

  /// True when every instance must be uploaded again (new batch, or too many changes to
  /// list); then `ChangedSlots` is empty.
  bool AllChanged() const { return allChanged_; }
  /// Indices below `Size()` whose instance changed since `ClearChanges`, ascending.
  std::span<const uint32_t> ChangedSlots();
  /// The front end took the changes (uploaded them).
  void ClearChanges();
  /// Changes of this batch since the registry was made (tests, statistics).
  uint64_t ChangeCount() const { return changeCount_; }

 private:
  friend class RenderRegistry;
  friend struct RenderSlot;
  void MarkChanged(uint32_t slot);

  uint64_t serial_ = 0;
  RenderRegistry* registry_ = nullptr;  // the one that made it
  std::shared_ptr<const Mesh> mesh_;
  std::string meshName_;
  ShaderKind shader_ = ShaderKind::Lit;
  float smoothness_ = 0.0f;
  std::vector<RenderInstance> instances_;
  // Members are listed by pointer: a renderer always leaves (OnDisabled, or its
  // destructor) before it is freed, the way the runtime's own per-frame lists work.
  std::vector<MeshRenderer*> owners_;
  std::vector<uint32_t> holes_;  // free slots, taken last-freed first
  std::vector<uint32_t> changed_;
  std::vector<uint8_t> changedFlags_;
  bool allChanged_ = true;
  bool changedSorted_ = true;
  uint64_t changeCount_ = 0;
};

class RenderRegistry : public RuntimeService {
 public:
  /// A member posed by an animator on its object or above it.
  struct Animated {
    Ref<MeshRenderer> renderer;
    Ref<Animator> animator;
  };

  /// Deformation of an animated object in its animator's frame (1 = none), from the
  /// animator's parameters and the scaled time. The front end decides the look.
  using PoseFunction = std::function<Matrix4(const Animator& animator, double time)>;

  /// Files every live renderer of `runtime`'s loaded scenes.
  explicit RenderRegistry(Runtime& runtime);
  ~RenderRegistry() override;
  RenderRegistry(const RenderRegistry&) = delete;
  RenderRegistry& operator=(const RenderRegistry&) = delete;

  // ---- called by the graphics components --------------------------------------------
  /// Files `renderer` (idempotent). A renderer without a `MeshFilter`, or whose mesh name
  /// is not in the library, is filed in a batch without a mesh and logged once per name.
  void Join(MeshRenderer& renderer);
  /// Takes `renderer` out (idempotent); its slot becomes a hole.
  void Leave(MeshRenderer& renderer);
  /// The renderer's transform changed: rewrite its instance at the next `Sync`.
  void MarkChanged(MeshRenderer& renderer);
  /// The renderer's materials were replaced: a new colour is rewritten, a new shading
  /// model or smoothness moves it to another batch.
  void MaterialsChanged(MeshRenderer& renderer);
  /// A particle system played a burst.
  void BurstPlayed(ParticleSystem& system);

  // ---- called by the front end -------------------------------------------------------
  /// Brings the batches up to date: queued members, animated members, meshes that have
  /// appeared in the library since; closes up batches that are mostly holes, drops empty
  /// batches and finished bursts. Once per drawn frame.
  void Sync();
  /// Every batch, including empty ones (their GPU copies can be dropped).
  const std::vector<std::unique_ptr<RenderBatch>>& Batches() const { return batches_; }
  /// Particle systems whose last burst may still be in flight (as of the last `Sync`).
  std::span<const Ref<ParticleSystem>> Bursts() const { return bursts_; }
  /// Members under an animator (players and what they carry), as of the last `Sync`.
  std::span<const Animated> AnimatedMembers() const { return animated_; }
  void SetPoseFunction(PoseFunction pose);
  bool HasPoseFunction() const { return static_cast<bool>(pose_); }

  struct Stats {
    size_t members = 0;
    size_t animated = 0;
    size_t rewrittenLastSync = 0;  ///< instances written by the last Sync
  };
  Stats GetStats() const;

 private:
  struct BatchKey {
    const Mesh* mesh;
    std::string name;  // only for batches without a mesh
    ShaderKind shader;
    float smoothness;
    friend bool operator==(const BatchKey&, const BatchKey&) = default;
  };
  struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const;
  };
  RenderBatch& BatchFor(MeshRenderer& renderer);
  void Write(MeshRenderer& renderer, RenderInstance& out, const Animator* animator) const;
  Animator* AnimatorAbove(MeshRenderer& renderer) const;
  void ResolveMissingMeshes();
  static void Compact(RenderBatch& batch);

  Runtime* runtime_;
  std::vector<std::unique_ptr<RenderBatch>> batches_;
  std::unordered_map<BatchKey, RenderBatch*, BatchKeyHash> byKey_;
  std::vector<Ref<MeshRenderer>> queued_;
  std::vector<Animated> animated_;
  std::vector<Ref<ParticleSystem>> bursts_;
  std::vector<std::string> loggedMissing_;
  PoseFunction pose_;
  size_t members_ = 0;
  size_t rewritten_ = 0;
  bool missingMeshes_ = false;
};

// A drawn renderer's batch knows its registry: the slot keeps no pointer of its own (a
// level holds 200,000 renderers).
inline RenderRegistry* RenderSlot::Registry() const { return batch ? batch->registry_ : nullptr; }

}  // namespace platform
