#pragma once
/// What the front end draws: meshes with materials, and particle bursts.
///
/// Materials are values owned by each renderer, so every renderer has copies of its own:
/// changing one player's colour never changes another's.

#include "platform/graphics/render_slot.h"
#include "platform/math/math.h"
#include "platform/mesh/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/shared_value.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Material {
  Color color = Color::White();
  /// Shading model the front end uses: "lit", "unlit", "hair".
  std::string shader = "lit";
  float smoothness = 0.3f;

  void VisitFields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("shader", shader);
    v.Field("smoothness", smoothness, Range{0.0f, 1.0f});
  }
  friend bool operator==(const Material&, const Material&) = default;
};

/// Holds the mesh of its object: by name from the runtime's mesh library, or set in code.
class MeshFilter : public Component {
 public:
  /// Name of the mesh in the `MeshLibrary` (see mesh_library.h).
  std::string meshName;

  /// The mesh: the one set in code, else the library's mesh of `meshName`; null when unknown.
  std::shared_ptr<const Mesh> GetMesh() const;
  void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }

  void VisitFields(FieldVisitor& v) override { v.Field("mesh", meshName); }

 private:
  mutable std::shared_ptr<const Mesh> mesh_;
};

/// Draws its object's `MeshFilter` mesh with its materials (one per sub-mesh; the first
/// is used for single meshes).
///
/// While live it is a member of its runtime's `RenderRegistry` (when a front end made
/// one): it joins when enabled, leaves when disabled or freed, and reports its moves and
/// material changes there (render_registry.h).
class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer&) = default;
  ~MeshRenderer() override;

  /// A mesh of the `MeshLibrary` by name; empty: the object's MeshFilter decides. Naming
  /// the mesh here saves a component on objects that exist by the hundred thousand (strands).
  Name mesh;
  /// The mesh drawn: the library's `mesh`, else the MeshFilter's; null when none is known.
  std::shared_ptr<const Mesh> GetMesh() const;
  /// The name the mesh goes by (`mesh`, else the MeshFilter's name); empty when none.
  std::string MeshName() const;

  /// Copies of this renderer's materials.
  std::vector<Material> Materials() const { return *materials_; }
  /// Gives the renderer its materials.
  void SetMaterials(std::vector<Material> materials);
  const Material& MainMaterial() const;

  bool castShadows = true;

  void OnEnabled() override;
  void OnDisabled() override;
  void OnTransformChanged() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  friend class RenderRegistry;
  // Copies of one template share its materials until one of them is given its own (a
  // level holds 200,000 strands of one look): the value semantics stay, the bytes do not.
  SharedValue<std::vector<Material>> materials_ = DefaultMaterials();
  static const SharedValue<std::vector<Material>>& DefaultMaterials();
  RenderSlot renderSlot_;
};

/// How a burst looks. A value: every particle system has its own, and changing one never
/// changes another's.
struct ParticleSettings {
  int32_t burstCount = 16;
  float lifetime = 0.6f;   ///< seconds of scaled time
  float speed = 3.0f;      ///< units per second
  float size = 0.08f;
  float spreadDegrees = 60.0f;  ///< cone around the object's forward axis
  /// Units per second², towards the object's down axis: with it, particles are tossed up
  /// a little and fall back (clippings); 0 lets them fly straight.
  float gravity = 0.0f;
  Color color = Color::White();
};

/// A burst of particles, played on demand and drawn by the front end from the moment it
/// was played and the pose it had then.
class ParticleSystem : public Component {
 public:
  ParticleSystem();
  /// A copy has the settings and the play state of the original.
  ParticleSystem(const ParticleSystem& other);
  ~ParticleSystem() override;

  const ParticleSettings& Settings() const { return *settings_; }
  /// The settings to change (this system's own from now on).
  ParticleSettings& EditSettings() { return settings_.Edit(); }

  /// Starts a burst from the object's current world pose.
  void Play();
  bool IsPlaying() const;
  int32_t PlayCount() const { return played_ ? played_->count : 0; }
  double LastPlayTime() const { return played_ ? played_->time : kNeverPlayed.time; }
  const Vector3& LastPlayPosition() const { return played_ ? played_->position : kNeverPlayed.position; }
  const Quaternion& LastPlayRotation() const { return played_ ? played_->rotation : kNeverPlayed.rotation; }

  void VisitFields(FieldVisitor& v) override;

 private:
  // What the last burst was. Most systems never play (a level's 200,000 cut effects
  // wait for their unit's cut), so it is a block taken at the first play from the
  // thread's free list of play states, which reuses freed blocks (renderer.cpp); until
  // then every reading is that of `kNeverPlayed`.
  struct PlayState {
    int32_t count = 0;
    double time = -1e9;
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  static_assert(alignof(PlayState) <= 8 && sizeof(PlayState) <= 48, "play states are blocks of 48 bytes");
  static const PlayState kNeverPlayed;
  PlayState& Played();

  // Copies of one template share its settings until one of them is given its own (every
  // hair unit has its cut effect, never changed after the template): the value semantics
  // stay, the bytes do not.
  SharedValue<ParticleSettings> settings_ = DefaultSettings();
  static const SharedValue<ParticleSettings>& DefaultSettings();
  PlayState* played_ = nullptr;  // null until the first play
};

}  // namespace platform
