// The scene renderer.
//
// [SECTION] GPU copies of meshes and batches
// [SECTION] Set-up
// [SECTION] Frame
// [SECTION] Batches: upload and draw
// [SECTION] Particle bursts
// [SECTION] Lines
// [SECTION] Run animation

#include "frontend/renderer.h"

#include "frontend/scene_shaders.h"
#include "platform/graphics/animator.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/line_renderer.h"
#include "platform/graphics/renderer.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <string>

namespace frontend {

using platform::Color;
using platform::Matrix4;
using platform::Mesh;
using platform::RenderBatch;
using platform::RenderInstance;
using platform::ShaderKind;
using platform::Vector3;
using platform::Vector4;

// ---------------------------------------------------------------------------
// [SECTION] GPU copies of meshes and batches
// ---------------------------------------------------------------------------

struct Renderer::GpuMesh {
  std::weak_ptr<const Mesh> source;
  uint64_t serial = 0;
  gl::Buffer vertices;  // position and normal, interleaved
  gl::Buffer indices;
  GLsizei indexCount = 0;
  // Vertex pulling (hair): the vertices as x, y, z, height 0..1 (a uniform array), and an
  // element list repeating the mesh's triangles for consecutive strands (strand k uses
  // vertex ids k·vertices + i), so shared corners are shaded once.
  std::vector<Vector4> shape;
  float shapeHeight = 0.0f;
  gl::VertexArray strandVao;
  gl::Buffer strandIndices;
  size_t strandCapacity = 0;
};

namespace {
// Strands are culled in chunks: the strands of one cell of a uniform grid, about this
// many to a cell, consecutive in the GPU order.
constexpr size_t kStrandsPerChunk = 512;
}  // namespace

struct Renderer::StrandChunk {
  uint32_t first = 0, last = 0;  // GPU slots
  Vector3 center{0.0f};
  float radius = 0.0f;
  Vector3 axis{0.0f, 1.0f, 0.0f};  // mean strand direction
  float spread = 0.0f;             // largest angle of a strand from the axis, radians
  float length = 0.0f;             // longest strand, world units
};

struct Renderer::GpuBatch {
  uint64_t meshSerial = 0;
  gl::VertexArray vao;        // lit and unlit: mesh and instance attributes
  gl::Buffer instances;       // lit: RenderInstance
  gl::Texture strandTexture;  // hair: kStrandTexels RGBA32F texels per strand, kStrandsPerRow a row
  size_t capacity = 0;        // instances (strands) the buffer (texture) has room for
  uint64_t seenFrame = 0;
  // Hair: bounds of each chunk of strands, for culling.
  std::vector<StrandChunk> chunks;
  std::vector<uint8_t> chunkDirty;
  // Hair: the strands' GPU order (GPU slot to registry slot) and its inverse.
  std::vector<uint32_t> order;
  std::vector<uint32_t> slotOf;
  size_t sortedCount = 0;  // slots placed by the last sort; later ones are in the tail chunk
  float shapeHeight = 1.0f;  // the strand mesh's length: instance axis lengths times this are world lengths
};

struct Renderer::Frame {
  Matrix4 viewProj{1.0f};
  Vector3 cameraPosition{0.0f};
  Vector3 right{1, 0, 0};
  Vector3 up{0, 1, 0};
  Vector3 forward{0, 0, 1};
  Vector3 light{0, 1, 0};
  Color skyTop, skyBottom;
  float time = 0.0f;
  float pixelsPerUnit = 1.0f;  // on-screen pixels of one unit at distance 1 (vertically)
};

float Renderer::StrandKeep(float length, float distance, const Frame& frame) const {
  if (!(options_.strandLodPixels > 0.0f)) return 1.0f;
  const float pixels = length * frame.pixelsPerUnit / std::max(distance, 1e-3f) / options_.strandLodPixels;
  return std::clamp(pixels * pixels, std::clamp(options_.strandLodMinKeep, 0.01f, 1.0f), 1.0f);
}

namespace {
constexpr size_t kStrandTexels = 3;      // RGBA32F texels per strand
constexpr size_t kStrandsPerRow = 512;   // as in the hair vertex shader
constexpr size_t kHairFloats = kStrandTexels * 4;
constexpr size_t kMaxShapeVertices = 16;  // uShape's size in the hair vertex shader
constexpr size_t kParticleFloats = 12;
constexpr size_t kShadowFloats = 8;
constexpr size_t kLineFloats = 7;
constexpr size_t kMergeGap = 8;  // changed slots this close are sent as one range
uint64_t nextMeshSerial = 1;

uint32_t PackColor(const Color& c) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}
float Unit(uint64_t bits) { return static_cast<float>(bits >> 40) / static_cast<float>(1ull << 24); }

// The direction the coat is combed: around this axis, so fur lies the same way over a
// body and parts in a whorl where the axis leaves it.
const Vector3 kCombAxis = platform::Normalized(Vector3(0.3f, 1.0f, 0.2f));

// One strand's texels: root and width scale (length of the x axis); length axis (the y
// column) and colour; lean (where the tip bends to, in strand lengths) and how much the
// bend shortens the strand along its axis. Everything a strand looks like beyond its
// instance follows from its root position, so it stays the same however often it is sent.
void PackStrand(const RenderInstance& in, float shapeHeight, float* out) {
  const Vector3 root(in.rows[0].w, in.rows[1].w, in.rows[2].w);
  const Vector3 axis(in.rows[0].y, in.rows[1].y, in.rows[2].y);
  const float length = glm::length(axis);
  if (length <= 0.0f) {  // a hole: all zero, drawn as nothing
    std::fill(out, out + kHairFloats, 0.0f);
    return;
  }
  const uint64_t seed = Mix(std::bit_cast<uint32_t>(root.x) ^ (static_cast<uint64_t>(std::bit_cast<uint32_t>(root.y)) << 21) ^
                            (static_cast<uint64_t>(std::bit_cast<uint32_t>(root.z)) << 42));
  const float r0 = Unit(Mix(seed)), r1 = Unit(Mix(seed + 1)), r2 = Unit(Mix(seed + 2)), r3 = Unit(Mix(seed + 3));
  const float r4 = Unit(Mix(seed + 4)), r5 = Unit(Mix(seed + 5));
  const Vector3 up = axis / length;
  // Roots a little off their sites, so a coat placed on a mesh's regular vertices shows no grid.
  const Vector3 shift = glm::cross(up, Vector3(r4 - 0.5f, r5 - 0.5f, r0 - 0.5f)) * (0.25f * length * shapeHeight);
  out[0] = root.x + shift.x;
  out[1] = root.y + shift.y;
  out[2] = root.z + shift.z;
  out[3] = std::sqrt(in.rows[0].x * in.rows[0].x + in.rows[1].x * in.rows[1].x + in.rows[2].x * in.rows[2].x);
  out[4] = axis.x;
  out[5] = axis.y;
  out[6] = axis.z;

  // Colour: no two neighbours alike, in patches a few strands wide, a little warmer or cooler.
  const float patch = std::sin(root.x * 0.9f + 1.3f) * std::sin(root.y * 0.8f + 0.2f) * std::sin(root.z * 1.1f + 2.1f);
  const float bright = (0.82f + 0.36f * r0) * (1.0f + 0.16f * patch);
  const float warm = 0.12f * (r1 - 0.5f);
  Color c = in.color;
  c.r = std::clamp(c.r * bright * (1.0f + warm), 0.0f, 1.0f);
  c.g = std::clamp(c.g * bright, 0.0f, 1.0f);
  c.b = std::clamp(c.b * bright * (1.0f - warm), 0.0f, 1.0f);
  out[7] = std::bit_cast<float>(PackColor(c));

  // Lean: combed, turned by a slow swirl over the body, and a strand's own jitter. Fur
  // lies down: seen from above, a coat covers its skin.
  Vector3 comb = glm::cross(up, kCombAxis);
  const float swirl = 1.1f * std::sin(root.x * 0.31f + root.z * 0.23f + 0.7f) + 0.8f * std::sin(root.y * 0.37f + 2.0f);
  const Vector3 across = glm::cross(up, comb);
  comb = comb * std::cos(swirl) + across * std::sin(swirl);
  Vector3 jitter = glm::cross(up, Vector3(r1 - 0.5f, r2 - 0.5f, r3 - 0.5f));
  Vector3 lean = comb * 0.9f + jitter * 1.2f;
  const float leanLength = glm::length(lean);
  lean = leanLength > 1e-6f ? lean / leanLength : Vector3(0.0f);
  const float bend = 0.35f + 0.3f * r2;
  out[8] = lean.x * bend;
  out[9] = lean.y * bend;
  out[10] = lean.z * bend;
  out[11] = std::min(0.5f * bend * bend, 0.35f);
}

void SetVec3(GLint location, const Vector3& v) { glUniform3f(location, v.x, v.y, v.z); }
void SetColor(GLint location, const Color& c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Set-up
// ---------------------------------------------------------------------------

Renderer::Renderer(RendererOptions options) : options_(options) {
  const std::string header = shaders::kGlslHeader;
  const std::string lighting = header + shaders::kLightingCommon;
  sky_ = gl::Program("sky", header + shaders::kSkyVertex, header + shaders::kSkyFragment);
  lit_ = gl::Program("lit", header + shaders::kLitVertex, lighting + shaders::kLitFragment);
  hair_ = gl::Program("hair", lighting + shaders::kHairVertex, header + shaders::kHairFragment);
  particles_ = gl::Program("particles", header + shaders::kParticleVertex, header + shaders::kParticleFragment);
  shadows_ = gl::Program("shadows", header + shaders::kShadowVertex, header + shaders::kShadowFragment);
  lines_ = gl::Program("lines", header + shaders::kLineVertex, header + shaders::kLineFragment);
  emptyVao_ = gl::MakeVertexArray();

  particleVao_ = gl::MakeVertexArray();
  particleBuffer_ = gl::MakeBuffer();
  glBindVertexArray(particleVao_.Get());
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_.Get());
  const auto particleStride = static_cast<GLsizei>(kParticleFloats * sizeof(float));
  for (GLuint a = 0; a < 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, particleStride, reinterpret_cast<void*>(a * 4 * sizeof(float)));
    glVertexAttribDivisor(a, 1);
  }
  // Shadows share the buffer with their own layout.
  shadowVao_ = gl::MakeVertexArray();
  glBindVertexArray(shadowVao_.Get());
  const auto shadowStride = static_cast<GLsizei>(kShadowFloats * sizeof(float));
  for (GLuint a = 0; a < 2; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, shadowStride, reinterpret_cast<void*>(a * 4 * sizeof(float)));
    glVertexAttribDivisor(a, 1);
  }

  lineVao_ = gl::MakeVertexArray();
  lineBuffer_ = gl::MakeBuffer();
  glBindVertexArray(lineVao_.Get());
  glBindBuffer(GL_ARRAY_BUFFER, lineBuffer_.Get());
  const auto lineStride = static_cast<GLsizei>(kLineFloats * sizeof(float));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, lineStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, lineStride, reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  GLint texels = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texels);
  maxStrands_ = static_cast<size_t>(std::max(texels, 0)) * kStrandsPerRow;
  gl::Check("Renderer set-up");
}

Renderer::~Renderer() = default;

platform::RenderRegistry& Renderer::Attach(platform::Runtime& runtime) {
  platform::RenderRegistry& registry = runtime.Service<platform::RenderRegistry>();
  // A registry without our pose function is new: a new runtime, even at an old address.
  if (runtime_ != &runtime || !registry.HasPoseFunction()) {
    runtime_ = &runtime;
    camera_ = {};
    lineRenderers_.clear();
    lastRescan_ = -1e9;
    loggedNoCamera_ = false;
    registry.SetPoseFunction(&Renderer::RunPose);
  }
  return registry;
}

Renderer::GpuMesh* Renderer::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
  auto& slot = meshes_[mesh.get()];
  if (slot && slot->source.lock() == mesh) return slot.get();
  auto gpu = std::make_unique<GpuMesh>();
  gpu->source = mesh;
  gpu->serial = nextMeshSerial++;
  const Mesh& m = *mesh;
  // The element buffer binding belongs to the bound vertex array: keep the batches' out of it.
  glBindVertexArray(emptyVao_.Get());
  const bool normalsFit = m.normals.size() == m.positions.size();
  std::vector<Vector3> computed;
  if (!normalsFit) computed = platform::ComputeSmoothNormals(m.positions, m.indices);
  const std::vector<Vector3>& normals = normalsFit ? m.normals : computed;
  std::vector<float> interleaved;
  interleaved.reserve(m.positions.size() * 6);
  float minY = 0.0f, maxY = 0.0f;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Vector3& p = m.positions[i];
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, normals[i].x, normals[i].y, normals[i].z});
    minY = i == 0 ? p.y : std::min(minY, p.y);
    maxY = i == 0 ? p.y : std::max(maxY, p.y);
  }
  gpu->vertices = gl::MakeBuffer();
  glBindBuffer(GL_ARRAY_BUFFER, gpu->vertices.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
               GL_STATIC_DRAW);
  gpu->indices = gl::MakeBuffer();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->indices.Get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  gpu->indexCount = static_cast<GLsizei>(m.indices.size());

  const float height = maxY - minY;
  gpu->shapeHeight = height;
  for (const Vector3& p : m.positions) gpu->shape.emplace_back(p.x, p.y, p.z, height > 0.0f ? (p.y - minY) / height : 0.0f);
  gl::Check("mesh upload");
  slot = std::move(gpu);
  return slot.get();
}

// ---------------------------------------------------------------------------
// [SECTION] Frame
// ---------------------------------------------------------------------------

platform::Camera* Renderer::FindCamera(platform::Runtime& runtime, bool rescanDue) {
  platform::Camera* c = camera_.Get();
  if (c && c->IsActiveAndEnabled() && c->GetSceneObject().CompareTag(platform::Camera::kMainCameraTag) &&
      c->GetRuntime() == &runtime)
    return c;
  camera_ = {};
  // The runtime lists components by type, so looking for a camera is cheap: a scene that
  // has just loaded is drawn from its first frame.
  (void)rescanDue;
  for (platform::Camera* candidate : runtime.FindAllActive<platform::Camera>()) {
    if (candidate->IsActiveAndEnabled() && candidate->GetSceneObject().CompareTag(platform::Camera::kMainCameraTag)) {
      camera_ = candidate;
      return candidate;
    }
  }
  return nullptr;
}

RenderStats Renderer::Draw(platform::Runtime& runtime) {
  const platform::Vector2 screen = runtime.Input().ScreenSize();
  return Draw(runtime, {static_cast<int>(screen.x), static_cast<int>(screen.y)});
}

RenderStats Renderer::Draw(platform::Runtime& runtime, IntSize viewport) {
  RenderStats stats;
  ++frame_;
  auto prepareStart = std::chrono::steady_clock::now();
  platform::RenderRegistry& registry = Attach(runtime);
  registry.Sync();
  std::chrono::steady_clock::duration prepare = std::chrono::steady_clock::now() - prepareStart;
  // Template lambda: times CPU work without a std::function (nothing allocates per frame).
  const auto timed = [&prepare](auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    prepare += std::chrono::steady_clock::now() - start;
  };

  const double now = runtime.Time().unscaledTime;
  const bool rescanDue = now - lastRescan_ >= options_.rescanSeconds;
  if (rescanDue) lastRescan_ = now;

  glViewport(0, 0, viewport.width, viewport.height);
  glDepthMask(GL_TRUE);
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  platform::Camera* camera = FindCamera(runtime, rescanDue);
  if (!camera) {
    stats.prepareMs = std::chrono::duration<double, std::milli>(prepare).count();
    if (!loggedNoCamera_) platform::log::Info("Nothing to draw: no active camera is tagged '{}'", platform::Camera::kMainCameraTag);
    loggedNoCamera_ = true;
    return stats;
  }
  loggedNoCamera_ = false;
  stats.camera = true;

  // A view that agrees with the camera's own screen conversions (ScreenToWorldPoint):
  // its +x to the right of the screen, +y up, +z into it. That is a mirror of GL's eye
  // space, so outward faces (counter-clockwise from outside) arrive clockwise.
  const platform::Transform& t = camera->GetTransform();
  Frame frame;
  const platform::Quaternion rotation = t.Rotation();
  frame.cameraPosition = t.Position();
  frame.right = rotation * platform::vec::Right;
  frame.up = rotation * platform::vec::Up;
  frame.forward = rotation * platform::vec::Forward;
  Matrix4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = frame.right[i];
    view[i][1] = frame.up[i];
    view[i][2] = -frame.forward[i];
  }
  view[3] = Vector4(-glm::dot(frame.right, frame.cameraPosition), -glm::dot(frame.up, frame.cameraPosition),
                    glm::dot(frame.forward, frame.cameraPosition), 1.0f);
  const Matrix4 projection = camera->ProjectionMatrix();
  frame.viewProj = projection * view;
  frame.pixelsPerUnit = 0.5f * static_cast<float>(viewport.height) * projection[1][1];
  // The key light stands above the camera's left shoulder, so whatever it looks at is lit.
  frame.light = platform::Normalized(frame.up * 0.8f - frame.right * 0.45f - frame.forward * 0.55f);
  frame.skyTop = camera->backgroundTop;
  frame.skyBottom = camera->backgroundBottom;
  frame.time = static_cast<float>(std::fmod(runtime.Time().time, 3600.0));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glFrontFace(GL_CW);
  // Hair first, nearest cells first, then the bodies under it and the sky around them: the
  // depth test spares the skin under a coat and the sky behind the planet their shading.
  for (const bool hairPass : {true, false}) {
    for (const auto& batchPtr : registry.Batches()) {
      RenderBatch& batch = *batchPtr;
      if ((batch.Shader() == ShaderKind::Hair) != hairPass) continue;
      auto& gpu = batches_[batch.Serial()];
      if (!gpu) gpu = std::make_unique<GpuBatch>();
      gpu->seenFrame = frame_;
      if (batch.Empty() || !batch.GetMesh() || batch.GetMesh()->indices.empty()) continue;
      timed([&] { Upload(batch, *gpu, stats); });
      DrawBatch(batch, *gpu, frame, stats);
    }
  }
  DrawSky(*camera, stats);
  // GPU copies of batches the registry dropped.
  if (batches_.size() > registry.Batches().size())
    std::erase_if(batches_, [this](const auto& entry) { return entry.second->seenFrame != frame_; });
  if (rescanDue)
    std::erase_if(meshes_, [](const auto& entry) { return entry.second->source.expired(); });

  timed([&] { BuildShadows(registry); });
  DrawShadowBuffer(frame, stats);
  timed([&] { BuildParticles(registry, runtime.Time().time); });
  DrawParticleBuffer(frame, stats);
  timed([&] { BuildLines(rescanDue, runtime, frame, stats); });
  DrawLineBuffer(frame, stats);
  stats.prepareMs = std::chrono::duration<double, std::milli>(prepare).count();

  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
  glUseProgram(0);
  gl::Check("Renderer::Draw");
  return stats;
}

void Renderer::DrawSky(const platform::Camera& camera, RenderStats& stats) {
  // At the far plane, only where nothing else was drawn.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(sky_.Get());
  SetColor(sky_.Uniform("uSkyTop"), camera.backgroundTop);
  SetColor(sky_.Uniform("uSkyBottom"), camera.backgroundBottom);
  glBindVertexArray(emptyVao_.Get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

void Renderer::SetFrameUniforms(GLuint program, const Frame& frame) {
  const auto linear = [](const Color& c, float scale) {
    return Vector3(std::pow(std::max(c.r, 0.0f), 2.2f), std::pow(std::max(c.g, 0.0f), 2.2f),
                   std::pow(std::max(c.b, 0.0f), 2.2f)) * scale;
  };
  glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, glm::value_ptr(frame.viewProj));
  SetVec3(glGetUniformLocation(program, "uCameraPos"), frame.cameraPosition);
  SetVec3(glGetUniformLocation(program, "uLightDir"), frame.light);
  SetVec3(glGetUniformLocation(program, "uUp"), frame.up);
  // Hemispheric ambient: the sky above, the warm horizon below.
  SetVec3(glGetUniformLocation(program, "uAmbientSky"), linear(frame.skyTop, 0.62f));
  SetVec3(glGetUniformLocation(program, "uAmbientGround"), linear(frame.skyBottom, 0.55f));
  SetVec3(glGetUniformLocation(program, "uRimColor"), linear(frame.skyTop, 1.0f));
  glUniform1f(glGetUniformLocation(program, "uTime"), frame.time);
}

// ---------------------------------------------------------------------------
// [SECTION] Batches: upload and draw
// ---------------------------------------------------------------------------

void Renderer::Upload(RenderBatch& batch, GpuBatch& gpu, RenderStats& stats) {
  if (batch.Shader() == ShaderKind::Hair) {
    UploadStrands(batch, gpu, stats);
    return;
  }
  const size_t count = batch.Size();
  const std::span<const RenderInstance> instances = batch.Instances();
  if (!gpu.instances) gpu.instances = gl::MakeBuffer();
  glBindBuffer(GL_ARRAY_BUFFER, gpu.instances.Get());
  const auto send = [&](size_t first, size_t last) {
    const auto bytes = static_cast<GLsizeiptr>((last - first) * sizeof(RenderInstance));
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(RenderInstance)), bytes, instances.data() + first);
    stats.uploadedBytes += bytes;
  };
  if (batch.AllChanged() || count > gpu.capacity) {
    if (count > gpu.capacity) {
      gpu.capacity = std::max<size_t>(16, count + count / 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu.capacity * sizeof(RenderInstance)), nullptr, GL_DYNAMIC_DRAW);
    }
    send(0, count);
  } else {
    const std::span<const uint32_t> changed = batch.ChangedSlots();
    for (size_t i = 0; i < changed.size();) {
      size_t first = changed[i], last = first + 1;
      for (++i; i < changed.size() && changed[i] <= last + kMergeGap; ++i) last = changed[i] + 1;
      send(first, last);
    }
  }
  batch.ClearChanges();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::SortStrands(const RenderBatch& batch, GpuBatch& gpu) {
  // Strands go in grid cell order, so each cell's strands are one run of GPU slots that
  // culls as one chunk. The cell size aims at kStrandsPerChunk strands a cell for
  // strands on a surface: a body in a box of k cells a side meets about 5·k² of them.
  const std::span<const RenderInstance> instances = batch.Instances();
  const size_t count = instances.size();
  Vector3 lo(0.0f), hi(0.0f);
  bool any = false;
  for (const RenderInstance& in : instances) {
    if (in.rows[0] == Vector4(0.0f) && in.rows[1] == Vector4(0.0f)) continue;  // a hole
    const Vector3 p = in.Position();
    lo = any ? glm::min(lo, p) : p;
    hi = any ? glm::max(hi, p) : p;
    any = true;
  }
  const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-4f});
  const double cellsWanted = static_cast<double>(count) / kStrandsPerChunk;
  // At least 4 cells a side, so small batches still cull their far side.
  const int k = std::clamp(static_cast<int>(std::ceil(std::sqrt(cellsWanted / 5.0))), 4, 1000);
  const float cell = extent / static_cast<float>(k) * 1.0001f;
  sortKeys_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const Vector3 q = (instances[i].Position() - lo) / cell;
    const auto cx = static_cast<uint64_t>(std::clamp(q.x, 0.0f, static_cast<float>(k - 1)));
    const auto cy = static_cast<uint64_t>(std::clamp(q.y, 0.0f, static_cast<float>(k - 1)));
    const auto cz = static_cast<uint64_t>(std::clamp(q.z, 0.0f, static_cast<float>(k - 1)));
    // Inside a cell the strands go in a random order, so any first part of a chunk is a
    // thinner coat over the whole cell (distance thinning draws such first parts).
    const uint64_t rank = Mix(i) >> 54;  // 10 bits
    sortKeys_[i] = (((cz * 1024 + cy) * 1024 + cx) << 34) | (rank << 24) | i;
  }
  std::sort(sortKeys_.begin(), sortKeys_.end());
  gpu.order.resize(count);
  gpu.slotOf.resize(count);
  gpu.chunks.clear();
  for (size_t g = 0; g < count; ++g) {
    const auto slot = static_cast<uint32_t>(sortKeys_[g] & 0xffffffu);
    gpu.order[g] = slot;
    gpu.slotOf[slot] = static_cast<uint32_t>(g);
    if (g == 0 || (sortKeys_[g] >> 34) != (sortKeys_[g - 1] >> 34)) {
      StrandChunk chunk;
      chunk.first = static_cast<uint32_t>(g);
      gpu.chunks.push_back(chunk);
    }
    gpu.chunks.back().last = static_cast<uint32_t>(g + 1);
  }
  gpu.sortedCount = count;
  gpu.chunkDirty.assign(gpu.chunks.size(), 1);
}

void Renderer::GrowChunk(StrandChunk& chunk, const RenderInstance& strand, float shapeHeight) {
  const Vector3 axis(strand.rows[0].y, strand.rows[1].y, strand.rows[2].y);
  const float length = glm::length(axis);
  if (length <= 0.0f) return;  // a hole
  const Vector3 up = axis / length;
  const float world = length * shapeHeight;
  if (chunk.radius < 0.0f) {
    chunk.center = strand.Position();
    chunk.radius = world * 1.5f;
    chunk.axis = up;
    chunk.spread = 0.0f;
    chunk.length = world;
    return;
  }
  chunk.radius = std::max(chunk.radius, glm::length(strand.Position() - chunk.center) + world * 1.5f);
  chunk.spread = std::max(chunk.spread, std::acos(std::clamp(glm::dot(up, chunk.axis), -1.0f, 1.0f)));
  chunk.length = std::max(chunk.length, world);
}

size_t Renderer::ChunkOf(const GpuBatch& gpu, size_t gpuSlot) {
  const auto it = std::upper_bound(gpu.chunks.begin(), gpu.chunks.end(), gpuSlot,
                                   [](size_t slot, const StrandChunk& c) { return slot < c.first; });
  return static_cast<size_t>(it - gpu.chunks.begin()) - 1;
}

void Renderer::UploadStrands(RenderBatch& batch, GpuBatch& gpu, RenderStats& stats) {
  constexpr size_t kStride = kHairFloats * sizeof(float);
  const size_t count = batch.Size();
  const std::span<const RenderInstance> instances = batch.Instances();
  if (!gpu.strandTexture) gpu.strandTexture = gl::MakeTexture();
  const float shapeHeight = MeshFor(batch.GetMesh())->shapeHeight;
  gpu.shapeHeight = shapeHeight > 0.0f ? shapeHeight : 1.0f;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gpu.strandTexture.Get());

  // Everything changed (the first upload, all units placed, holes closed up), or this GPU
  // copy is new (another renderer may have taken the changes before): sort again.
  // Otherwise slots the batch grew by go to the end of the GPU order.
  const bool resort = batch.AllChanged() || gpu.order.size() > count || gpu.sortedCount == 0;
  if (resort) {
    SortStrands(batch, gpu);
  } else {
    while (gpu.order.size() < count) {
      gpu.slotOf.push_back(static_cast<uint32_t>(gpu.order.size()));
      gpu.order.push_back(static_cast<uint32_t>(gpu.order.size()));
    }
  }
  const bool grow = count > gpu.capacity;
  if (grow) {
    // Whole rows; past the driver's texture height the strands are not drawn (DrawBatch says so).
    const size_t wanted = std::min(std::max<size_t>(kStrandsPerRow, count + count / 2), std::max(maxStrands_, kStrandsPerRow));
    const size_t rows = (wanted + kStrandsPerRow - 1) / kStrandsPerRow;
    gpu.capacity = rows * kStrandsPerRow;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(kStrandsPerRow * kStrandTexels),
                 static_cast<GLsizei>(rows), 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // GPU slots [first, last) from the registry's array, a row of the texture at a time
  // (whole rows in one call).
  const auto send = [&](size_t first, size_t last) {
    last = std::min(last, gpu.capacity);
    if (first >= last) return;
    staging_.resize((last - first) * kHairFloats);
    for (size_t g = first; g < last; ++g)
      PackStrand(instances[gpu.order[g]], shapeHeight, staging_.data() + (g - first) * kHairFloats);
    for (size_t at = first; at < last;) {
      const size_t row = at / kStrandsPerRow, column = at % kStrandsPerRow;
      size_t end = std::min(last, (row + 1) * kStrandsPerRow);
      size_t rows = 1;
      if (column == 0 && last - at >= 2 * kStrandsPerRow) {
        rows = (last - at) / kStrandsPerRow;
        end = at + rows * kStrandsPerRow;
      }
      const size_t width = rows > 1 ? kStrandsPerRow : end - at;
      glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(column * kStrandTexels), static_cast<GLint>(row),
                      static_cast<GLsizei>(width * kStrandTexels), static_cast<GLsizei>(rows), GL_RGBA, GL_FLOAT,
                      staging_.data() + (at - first) * kHairFloats);
      at = end;
    }
    stats.uploadedBytes += static_cast<int64_t>((last - first) * kStride);
  };
  // Strands added since the last sort share a chunk at the end of the order.
  if (count > gpu.sortedCount) {
    if (gpu.chunks.empty() || gpu.chunks.back().last <= gpu.sortedCount) {
      StrandChunk tail;
      tail.first = static_cast<uint32_t>(gpu.sortedCount);
      gpu.chunks.push_back(tail);
      gpu.chunkDirty.push_back(1);
    }
    gpu.chunks.back().last = static_cast<uint32_t>(count);
    gpu.chunkDirty.back() = 1;
  }
  if (resort || grow) {
    send(0, count);
    std::fill(gpu.chunkDirty.begin(), gpu.chunkDirty.end(), uint8_t{1});
  } else {
    gpuChanged_.clear();
    for (uint32_t slot : batch.ChangedSlots()) gpuChanged_.push_back(gpu.slotOf[slot]);
    std::sort(gpuChanged_.begin(), gpuChanged_.end());
    for (size_t i = 0; i < gpuChanged_.size();) {
      size_t first = gpuChanged_[i], last = first + 1;
      for (++i; i < gpuChanged_.size() && gpuChanged_[i] <= last + kMergeGap; ++i) last = gpuChanged_[i] + 1;
      send(first, last);
    }
    // A cut strand only shrinks its chunk, so the old bounds still hold; a moved or new
    // one widens them. Costs per change, not per chunk.
    for (uint32_t g : gpuChanged_) GrowChunk(gpu.chunks[ChunkOf(gpu, g)], instances[gpu.order[g]], gpu.shapeHeight);
  }
  UpdateChunks(batch, gpu);
  batch.ClearChanges();
  glBindTexture(GL_TEXTURE_2D, 0);
}

void Renderer::DrawBatch(const RenderBatch& batch, GpuBatch& gpu, const Frame& frame, RenderStats& stats) {
  GpuMesh* mesh = MeshFor(batch.GetMesh());
  const auto count = static_cast<GLsizei>(batch.Size());
  if (batch.Shader() == ShaderKind::Hair) {
    if (mesh->shape.size() > kMaxShapeVertices) {
      if (!loggedStrandShape_)
        platform::log::Warning("Hair mesh '{}' has {} vertices; a strand may have at most {}: it is not drawn",
                               batch.MeshName(), mesh->shape.size(), kMaxShapeVertices);
      loggedStrandShape_ = true;
      stats.culledInstances += static_cast<int64_t>(batch.Size());
      ++stats.batches;
      return;
    }
    glDisable(GL_CULL_FACE);
    glUseProgram(hair_.Get());
    SetFrameUniforms(hair_.Get(), frame);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu.strandTexture.Get());
    glUniform1i(hair_.Uniform("uStrands"), 0);
    glUniform4fv(hair_.Uniform("uShape"), static_cast<GLsizei>(mesh->shape.size()), glm::value_ptr(mesh->shape.front()));
    glUniform1i(hair_.Uniform("uShapeVertices"), static_cast<GLint>(mesh->shape.size()));
    glUniform1f(hair_.Uniform("uShapeHeight"), mesh->shapeHeight);
    glUniform1f(hair_.Uniform("uPixelsPerUnit"), frame.pixelsPerUnit);
    glUniform1f(hair_.Uniform("uLodPixels"), std::max(options_.strandLodPixels, 0.0f));
    glUniform1f(hair_.Uniform("uLodMinKeep"), std::clamp(options_.strandLodMinKeep, 0.01f, 1.0f));
    EnsureStrandIndices(*mesh, batch.Size());
    size_t drawn = CullStrands(gpu, mesh->indexCount, frame);
    if (batch.Size() > maxStrands_) {
      // Past the driver's texture height the strands cannot be read: draw the first.
      if (!loggedStrandLimit_)
        platform::log::Warning("{} hair strands of mesh '{}' exceed this GL driver's texture size ({} strands): the rest are not drawn",
                               batch.Size(), batch.MeshName(), maxStrands_);
      loggedStrandLimit_ = true;
      drawn = 0;
      for (size_t i = 0; i < rangeCounts_.size(); ++i) {
        const size_t first = reinterpret_cast<uintptr_t>(rangeOffsets_[i]) / sizeof(uint32_t) / static_cast<size_t>(mesh->indexCount);
        const size_t count = static_cast<size_t>(rangeCounts_[i]) / static_cast<size_t>(mesh->indexCount);
        const size_t kept = first >= maxStrands_ ? 0 : std::min(count, maxStrands_ - first);
        rangeCounts_[i] = static_cast<GLsizei>(kept * static_cast<size_t>(mesh->indexCount));
        drawn += kept;
      }
    }
    glBindVertexArray(mesh->strandVao.Get());
    if (!rangeCounts_.empty()) {
      gl::MultiDrawElements(GL_TRIANGLES, rangeCounts_.data(), GL_UNSIGNED_INT, rangeOffsets_.data(),
                            static_cast<GLsizei>(rangeCounts_.size()));
      ++stats.drawCalls;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    stats.culledInstances += static_cast<int64_t>(batch.Size() - drawn);
    stats.instances += static_cast<int64_t>(drawn);
    stats.triangles += static_cast<int64_t>(drawn) * (mesh->indexCount / 3);
  } else {
    if (gpu.meshSerial != mesh->serial) {
      // Mesh and instance attributes in one vertex array, made once per batch and mesh.
      gpu.vao = gl::MakeVertexArray();
      gpu.meshSerial = mesh->serial;
      glBindVertexArray(gpu.vao.Get());
      glBindBuffer(GL_ARRAY_BUFFER, mesh->vertices.Get());
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
      glBindBuffer(GL_ARRAY_BUFFER, gpu.instances.Get());
      for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(2 + a);
        glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(RenderInstance),
                              reinterpret_cast<void*>(a * sizeof(Vector4)));
        glVertexAttribDivisor(2 + a, 1);
      }
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.Get());
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glUseProgram(lit_.Get());
    SetFrameUniforms(lit_.Get(), frame);
    glUniform1f(lit_.Uniform("uSmoothness"), batch.Smoothness());
    glUniform1i(lit_.Uniform("uUnlit"), batch.Shader() == ShaderKind::Unlit ? 1 : 0);
    glBindVertexArray(gpu.vao.Get());
    glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
    ++stats.drawCalls;
    stats.instances += static_cast<int64_t>(batch.LiveCount());
    stats.triangles += static_cast<int64_t>(batch.LiveCount()) * (mesh->indexCount / 3);
  }
  ++stats.batches;
}

void Renderer::EnsureStrandIndices(GpuMesh& mesh, size_t strands) {
  if (strands <= mesh.strandCapacity && mesh.strandVao) return;
  const std::shared_ptr<const Mesh> source = mesh.source.lock();
  if (!source) return;
  mesh.strandCapacity = std::max<size_t>(kStrandsPerChunk, strands + strands / 2);
  std::vector<uint32_t> indices;
  indices.reserve(mesh.strandCapacity * source->indices.size());
  for (size_t k = 0; k < mesh.strandCapacity; ++k)
    for (uint32_t i : source->indices) indices.push_back(static_cast<uint32_t>(k * source->positions.size() + i));
  if (!mesh.strandVao) {
    mesh.strandVao = gl::MakeVertexArray();
    mesh.strandIndices = gl::MakeBuffer();
  }
  glBindVertexArray(mesh.strandVao.Get());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.strandIndices.Get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
}

void Renderer::UpdateChunks(const RenderBatch& batch, GpuBatch& gpu) {
  const std::span<const RenderInstance> instances = batch.Instances();
  const float shapeHeight = gpu.shapeHeight;
  for (size_t c = 0; c < gpu.chunks.size(); ++c) {
    if (!gpu.chunkDirty[c]) continue;
    gpu.chunkDirty[c] = 0;
    const size_t first = gpu.chunks[c].first, last = gpu.chunks[c].last;
    Vector3 sum(0.0f), axisSum(0.0f);
    float longest = 0.0f;
    size_t strands = 0;
    for (size_t g = first; g < last; ++g) {
      const RenderInstance& in = instances[gpu.order[g]];
      const Vector3 axis(in.rows[0].y, in.rows[1].y, in.rows[2].y);
      const float length = glm::length(axis);
      if (length <= 0.0f) continue;  // a hole (or a strand scaled to nothing) draws nothing
      sum += in.Position();
      axisSum += axis / length;
      longest = std::max(longest, length);
      ++strands;
    }
    StrandChunk& chunk = gpu.chunks[c];
    if (strands == 0) {
      chunk.radius = -1.0f;
      continue;
    }
    chunk.center = sum / static_cast<float>(strands);
    chunk.axis = glm::length(axisSum) > 1e-6f ? glm::normalize(axisSum) : platform::vec::Up;
    float radius2 = 0.0f, closest = 1.0f;
    for (size_t g = first; g < last; ++g) {
      const RenderInstance& in = instances[gpu.order[g]];
      const Vector3 axis(in.rows[0].y, in.rows[1].y, in.rows[2].y);
      const float length = glm::length(axis);
      if (length <= 0.0f) continue;
      const Vector3 d = in.Position() - chunk.center;
      radius2 = std::max(radius2, glm::dot(d, d));
      if (length > 0.0f) closest = std::min(closest, glm::dot(axis, chunk.axis) / length);
    }
    // Strands reach their length (and a lean) beyond their roots.
    chunk.radius = std::sqrt(radius2) + longest * shapeHeight * 1.5f;
    chunk.spread = std::acos(std::clamp(closest, -1.0f, 1.0f));
    chunk.length = longest * shapeHeight;
  }
}

size_t Renderer::CullStrands(GpuBatch& gpu, GLsizei indicesPerStrand, const Frame& frame) {
  rangeCounts_.clear();
  rangeOffsets_.clear();
  // Frustum planes from the view-projection rows (a point is inside when every plane's
  // signed distance is positive).
  Vector4 planes[6];
  const Matrix4& m = frame.viewProj;
  const Vector4 row0(m[0][0], m[1][0], m[2][0], m[3][0]), row1(m[0][1], m[1][1], m[2][1], m[3][1]),
      row2(m[0][2], m[1][2], m[2][2], m[3][2]), row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  planes[0] = row3 + row0;
  planes[1] = row3 - row0;
  planes[2] = row3 + row1;
  planes[3] = row3 - row1;
  planes[4] = row3 + row2;
  planes[5] = row3 - row2;
  for (Vector4& p : planes) p /= glm::length(Vector3(p));
  // The hair shader drops strands leaning away from the camera by more than this angle.
  const float kFacingLimit = std::acos(-0.3f);
  // Visible chunks nearest first: the depth test then rejects most of what lies behind
  // the front of the coat before it is shaded.
  visibleChunks_.clear();
  for (size_t c = 0; c < gpu.chunks.size(); ++c) {
    const StrandChunk& chunk = gpu.chunks[c];
    if (chunk.radius < 0.0f || chunk.first == chunk.last) continue;
    bool visible = true;
    for (const Vector4& p : planes)
      if (glm::dot(Vector3(p), chunk.center) + p.w < -chunk.radius) visible = false;
    if (!visible) continue;
    const Vector3 toCamera = frame.cameraPosition - chunk.center;
    const float distance = glm::length(toCamera);
    if (distance > chunk.radius) {
      const float angle = std::acos(std::clamp(glm::dot(chunk.axis, toCamera / distance), -1.0f, 1.0f));
      if (angle - chunk.spread - std::asin(chunk.radius / distance) > kFacingLimit) continue;
    }
    // Far away, a chunk is drawn as its first part: a thinner coat whose strands the
    // shader widens to the same cover (their order in a chunk is random).
    const float nearest = std::max(distance - chunk.radius, 1e-3f);
    const float keep = StrandKeep(chunk.length, nearest, frame);
    const auto strands = static_cast<size_t>(chunk.last - chunk.first);
    const auto kept = std::min(strands, static_cast<size_t>(std::ceil(keep * static_cast<float>(strands))));
    visibleChunks_.push_back({distance, static_cast<uint32_t>(c), static_cast<uint32_t>(kept)});
  }
  std::sort(visibleChunks_.begin(), visibleChunks_.end(),
            [](const VisibleChunk& a, const VisibleChunk& b) { return a.distance < b.distance; });
  size_t drawn = 0;
  size_t runStart = 0, runEnd = 0;  // strands [runStart, runEnd) wait to be listed as one range
  const auto flush = [&] {
    if (runEnd <= runStart) return;
    rangeCounts_.push_back(static_cast<GLsizei>((runEnd - runStart) * static_cast<size_t>(indicesPerStrand)));
    rangeOffsets_.push_back(reinterpret_cast<const void*>(runStart * static_cast<size_t>(indicesPerStrand) * sizeof(uint32_t)));
    drawn += runEnd - runStart;
    runStart = runEnd;
  };
  for (const VisibleChunk& v : visibleChunks_) {
    const StrandChunk& chunk = gpu.chunks[v.chunk];
    if (chunk.first != runEnd) {
      flush();
      runStart = chunk.first;
    }
    runEnd = chunk.first + v.kept;
    if (v.kept < chunk.last - chunk.first) flush();
  }
  flush();
  return drawn;
}

// ---------------------------------------------------------------------------
// [SECTION] Particle bursts
// ---------------------------------------------------------------------------

void Renderer::BuildShadows(platform::RenderRegistry& registry) {
  staging_.clear();
  for (const platform::RenderRegistry::Animated& a : registry.AnimatedMembers()) {
    const platform::MeshRenderer* body = a.renderer.Get();
    const platform::Animator* animator = a.animator.Get();
    // One shadow per animated body: the renderer on the animator's own object.
    if (!body || !animator || &body->GetSceneObject() != &animator->GetSceneObject()) continue;
    const platform::Transform& t = animator->GetTransform();
    const Vector3 at = t.Position(), up = t.Up();
    const float radius = 0.5f * std::max(t.LossyScale().x, t.LossyScale().z);
    staging_.insert(staging_.end(), {at.x, at.y, at.z, radius, up.x, up.y, up.z, 0.45f});
  }
}

void Renderer::DrawShadowBuffer(const Frame& frame, RenderStats& stats) {
  const auto count = static_cast<GLsizei>(staging_.size() / kShadowFloats);
  if (count == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging_.size() * sizeof(float)), staging_.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glUseProgram(shadows_.Get());
  glUniformMatrix4fv(shadows_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(frame.viewProj));
  glBindVertexArray(shadowVao_.Get());
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  ++stats.drawCalls;
}

void Renderer::BuildParticles(platform::RenderRegistry& registry, double time) {
  staging_.clear();
  const auto live = [time](const platform::ParticleSystem* p) {
    if (!p) return false;
    const platform::ParticleSettings& s = p->Settings();
    return s.lifetime > 0.0f && s.burstCount > 0 && time >= p->LastPlayTime() && time - p->LastPlayTime() < s.lifetime;
  };
  // Over the budget every burst is thinned alike, so a storm of cuts stays a storm.
  int64_t wanted = 0;
  for (const platform::Ref<platform::ParticleSystem>& ref : registry.Bursts())
    if (const platform::ParticleSystem* p = ref.Get(); live(p)) wanted += p->Settings().burstCount;
  const double keep = wanted > options_.maxParticles ? static_cast<double>(options_.maxParticles) / static_cast<double>(wanted) : 1.0;
  for (const platform::Ref<platform::ParticleSystem>& ref : registry.Bursts()) {
    const platform::ParticleSystem* p = ref.Get();
    if (!live(p)) continue;
    const platform::ParticleSettings& settings = p->Settings();
    const auto age = static_cast<float>(time - p->LastPlayTime());
    const float u = age / settings.lifetime;
    const Vector3 origin = p->LastPlayPosition();
    const platform::Quaternion rotation = p->LastPlayRotation();
    const Vector3 up = rotation * platform::vec::Up;
    const float gravity = std::max(settings.gravity, 0.0f);
    const float cosHalf = std::cos(glm::radians(std::clamp(settings.spreadDegrees, 0.0f, 360.0f) * 0.5f));
    // Everything about a particle follows from the burst's identity and its age: no state.
    const uint64_t burstSeed = Mix((static_cast<uint64_t>(p->Id().index) << 32) ^ static_cast<uint32_t>(p->PlayCount()));
    const int shown = std::max(1, static_cast<int>(std::lround(settings.burstCount * keep)));
    const float alpha = settings.color.a * (1.0f - u * u * u);
    for (int i = 0; i < shown; ++i) {
      const uint64_t a = Mix(burstSeed + static_cast<uint64_t>(i) * 4 + 0), b = Mix(burstSeed + static_cast<uint64_t>(i) * 4 + 1);
      const uint64_t c = Mix(burstSeed + static_cast<uint64_t>(i) * 4 + 2);
      const float cosTheta = 1.0f - Unit(a) * (1.0f - cosHalf);
      const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
      const float phi = 6.2831853f * Unit(b);
      const Vector3 direction = rotation * Vector3(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
      const float speed = settings.speed * (0.55f + 0.45f * Unit(a << 24));
      // Drag along the throw; with gravity, a toss up to a random height and the fall back.
      Vector3 at = origin + direction * (speed * age * (1.0f - 0.5f * u));
      if (gravity > 0.0f) {
        const float toss = std::sqrt(2.0f * gravity * (0.08f + 0.4f * Unit(c)));
        at += up * (toss * age - 0.5f * gravity * age * age);
      }
      // A piece of strand tumbling about a random axis.
      const Vector3 spinA = platform::Normalized(Vector3(Unit(b << 24) - 0.5f, Unit(c << 20) - 0.5f, Unit(a << 12) - 0.5f) + Vector3(1e-3f));
      const Vector3 spinB = platform::Normalized(glm::cross(spinA, Vector3(0.57f, 0.59f, 0.57f)) + Vector3(1e-4f));
      const float turn = (6.0f + 10.0f * Unit(c << 24)) * age + 6.2831853f * Unit(c << 12);
      const float length = settings.size * (1.6f + 1.4f * Unit(b << 12));
      const Vector3 axis = (spinA * std::cos(turn) + spinB * std::sin(turn)) * (0.5f * length);
      const float width = settings.size * 0.22f;
      const float shade = 0.8f + 0.4f * Unit(c << 30);
      staging_.insert(staging_.end(), {at.x, at.y, at.z, width, axis.x, axis.y, axis.z, shade, settings.color.r, settings.color.g,
                                       settings.color.b, alpha});
    }
  }
}

void Renderer::DrawParticleBuffer(const Frame& frame, RenderStats& stats) {
  const auto count = static_cast<GLsizei>(staging_.size() / kParticleFloats);
  if (count == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging_.size() * sizeof(float)), staging_.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glUseProgram(particles_.Get());
  glUniformMatrix4fv(particles_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(frame.viewProj));
  SetVec3(particles_.Uniform("uCameraPos"), frame.cameraPosition);
  glBindVertexArray(particleVao_.Get());
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  ++stats.drawCalls;
  stats.particles = count;
}

// ---------------------------------------------------------------------------
// [SECTION] Lines
// ---------------------------------------------------------------------------

void Renderer::BuildLines(bool rescanDue, platform::Runtime& runtime, const Frame& frame, RenderStats& stats) {
  if (rescanDue) {
    lineRenderers_.clear();
    for (platform::LineRenderer* l : runtime.FindAllActive<platform::LineRenderer>()) lineRenderers_.emplace_back(l);
  }
  staging_.clear();
  for (const platform::Ref<platform::LineRenderer>& ref : lineRenderers_) {
    const platform::LineRenderer* line = ref.Get();
    if (!line || !line->IsActiveAndEnabled()) continue;
    const std::vector<Vector3>& points = line->Positions();
    const Color& c = line->color;
    for (size_t i = 1; i < points.size(); ++i) {
      const Vector3 a = points[i - 1], b = points[i];
      const Vector3 along = b - a;
      Vector3 side = glm::cross(along, frame.cameraPosition - (a + b) * 0.5f);
      const float length = glm::length(side);
      if (length < 1e-8f) continue;
      side *= line->width * 0.5f / length;
      const Vector3 quad[6] = {a - side, b - side, b + side, a - side, b + side, a + side};
      for (const Vector3& q : quad) staging_.insert(staging_.end(), {q.x, q.y, q.z, c.r, c.g, c.b, c.a});
      ++stats.lineSegments;
    }
  }
}

void Renderer::DrawLineBuffer(const Frame& frame, RenderStats& stats) {
  if (stats.lineSegments == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, lineBuffer_.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging_.size() * sizeof(float)), staging_.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(lines_.Get());
  glUniformMatrix4fv(lines_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(frame.viewProj));
  glBindVertexArray(lineVao_.Get());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(staging_.size() / kLineFloats));
  glDisable(GL_BLEND);
  ++stats.drawCalls;
}

// ---------------------------------------------------------------------------
// [SECTION] Run animation
// ---------------------------------------------------------------------------

Matrix4 Renderer::RunPose(const platform::Animator& animator, double time) {
  static const int32_t kMoveSpeed = platform::Animator::StringToHash("MoveSpeed");
  const float speed = std::clamp(animator.GetFloat(kMoveSpeed), 0.0f, 1.5f);
  // Players do not hop in step: each animator has its own phase.
  const auto offset = static_cast<float>(animator.Id().index % 97) * 0.61f;
  const auto phase = static_cast<float>(std::fmod(time * 11.0, 6283.1853)) + offset;
  const float hop = std::abs(std::sin(phase));                       // 0 on landing, 1 at the top
  const float idle = 1.0f - std::min(speed, 1.0f);
  const float breathe = 0.02f * idle * std::sin(static_cast<float>(std::fmod(time * 2.4, 6283.1853)) + offset);
  const float stretch = 1.0f + speed * 0.09f * (hop * 2.0f - 1.0f) + breathe;  // squash on landing, stretch in the air
  const float across = 1.0f / std::sqrt(stretch);
  Matrix4 m = glm::translate(Matrix4(1.0f), Vector3(0.0f, 0.08f * speed * hop, 0.0f));
  m = glm::rotate(m, 0.14f * std::min(speed, 1.0f), platform::vec::Right);  // lean into the run
  return glm::scale(m, Vector3(across, stretch, across));
}

}  // namespace frontend
