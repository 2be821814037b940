#pragma once
/// Draws a runtime's scenes with OpenGL 3.3: the main camera's view over a sky gradient,
/// every live mesh renderer, particle bursts in flight and line renderers.
///
/// Every batch of the runtime's `platform::RenderRegistry` (renderers sharing a mesh and
/// shading) is one draw call, whatever its size: lit and unlit meshes are instanced, hair
/// strands are pulled from a float 2D texture and drawn, their visible cells nearest
/// first, in one multi-draw. Instance data lives on the GPU and is patched where the
/// registry reports changes, so a frame costs the same CPU time with 1,000 or 200,000
/// static strands.
///
/// Needs the GL context of a `Window` current on the calling thread, from construction to
/// destruction. Call `Draw` in the runtime's draw phase (its draw callback).

#include "frontend/gl.h"
#include "frontend/input_translator.h"
#include "platform/graphics/render_registry.h"
#include "platform/math/math.h"
#include "platform/scene/object.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {
class Camera;
class LineRenderer;
class Runtime;
}  // namespace platform

namespace frontend {

/// What one `Draw` did.
struct RenderStats {
  int drawCalls = 0;
  int batches = 0;           ///< registry batches drawn (with a mesh and instances)
  /// Instances submitted: every member of a lit or unlit batch, and the hair strands of
  /// the chunks that survived culling (holes of cut strands among them included).
  int64_t instances = 0;
  int64_t culledInstances = 0;  ///< hair slots left out: off screen or on the far side
  int64_t triangles = 0;     ///< triangles submitted (strands facing away included)
  int64_t uploadedBytes = 0; ///< instance data sent to the GPU this frame
  int particles = 0;
  int lineSegments = 0;
  bool camera = false;       ///< a main camera was found
  /// CPU milliseconds spent bringing the registry and the GPU copies up to date (registry
  /// sync, instance uploads, particle and line vertices), without the draw submissions.
  double prepareMs = 0.0;
};

struct RendererOptions {
  /// Line renderers and a missing main camera are looked for again this often (real
  /// seconds): the runtime can only list components by walking all of them.
  float rescanSeconds = 1.0f;
  /// Particles drawn at most per frame; beyond it every burst shows fewer.
  int maxParticles = 3000;
  /// Beyond the distance at which a strand is this many pixels long, a coat is drawn with
  /// fewer strands, widened to the same cover: the on-screen density of strands stays the
  /// same, and far coats cost no more triangles than near ones. 0 draws every strand.
  float strandLodPixels = 36.0f;
  /// The thinnest coat distance makes: at least this share of the strands is drawn.
  float strandLodMinKeep = 0.2f;
};

class Renderer {
 public:
  /// Compiles the shaders; throws std::runtime_error naming the shader on failure.
  explicit Renderer(RendererOptions options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Draws `runtime` into the current framebuffer over the runtime's screen size
  /// (`runtime.Input().ScreenSize()`, which the window keeps at its drawable size).
  RenderStats Draw(platform::Runtime& runtime);
  /// The same over an explicit viewport in pixels.
  RenderStats Draw(platform::Runtime& runtime, IntSize viewport);

  /// The run bob and squash the renderer gives objects under an `Animator` from its
  /// "MoveSpeed" parameter, in the animator's frame (exposed for tests).
  static platform::Matrix4 RunPose(const platform::Animator& animator, double time);

 private:
  struct GpuMesh;
  struct GpuBatch;
  struct Frame;
  struct StrandChunk;
  struct VisibleChunk {
    float distance;
    uint32_t chunk;
    uint32_t kept;  // strands drawn from its start
  };

  platform::RenderRegistry& Attach(platform::Runtime& runtime);
  platform::Camera* FindCamera(platform::Runtime& runtime, bool rescanDue);
  GpuMesh* MeshFor(const std::shared_ptr<const platform::Mesh>& mesh);
  void Upload(platform::RenderBatch& batch, GpuBatch& gpu, RenderStats& stats);
  void DrawSky(const platform::Camera& camera, RenderStats& stats);
  void SetFrameUniforms(GLuint program, const Frame& frame);
  void EnsureStrandIndices(GpuMesh& mesh, size_t strands);
  void UploadStrands(platform::RenderBatch& batch, GpuBatch& gpu, RenderStats& stats);
  void SortStrands(const platform::RenderBatch& batch, GpuBatch& gpu);
  static size_t ChunkOf(const GpuBatch& gpu, size_t gpuSlot);
  static void GrowChunk(StrandChunk& chunk, const platform::RenderInstance& strand, float shapeHeight);
  void UpdateChunks(const platform::RenderBatch& batch, GpuBatch& gpu);
  /// The share of a coat's strands drawn at `distance` (strandLodPixels).
  float StrandKeep(float length, float distance, const Frame& frame) const;
  /// Lists the visible runs of strands in rangeCounts_/rangeOffsets_; returns how many strands.
  size_t CullStrands(GpuBatch& gpu, GLsizei indicesPerStrand, const Frame& frame);
  void DrawBatch(const platform::RenderBatch& batch, GpuBatch& gpu, const Frame& frame, RenderStats& stats);
  void BuildShadows(platform::RenderRegistry& registry);
  void DrawShadowBuffer(const Frame& frame, RenderStats& stats);
  void BuildParticles(platform::RenderRegistry& registry, double time);
  void DrawParticleBuffer(const Frame& frame, RenderStats& stats);
  void BuildLines(bool rescanDue, platform::Runtime& runtime, const Frame& frame, RenderStats& stats);
  void DrawLineBuffer(const Frame& frame, RenderStats& stats);

  RendererOptions options_;
  gl::Program sky_, lit_, hair_, particles_, shadows_, lines_;
  gl::VertexArray emptyVao_;
  gl::VertexArray particleVao_, shadowVao_, lineVao_;
  gl::Buffer particleBuffer_, lineBuffer_;
  std::unordered_map<const platform::Mesh*, std::unique_ptr<GpuMesh>> meshes_;
  std::unordered_map<uint64_t, std::unique_ptr<GpuBatch>> batches_;
  std::vector<float> staging_;       // reused: hair instances, particles, lines
  std::vector<GLsizei> rangeCounts_;  // reused: visible strand runs of one hair batch
  std::vector<const void*> rangeOffsets_;
  std::vector<uint32_t> gpuChanged_;  // reused: changed strands' GPU slots
  std::vector<uint64_t> sortKeys_;    // reused: grid cell keys when strands are sorted
  std::vector<VisibleChunk> visibleChunks_;  // reused: nearest first
  platform::Runtime* runtime_ = nullptr;
  platform::Ref<platform::Camera> camera_;
  std::vector<platform::Ref<platform::LineRenderer>> lineRenderers_;
  double lastRescan_ = -1e9;
  uint64_t frame_ = 0;
  bool loggedNoCamera_ = false;
  bool loggedStrandLimit_ = false;
  bool loggedStrandShape_ = false;
  size_t maxStrands_ = 0;  // strands a hair batch's texture can hold on this driver
};

}  // namespace frontend
