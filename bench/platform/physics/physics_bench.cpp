// Physics world benchmarks, each next to a raw anchor measured in the same run.
//
// [SECTION] Scene: a sphere-like ground, hair units on it, blades circling over it
// [SECTION] Step: our world vs a bare hash grid loop vs Bullet (contactTest)
// [SECTION] Ray casts: our world (grid and tree) vs Bullet's rayTest vs Embree on the same rays
// [SECTION] Build time and bytes per hair unit

#include "platform/math/math.h"
#include "platform/mesh/mesh.h"
#include "platform/mesh/procedural.h"
#include "platform/physics/mesh_shape.h"
#include "platform/physics/volumes.h"
#include "platform/physics/world.h"
#include "support/bare_grid.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#if SHEARBALL_HAS_EMBREE
#include <embree3/rtcore.h>
#endif

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace platform::physics {
namespace {

using bench::BareGrid;

// ---------------------------------------------------------------------------------------
// [SECTION] Scene

constexpr float kRadius = 15.0f;       // ground sphere
constexpr int kGroundLayer = 3;
constexpr int kHairLayer = 8;
constexpr int kBlades = 8;
constexpr int kPoseCycle = 4096;       // precomputed blade poses, replayed
constexpr float kStepTravel = 0.1f;    // units per 0.02 s step (5 units/s)

enum HairKind : int { kCapsuleHair = 0, kSphereHair = 1, kBoxHair = 2 };

/// 81,920 triangles.
const Mesh& GroundMesh() {
  static const Mesh mesh = meshes::Sphere({.radius = kRadius, .detail = 64});
  return mesh;
}
const MeshShapeRef& GroundShape() {
  static const MeshShapeRef shape = MeshShape::Create(GroundMesh(), "ground");
  return shape;
}

Vector3 RandomDirection(std::mt19937& rng) {
  std::normal_distribution<float> n(0.0f, 1.0f);
  for (;;) {
    const Vector3 v(n(rng), n(rng), n(rng));
    if (glm::length(v) > 1e-3f) return glm::normalize(v);
  }
}

/// Hair units standing on the ground, seeded: the same set for every benchmark. In
/// random order unless `ordered`, then sorted by half-unit blocks of space (as a
/// placement tool that writes hair patch by patch would leave them).
const std::vector<BodyDesc>& Hair(int count, HairKind kind, bool ordered = false) {
  static std::map<std::tuple<int, int, bool>, std::vector<BodyDesc>> cache;
  auto& descs = cache[{count, kind, ordered}];
  if (!descs.empty()) return descs;
  if (ordered) {
    descs = Hair(count, kind, false);
    auto block = [](const Vector3& p) {
      return std::tuple(int(std::floor(p.x * 2)), int(std::floor(p.y * 2)), int(std::floor(p.z * 2)));
    };
    std::stable_sort(descs.begin(), descs.end(), [&](const BodyDesc& a, const BodyDesc& b) {
      return block(a.pose.position) < block(b.pose.position);
    });
    return descs;
  }
  std::mt19937 rng(2024);
  descs.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const Vector3 n = RandomDirection(rng);
    BodyDesc d;
    switch (kind) {
      case kCapsuleHair: d.shape = CapsuleShape{0.05f, 0.3f, Axis::Y}; break;
      case kSphereHair: d.shape = SphereShape{0.1f}; break;
      case kBoxHair: d.shape = BoxShape{{0.06f, 0.15f, 0.06f}}; break;
    }
    d.pose.position = n * (kRadius + 0.15f);
    d.pose.rotation = FromToRotation(vec::Up, n);
    d.isTrigger = true;
    d.layer = kHairLayer;
    d.userValue = uint64_t(i);
    descs.push_back(d);
  }
  return descs;
}

/// Blade shapes: two of each primitive, plus two more spheres.
Shape BladeShape(int i) {
  switch (i % 4) {
    case 0: return SphereShape{0.25f};
    case 1: return BoxShape{{0.3f, 0.08f, 0.3f}};
    case 2: return CapsuleShape{0.12f, 0.8f, Axis::X};
    default: return SphereShape{0.2f};
  }
}

/// Poses of the blades, each circling the ground on its own great circle.
const std::vector<Pose>& BladePoses() {
  static const std::vector<Pose> poses = [] {
    std::mt19937 rng(77);
    std::vector<Pose> out(size_t(kPoseCycle) * kBlades);
    for (int b = 0; b < kBlades; ++b) {
      const Vector3 axis = RandomDirection(rng);
      const Vector3 start = glm::normalize(glm::cross(axis, RandomDirection(rng)));
      const Vector3 side = glm::cross(axis, start);
      const float speed = kStepTravel / kRadius;
      for (int s = 0; s < kPoseCycle; ++s) {
        const float angle = speed * float(s) + float(b);
        const Vector3 n = start * std::cos(angle) + side * std::sin(angle);
        Pose& p = out[size_t(s) * kBlades + size_t(b)];
        p.position = n * (kRadius + 0.15f);
        p.rotation = FromToRotation(vec::Up, n);
      }
    }
    return out;
  }();
  return poses;
}

std::unique_ptr<World> HairWorld(int count, HairKind kind, float cellSize, bool withGround, bool ordered = false) {
  auto world = std::make_unique<World>(WorldSettings{cellSize});
  if (withGround) {
    BodyDesc ground;
    ground.shape = GroundShape();
    ground.layer = kGroundLayer;
    world->Add(ground);
  }
  for (const BodyDesc& d : Hair(count, kind, ordered)) world->Add(d);
  world->Stats();  // files everything now, outside the timed loop
  return world;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Step

void BM_WorldStep(benchmark::State& state) {
  const int count = int(state.range(0));
  const auto kind = HairKind(state.range(1));
  const float cellSize = float(state.range(2)) / 100.0f;
  const bool ordered = state.range(3) != 0;
  auto world = HairWorld(count, kind, cellSize, false, ordered);
  std::vector<BodyId> blades;
  const auto& poses = BladePoses();
  for (int b = 0; b < kBlades; ++b) {
    BodyDesc d;
    d.shape = BladeShape(b);
    d.pose = poses[size_t(b)];
    d.motion = Motion::Moving;
    d.isTrigger = true;
    blades.push_back(world->Add(d));
  }
  std::vector<ContactPair> begun;
  begun.reserve(4096);
  size_t step = 0, total = 0, tracked = 0;
  for (auto _ : state) {
    const Pose* p = &poses[(step % kPoseCycle) * kBlades];
    for (int b = 0; b < kBlades; ++b) world->SetPose(blades[size_t(b)], p[b]);
    world->Step(begun);
    total += begun.size();
    ++step;
  }
  tracked = world->Stats().trackedPairs;
  const WorldStats s = world->Stats();
  state.counters["begun/step"] = double(total) / double(step);
  state.counters["touching"] = double(tracked);
  state.counters["B/unit"] = double(s.staticBytes + s.gridBytes) / double(s.staticBodies);
  state.counters["cells/unit"] = double(s.gridEntries) / double(s.staticBodies);
}
// kind: 0 capsules, 1 spheres, 2 boxes; cell% is the cell size in hundredths of a unit;
// ordered: hair added in spatial order instead of random order.
BENCHMARK(BM_WorldStep)
    ->ArgNames({"hair", "kind", "cell%", "ordered"})
    ->Args({10000, kCapsuleHair, 50, 0})
    ->Args({50000, kCapsuleHair, 50, 0})
    ->Args({200000, kCapsuleHair, 50, 0})
    ->Args({200000, kSphereHair, 50, 0})
    ->Args({200000, kBoxHair, 50, 0})
    ->Args({200000, kCapsuleHair, 25, 0})
    ->Args({200000, kCapsuleHair, 100, 0})
    ->Args({200000, kCapsuleHair, 50, 1})
    ->Unit(benchmark::kMicrosecond);

/// Each hair as its bounding sphere, filed by its box, for the bare grid.
std::vector<BareGrid::Body> BoundingSpheres(const std::vector<BodyDesc>& hair) {
  std::vector<BareGrid::Body> out;
  for (const BodyDesc& d : hair) {
    const Volume v = std::visit(
        [&](const auto& s) -> Volume {
          if constexpr (std::is_same_v<std::decay_t<decltype(s)>, MeshShapeRef>) {
            return SphereVolume{};
          } else {
            return MakeVolume(s, d.pose);
          }
        },
        d.shape);
    const Aabb box = Bounds(v);
    const Vector3 c = (box.min + box.max) * 0.5f;
    out.push_back({{c, glm::length(box.max - c)}, box.min, box.max});
  }
  return out;
}

void BM_BareGridAnchor(benchmark::State& state) {
  const int count = int(state.range(0));
  const BareGrid grid(BoundingSpheres(Hair(count, kCapsuleHair)), 0.5f);
  const auto& poses = BladePoses();
  size_t step = 0;
  long hits = 0;
  for (auto _ : state) {
    const Pose* p = &poses[(step % kPoseCycle) * kBlades];
    for (int b = 0; b < kBlades; ++b) hits += grid.Query(p[b].position, 0.3f);
    benchmark::DoNotOptimize(hits);
    ++step;
  }
  state.counters["hits/step"] = double(hits) / double(step);
}
BENCHMARK(BM_BareGridAnchor)->ArgName("hair")->Arg(10000)->Arg(200000)->Unit(benchmark::kMicrosecond);

/// Bullet with the hair units as collision objects, the cheapest Bullet path for trigger
/// starts: contactTest per moving blade, diffed against the previous step's set.
struct BulletTriggerWorld {
  explicit BulletTriggerWorld(int count)
      : dispatcher(&config), world(&dispatcher, &broadphase, &config), hairShape(0.05f, 0.2f) {
    const auto& hair = Hair(count, kCapsuleHair);
    objects.reserve(hair.size());
    for (const BodyDesc& d : hair) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&hairShape);
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      o->setWorldTransform(Transform(d.pose));
      world.addCollisionObject(o.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
      objects.push_back(std::move(o));
    }
    for (int b = 0; b < kBlades; ++b) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&bladeShape);
      o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      o->setWorldTransform(Transform(BladePoses()[size_t(b)]));
      world.addCollisionObject(o.get(), btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::AllFilter);
      blades.push_back(std::move(o));
    }
  }
  ~BulletTriggerWorld() {
    for (auto& o : blades) world.removeCollisionObject(o.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  static btTransform Transform(const Pose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                       btVector3(p.position.x, p.position.y, p.position.z));
  }

  struct Collect : btCollisionWorld::ContactResultCallback {
    std::vector<uint64_t>* out = nullptr;
    uint64_t blade = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
      const btCollisionObject* other = a->getCollisionObject() == current ? b->getCollisionObject() : a->getCollisionObject();
      out->push_back((blade << 48) | (reinterpret_cast<uintptr_t>(other) & 0xffffffffffffull));
      return 0;
    }
    const btCollisionObject* current = nullptr;
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;
  btCapsuleShape hairShape;
  btSphereShape bladeShape{0.25f};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btCollisionObject>> blades;
};

void BM_BulletTriggerStepAnchor(benchmark::State& state) {
  BulletTriggerWorld bw(int(state.range(0)));
  const auto& poses = BladePoses();
  std::vector<uint64_t> current, previous;
  current.reserve(4096);
  previous.reserve(4096);
  size_t step = 0, total = 0;
  BulletTriggerWorld::Collect cb;
  cb.out = &current;
  for (auto _ : state) {
    const Pose* p = &poses[(step % kPoseCycle) * kBlades];
    current.clear();
    for (int b = 0; b < kBlades; ++b) {
      btCollisionObject* o = bw.blades[size_t(b)].get();
      o->setWorldTransform(BulletTriggerWorld::Transform(p[b]));
      bw.world.updateSingleAabb(o);
      cb.blade = uint64_t(b);
      cb.current = o;
      bw.world.contactTest(o, cb);
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    size_t begun = 0;
    for (uint64_t k : current) begun += !std::binary_search(previous.begin(), previous.end(), k);
    total += begun;
    std::swap(current, previous);
    ++step;
  }
  state.counters["begun/step"] = double(total) / double(step);
}
BENCHMARK(BM_BulletTriggerStepAnchor)->ArgName("hair")->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------
// [SECTION] Ray casts

struct Ray {
  Vector3 origin, direction;
};

/// Short rays onto the ground from 2 units above it, slightly tilted: 5 units long, they
/// hit at about 2.
const std::vector<Ray>& GroundRays() {
  static const std::vector<Ray> rays = [] {
    std::mt19937 rng(5);
    std::vector<Ray> out;
    for (int i = 0; i < 4096; ++i) {
      const Vector3 n = RandomDirection(rng);
      out.push_back({n * (kRadius + 2.0f), glm::normalize(-n + RandomDirection(rng) * 0.2f)});
    }
    return out;
  }();
  return rays;
}

/// Bullet's own ray test on the same mesh: the tree our world falls back to.
struct RawBullet {
  RawBullet()
      : triangles(int(GroundMesh().TriangleCount()),
                  reinterpret_cast<int*>(const_cast<uint32_t*>(GroundMesh().indices.data())), 3 * int(sizeof(uint32_t)),
                  int(GroundMesh().positions.size()), const_cast<float*>(&GroundMesh().positions[0].x),
                  int(sizeof(Vector3))),
        shape(&triangles, true, true),
        dispatcher(&config),
        world(&dispatcher, &broadphase, &config) {
    ground.setCollisionShape(&shape);
    world.addCollisionObject(&ground, int(LayerBit(kGroundLayer)), -1);
  }
  ~RawBullet() { world.removeCollisionObject(&ground); }
  bool Cast(const Ray& r) {
    const btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    const Vector3 end = r.origin + r.direction * 5.0f;
    const btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_collisionFilterMask = int(LayerBit(kGroundLayer));
    world.rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_hitNormalWorld);
    return cb.hasHit();
  }
  btTriangleIndexVertexArray triangles;
  btBvhTriangleMeshShape shape;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;
  btCollisionObject ground;
};

#if SHEARBALL_HAS_EMBREE
/// Embree's single-ray query on the same triangles: a reference for what a ray costs.
struct EmbreeGround {
  EmbreeGround() : device(rtcNewDevice(nullptr)), scene(rtcNewScene(device)) {
    const Mesh& mesh = GroundMesh();
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), mesh.positions.size()));
    for (size_t i = 0; i < mesh.positions.size(); ++i)
      for (int k = 0; k < 3; ++k) v[3 * i + size_t(k)] = mesh.positions[i][k];
    auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                               3 * sizeof(unsigned), mesh.TriangleCount()));
    std::copy(mesh.indices.begin(), mesh.indices.end(), idx);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
  }
  ~EmbreeGround() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
  bool Cast(const Ray& r) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh{};
    rh.ray.org_x = r.origin.x;
    rh.ray.org_y = r.origin.y;
    rh.ray.org_z = r.origin.z;
    rh.ray.dir_x = r.direction.x;
    rh.ray.dir_y = r.direction.y;
    rh.ray.dir_z = r.direction.z;
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = 5.0f;
    rh.ray.mask = ~0u;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &rh);
    benchmark::DoNotOptimize(rh.hit.Ng_x);
    return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
  }
  RTCDevice device;
  RTCScene scene;
};
#endif

/// Players' ground rays in the order they cast them: eight players crawl over the ground
/// at 4 units per second, one ray a frame from one unit above the surface, 5 units long,
/// each a fraction of a triangle from the one before.
const std::vector<Ray>& PlayerRays() {
  static const std::vector<Ray> rays = [] {
    std::mt19937 rng(9);
    constexpr int kPlayers = 8, kFrames = 512;
    std::vector<Vector3> at(kPlayers), heading(kPlayers);
    for (int p = 0; p < kPlayers; ++p) {
      at[size_t(p)] = RandomDirection(rng);
      heading[size_t(p)] = glm::normalize(glm::cross(at[size_t(p)], RandomDirection(rng)));
    }
    std::vector<Ray> out;
    const float step = (4.0f / 60.0f) / kRadius;
    for (int f = 0; f < kFrames; ++f) {
      for (int p = 0; p < kPlayers; ++p) {
        Vector3& n = at[size_t(p)];
        Vector3& h = heading[size_t(p)];
        // Wander: turn a little each frame, then step along the surface.
        h = glm::normalize(h + 0.05f * glm::cross(n, h) * std::sin(0.02f * float(f + 37 * p)));
        n = glm::normalize(n + h * step);
        h = glm::normalize(h - n * glm::dot(h, n));
        out.push_back({n * (kRadius + 1.0f), -n});
      }
    }
    return out;
  }();
  return rays;
}

/// A ground ray that is told the triangle it hits: only the work any answer identical to
/// the world's, bit for bit, must do. The world's ray entry (direction check, the clip to
/// the meshes' bounds that sets the segment), the segment into the mesh's frame, Bullet's
/// exact triangle test of that one triangle and the smooth normal, each with the world's
/// operations in the world's order; no cells, no other triangle, no culling decision. The
/// benchmark checks that its hits are the world's to the bit.
struct OracleGround {
  OracleGround()
      : triangles(int(GroundMesh().TriangleCount()),
                  reinterpret_cast<int*>(const_cast<uint32_t*>(GroundMesh().indices.data())), 3 * int(sizeof(uint32_t)),
                  int(GroundMesh().positions.size()), const_cast<float*>(&GroundMesh().positions[0].x),
                  int(sizeof(Vector3))),
        shape(&triangles, true, false) {
    // The meshes' bounds as the world takes them (the body's box from the back end), with
    // the world's margin.
    btVector3 mn, mx;
    shape.getAabb(btTransform::getIdentity(), mn, mx);
    box = RayClipBox({{mn.x(), mn.y(), mn.z()}, {mx.x(), mx.y(), mx.z()}});
  }

  /// The hit of `r` (5 units) on triangle `tri`, or none when `tri` < 0 (told: a miss).
  std::optional<RayHit> Cast(const Ray& r, int32_t tri) const {
    const float len = glm::length(r.direction);
    if (!std::isfinite(r.origin.x + r.origin.y + r.origin.z) || !std::isfinite(len) || !(len > 0.0f)) return {};
    const Vector3 dir = std::fabs(len - 1.0f) <= 1e-6f ? r.direction : r.direction / len;
    if (tri < 0) return {};
    float t0 = 0.0f, length = 5.0f;
    if (!StaysInBox(r.origin, dir, 5.0f, box) && !ClipToBox(r.origin, dir, 5.0f, box, t0, length)) return {};
    const btVector3 from = toLocal * btVector3(r.origin.x, r.origin.y, r.origin.z);
    const Vector3 end = r.origin + dir * length;
    const btVector3 to = toLocal * btVector3(end.x, end.y, end.z);

    const auto& pos = GroundMesh().positions;
    const uint32_t* idx = &GroundMesh().indices[size_t(tri) * 3];
    const btVector3 vert0(pos[idx[0]].x, pos[idx[0]].y, pos[idx[0]].z);
    const btVector3 vert1(pos[idx[1]].x, pos[idx[1]].y, pos[idx[1]].z);
    const btVector3 vert2(pos[idx[2]].x, pos[idx[2]].y, pos[idx[2]].z);
    const btVector3 v10 = vert1 - vert0, v20 = vert2 - vert0;
    const btVector3 triangleNormal = v10.cross(v20);
    const btScalar dist = vert0.dot(triangleNormal);
    btScalar distA = triangleNormal.dot(from);
    distA -= dist;
    btScalar distB = triangleNormal.dot(to);
    distB -= dist;
    if (distA * distB >= btScalar(0.0) || distA <= btScalar(0.0)) return {};
    const btScalar fraction = distA / (distA - distB);
    btScalar edgeTolerance = triangleNormal.length2();
    edgeTolerance *= btScalar(-0.0001);
    btVector3 point;
    point.setInterpolate3(from, to, fraction);
    const btVector3 v0p = vert0 - point, v1p = vert1 - point, v2p = vert2 - point;
    if (!(v0p.cross(v1p).dot(triangleNormal) >= edgeTolerance) ||
        !(v1p.cross(v2p).dot(triangleNormal) >= edgeTolerance) ||
        !(v2p.cross(v0p).dot(triangleNormal) >= edgeTolerance)) {
      return {};
    }
    const float distance = fraction * length;

    // The smooth normal, as the world computes it for an unscaled mesh.
    const Vector3 local = glm::conjugate(rotation) * (r.origin + dir * distance - position);
    Vector3 n(0.0f);
    if (Vector3 blend; GroundShape()->BlendNormals(uint32_t(tri), local, blend)) n = Normalized(rotation * blend);
    if (IsZero(n)) n = Normalized(rotation * GroundShape()->FaceCross(uint32_t(tri)));
    RayHit hit;
    hit.point = r.origin + dir * distance;
    hit.normal = n;
    hit.distance = distance;
    hit.triangleIndex = tri;
    return hit;
  }

  btTriangleIndexVertexArray triangles;
  btBvhTriangleMeshShape shape;  // for the bounds only: its tree is never built
  Aabb box;
  btTransform toLocal = btTransform::getIdentity();  // the ground's pose, inverted
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 position{0.0f};
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

/// Nanoseconds per ray of `cast` over all the ground rays, and the hit count.
template <class F>
double NsPerRay(const std::vector<Ray>& rays, F&& cast, size_t& hits) {
  const auto t0 = std::chrono::steady_clock::now();
  for (const Ray& r : rays) hits += cast(r);
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(rays.size());
}

// Ground rays (5 units, ground layer, 200,000 hair units in the world) through our world
// (triangle grid, and with the grid off the tree), through raw Bullet and through Embree,
// interleaved round by round; each figure is a median over the rounds. range(0): 1 = the
// players' rays in the order they are cast (coherent), 0 = the same number of scattered
// rays from two units above random points.
void BM_GroundRays(benchmark::State& state) {
  const std::vector<Ray>& rays = state.range(0) != 0 ? PlayerRays() : GroundRays();
  auto gridWorld = HairWorld(200000, kCapsuleHair, 0.5f, true);
  auto treeWorld = std::make_unique<World>(WorldSettings{0.5f, false});
  {
    BodyDesc ground;
    ground.shape = GroundShape();
    ground.layer = kGroundLayer;
    treeWorld->Add(ground);
  }
  RawBullet bullet;
#if SHEARBALL_HAS_EMBREE
  EmbreeGround embree;
#endif
  const LayerMask mask = LayerBit(kGroundLayer);
  // The oracle is told each ray's triangle, and must give the world's hit to the bit.
  const OracleGround oracle;
  std::vector<int32_t> told(rays.size(), -1);
  size_t same = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    const auto hit = gridWorld->Raycast(rays[i].origin, rays[i].direction, 5.0f, mask);
    if (hit) told[i] = hit->triangleIndex;
    const auto own = oracle.Cast(rays[i], told[i]);
    same += hit.has_value() == own.has_value() &&
            (!hit || (std::bit_cast<uint32_t>(hit->distance) == std::bit_cast<uint32_t>(own->distance) &&
                      std::memcmp(&hit->normal, &own->normal, sizeof(Vector3)) == 0 &&
                      std::memcmp(&hit->point, &own->point, sizeof(Vector3)) == 0));
  }
  std::vector<double> grid, tree, raw, reference, floor;
  size_t gridHits = 0, refHits = 0;
  for (auto _ : state) {
    const double g = NsPerRay(
        rays, [&](const Ray& r) { return gridWorld->Raycast(r.origin, r.direction, 5.0f, mask).has_value(); }, gridHits);
    grid.push_back(g);
    size_t unused = 0;
    tree.push_back(NsPerRay(
        rays, [&](const Ray& r) { return treeWorld->Raycast(r.origin, r.direction, 5.0f, mask).has_value(); }, unused));
    raw.push_back(NsPerRay(rays, [&](const Ray& r) { return bullet.Cast(r); }, unused));
    size_t i = 0;
    floor.push_back(NsPerRay(
        rays,
        [&](const Ray& r) {
          const auto hit = oracle.Cast(r, told[i++]);
          benchmark::DoNotOptimize(hit);
          return hit.has_value();
        },
        unused));
#if SHEARBALL_HAS_EMBREE
    reference.push_back(NsPerRay(rays, [&](const Ray& r) { return embree.Cast(r); }, refHits));
#endif
    state.SetIterationTime(g * double(rays.size()) * 1e-9);
  }
  state.counters["grid_ns"] = Median(grid);
  state.counters["tree_ns"] = Median(tree);
  state.counters["raw_bullet_ns"] = Median(raw);
  // The floor of a ray with the world's answer: told its triangle (see OracleGround), and
  // the share of rays whose oracle hit is the world's to the bit (100 when it is a floor).
  state.counters["told_ns"] = Median(floor);
  state.counters["told_same%"] = 100.0 * double(same) / double(rays.size());
  state.counters["hit%"] = 100.0 * double(gridHits) / double(grid.size() * rays.size());
  // The ground's vertex and index copies, tree (once built), ray grid and triangle planes.
  state.counters["ground_MB"] = double(GroundShape()->MemoryBytes()) / 1e6;
#if SHEARBALL_HAS_EMBREE
  state.counters["embree_ns"] = Median(reference);
  state.counters["grid/embree"] = Median(grid) / Median(reference);
  state.counters["embree_hit%"] = 100.0 * double(refHits) / double(reference.size() * rays.size());
#else
  state.SetLabel("Embree not installed: no reference");
#endif
}
BENCHMARK(BM_GroundRays)->ArgName("coherent")->Arg(1)->Arg(0)->UseManualTime()->Iterations(25)->Unit(benchmark::kMicrosecond);

// One ray after another through our world; range(2): 1 = the players' rays in the order
// they are cast, 0 = the scattered ones (see BM_GroundRays).
void BM_RayWorld(benchmark::State& state) {
  const int hair = int(state.range(0));
  const bool hairInMask = state.range(1) != 0;
  auto world = HairWorld(hair, kCapsuleHair, 0.5f, true);
  const LayerMask mask = LayerBit(kGroundLayer) | (hairInMask ? LayerBit(kHairLayer) : 0);
  const auto& rays = state.range(2) != 0 ? PlayerRays() : GroundRays();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    const auto hit = world->Raycast(r.origin, r.direction, 5.0f, mask);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit%"] = 100.0 * double(hits) / double(i);
}
BENCHMARK(BM_RayWorld)
    ->ArgNames({"hair", "hairInMask", "coherent"})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({200000, 0, 0})
    ->Args({200000, 1, 0});

// ---------------------------------------------------------------------------------------
// [SECTION] Build time and bytes per hair unit

void BM_BuildHair(benchmark::State& state) {
  const int count = int(state.range(0));
  const auto kind = HairKind(state.range(1));
  const auto& hair = Hair(count, kind);
  WorldStats s;
  for (auto _ : state) {
    World world;
    for (const BodyDesc& d : hair) world.Add(d);
    s = world.Stats();  // forces the grid to be built
    benchmark::DoNotOptimize(s);
  }
  state.counters["B/unit"] = double(s.staticBytes + s.gridBytes) / double(s.staticBodies);
  state.counters["body B/unit"] = double(s.staticBytes) / double(s.staticBodies);
  state.counters["grid B/unit"] = double(s.gridBytes) / double(s.staticBodies);
  state.counters["cells/unit"] = double(s.gridEntries) / double(s.staticBodies);
}
BENCHMARK(BM_BuildHair)
    ->ArgNames({"hair", "kind"})
    ->Args({200000, kCapsuleHair})
    ->Args({200000, kSphereHair})
    ->Args({200000, kBoxHair})
    ->Unit(benchmark::kMillisecond);

void BM_BulletBuildAnchor(benchmark::State& state) {
  for (auto _ : state) {
    BulletTriggerWorld bw(int(state.range(0)));
    benchmark::DoNotOptimize(bw.objects.data());
  }
}
BENCHMARK(BM_BulletBuildAnchor)->ArgName("hair")->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::physics
