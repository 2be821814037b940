#include "platform/graphics/mesh_library.h"
#include "platform/graphics/renderer.h"
#include "platform/log/log.h"
#include "platform/physics/colliders.h"
#include "platform/physics/mesh_shape.h"
#include "platform/physics/physics.h"
#include "platform/physics/prefetch.h"
#include "platform/scene/scene.h"

#include <chrono>
#include <stdexcept>

namespace platform {

SHEARBALL_COMPONENT(platform::SphereCollider)
SHEARBALL_COMPONENT(platform::BoxCollider)
SHEARBALL_COMPONENT(platform::CapsuleCollider)
SHEARBALL_COMPONENT(platform::MeshCollider)

namespace {
uint64_t Pack(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }
// Every body's user value is the id of its collider.
Collider* Unpack(uint64_t v) {
  Object* o = detail::Resolve({static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v & 0xffffffffu)});
  return static_cast<Collider*>(static_cast<Component*>(o));
}
// Asks for the memory that delivering a step's contacts reads, for all of them at once.
// A cut hair unit is a scene object and eight components scattered over a level's
// hundreds of megabytes; met one contact after another, each is a chain of waits on main
// memory. Staged, so that each stage's misses overlap across the contacts: table slots,
// colliders, their objects, the component arrays, the components (their first three
// lines: the flags and the fields a cut touches; more lines measured slower). Only the
// first body of a pair: a static when the pair has one (the moving few stay in cache).
// With few contacts (a blade in the game's hair meets about one a step) the grid cells the
// statics leave are read ahead too, in two stages around the first two; with many (dense
// hair) the other stages already keep the memory busy, and that pass measured slower.
// Nothing is changed; delivery resolves every id again (a handler may destroy what a
// later contact names).
constexpr size_t kFewContacts = 16;
SHEARBALL_ALWAYS_INLINE void PrefetchDelivery(const physics::World& world, const std::vector<physics::ContactPair>& pairs) {
  if (pairs.size() < 2) return;  // nothing to overlap with
  const bool cells = pairs.size() <= kFewContacts;
  if (cells) world.PrefetchRemovals(pairs, 0);
  const detail::ObjectTableView& table = detail::tObjectTable;
  auto slot = [&](uint64_t v) -> const detail::ObjectSlot* {
    const auto index = static_cast<uint32_t>(v >> 32);
    const uint32_t chunk = index >> detail::kObjectChunkBits;
    return chunk < table.chunkCount ? &table.chunks[chunk][index & (detail::kObjectChunkSize - 1)] : nullptr;
  };
  for (const physics::ContactPair& p : pairs)
    if (const detail::ObjectSlot* s = slot(p.userA)) physics::PrefetchLines(s);
  for (const physics::ContactPair& p : pairs)
    if (const detail::ObjectSlot* s = slot(p.userA); s && !s->IsFree()) physics::PrefetchLines(s->Live(), 2);
  for (const physics::ContactPair& p : pairs)
    if (const Collider* c = Unpack(p.userA)) physics::PrefetchLines(&c->GetSceneObject(), 3);
  if (cells) world.PrefetchRemovals(pairs, 1);
  // Reads each object's component array (its first element); the components come next.
  for (const physics::ContactPair& p : pairs)
    if (const Collider* c = Unpack(p.userA); c && c->GetSceneObject().ComponentCount() > 0)
      physics::PrefetchLines(&c->GetSceneObject().ComponentAt(0));
  for (const physics::ContactPair& p : pairs) {
    const Collider* c = Unpack(p.userA);
    if (!c) continue;
    const SceneObject& o = c->GetSceneObject();
    for (size_t i = 0; i < o.ComponentCount(); ++i) physics::PrefetchLines(&o.ComponentAt(i), 3);
  }
}

// A collider that moves in this many different physics steps becomes a moving body.
constexpr int kStepsBeforeMoving = 2;
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Colliders
// ---------------------------------------------------------------------------

Collider::Collider(const Collider& other)
    : Component(other), isTrigger(other.isTrigger), moving(other.moving), center(other.center) {}

void Collider::OnEnabled() { GetRuntime()->Service<PhysicsService>().Register(*this); }

// The runtime may be null here, unlike in OnEnabled; then there is no service to tell.
void Collider::OnDisabled() {
  if (Runtime* rt = GetRuntime()) rt->Service<PhysicsService>().Unregister(*this);
}

void Collider::OnTransformChanged() {
  // `dirty_` keeps a collider to one entry in `moved_` between syncs, however often its transform
  // changes. Without a body there is nothing to sync.
  if (body_.IsNull() || dirty_) return;
  if (Runtime* rt = GetRuntime()) rt->Service<PhysicsService>().MarkMoved(*this);
}

void Collider::VisitFields(FieldVisitor& v) {
  v.Field("isTrigger", isTrigger);
  v.Field("moving", moving);
  v.Field("center", center, Range{-1.0e6f, 1.0e6f});
}

void SphereCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v.Field("radius", radius, Range{0.0f, 10000.0f});
}

void BoxCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v.Field("size", size, Range{0.0f, 10000.0f});
}

physics::Shape CapsuleCollider::MakeShape() const {
  // 0 gives X and 2 gives Z; every other value, even one out of range, falls back to Y.
  const physics::Axis axis = direction == 0 ? physics::Axis::X : direction == 2 ? physics::Axis::Z : physics::Axis::Y;
  return physics::CapsuleShape{radius, height, axis, center};
}

void CapsuleCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v.Field("radius", radius, Range{0.0f, 10000.0f});
  v.Field("height", height, Range{0.0f, 10000.0f});
  v.Field("direction", direction, Range{0, 2});
}

void MeshCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  v.Field("mesh", mesh);
}

physics::Shape MeshCollider::MakeShape() const {
  // Resolved by the service, which caches one shape per mesh.
  return physics::MeshShapeRef();
}

// ---------------------------------------------------------------------------
// [SECTION] Service
// ---------------------------------------------------------------------------

PhysicsService::~PhysicsService() = default;

physics::World& PhysicsService::WorldOf(Scene& scene) {
  auto& w = worlds_[&scene];
  if (!w) w = std::make_unique<physics::World>(settings_);
  return *w;
}

physics::Pose PhysicsService::PoseOf(const Collider& c) const {
  physics::Pose pose;
  c.GetTransform().GetPositionRotationAndScale(pose.position, pose.rotation, pose.scale);
  return pose;
}

// Returns the cached shape of a mesh, building it on first use. The key is a bare address, which a
// new mesh can reuse after the old one is freed, so an entry counts only while its weak pointer is
// alive; an expired one is overwritten. `name` matters only on a build: later callers share the
// shape under the first name.
physics::MeshShapeRef PhysicsService::MeshShapeFor(const std::shared_ptr<const Mesh>& mesh, const std::string& name) {
  auto it = meshShapes_.find(mesh.get());
  if (it != meshShapes_.end() && !it->second.first.expired()) return it->second.second;
  physics::MeshShapeRef shape = physics::MeshShape::Create(*mesh, name);
  meshShapes_[mesh.get()] = {mesh, shape};
  return shape;
}

void PhysicsService::Register(Collider& c) {
  // Already registered: a second body would leave the first one in the world with no handle to
  // remove it.
  if (!c.body_.IsNull()) return;
  Scene* scene = c.GetScene();
  if (!scene) return;
  physics::BodyDesc desc;
  desc.shape = c.MakeShape();
  if (auto* mc = ComponentAs<MeshCollider>(&c)) {
    std::shared_ptr<const Mesh> mesh;
    std::string name = mc->mesh;
    // The mesh filter is consulted only when the collider names no mesh itself.
    if (!name.empty()) {
      mesh = runtime_->Service<MeshLibrary>().Find(name);
    } else if (auto* filter = c.GetComponent<MeshFilter>()) {
      mesh = filter->GetMesh();
      name = filter->meshName;
    }
    // Leaving here keeps `body_` null, so later transform changes and Unregister do nothing for
    // this collider.
    if (!mesh) {
      log::Error("MeshCollider on '{}': no mesh named '{}' and no mesh filter with a mesh", c.GetSceneObject().GetName().View(),
                 name);
      return;
    }
    desc.shape = MeshShapeFor(mesh, name.empty() ? c.GetSceneObject().GetName().Str() : name);
  }
  desc.pose = PoseOf(c);
  desc.isTrigger = c.isTrigger;
  desc.layer = c.GetSceneObject().GetLayer();
  desc.motion = c.moving ? physics::Motion::Moving : physics::Motion::Static;
  desc.userValue = Pack(c.Id());
  c.body_ = WorldOf(*scene).Add(desc);
  c.movingBody_ = c.moving;
  c.movedSteps_ = 0;
  // Each watch is paired with an unwatch, in Unregister or before SyncMoved registers the collider
  // again.
  c.GetSceneObject().WatchTransform(c);
}

void PhysicsService::Unregister(Collider& c) {
  if (c.body_.IsNull()) return;
  c.GetSceneObject().UnwatchTransform(c);
  if (Scene* scene = c.GetScene()) {
    auto it = worlds_.find(scene);
    if (it != worlds_.end()) it->second->Remove(c.body_);
  }
  c.body_ = {};
  // The collider may still be queued in `moved_`; with the flag cleared and the body null,
  // SyncMoved passes over that entry.
  c.dirty_ = false;
}

void PhysicsService::MarkMoved(Collider& c) {
  c.dirty_ = true;
  moved_.emplace_back(&c);
}

void PhysicsService::SyncMoved() {
  if (moved_.empty()) return;
  const auto step = static_cast<uint32_t>(runtime_->Time().physicsStepCount);
  for (const Ref<Collider>& ref : moved_) {
    Collider* c = ref.Get();
    // Skips colliders that are gone or were disabled since they were queued. One disabled, enabled
    // and moved again is queued twice; the first entry clears the flag, so the second is skipped.
    if (!c || !c->dirty_ || c->body_.IsNull()) continue;
    c->dirty_ = false;
    // A scene being unloaded has no world any more (its bodies went with it).
    const auto it = worlds_.find(c->GetScene());
    if (it == worlds_.end()) continue;
    physics::World& world = *it->second;
    // Several syncs within one step count once. A static collider moved in steps 10 and 11 gets a
    // new pose in step 10 and is rebuilt as a moving body in step 11.
    if (!c->movingBody_ && c->lastMovedStep_ != step) {
      c->lastMovedStep_ = step;
      if (++c->movedSteps_ >= kStepsBeforeMoving) {
        // It keeps moving: from now on it is tested every step instead of re-filed.
        physics::BodyDesc desc;
        world.Remove(c->body_);
        c->body_ = {};
        c->GetSceneObject().UnwatchTransform(*c);
        const bool was = c->moving;
        // Register reads `moving` to choose the kind of body, so the field is set just for that
        // call and then put back, keeping the configured value. The old body must be removed and
        // `body_` cleared first, or Register would return at once.
        c->moving = true;
        Register(*c);
        c->moving = was;
        c->movingBody_ = true;
        continue;
      }
    }
    world.SetPose(c->body_, PoseOf(*c));
  }
  moved_.clear();
}

std::optional<RaycastHit> PhysicsService::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                  uint32_t layerMask, physics::TriggerQuery triggers) {
  SyncMoved();
  std::optional<RaycastHit> best;
  for (auto& [scene, world] : worlds_) {
    auto hit = world->Raycast(origin, direction, maxDistance, layerMask, triggers);
    // Each world reports its own closest hit and the nearest of these wins; on equal distances the
    // world visited first keeps its hit.
    if (!hit || (best && hit->distance >= best->distance)) continue;
    best = RaycastHit{hit->point, hit->normal, hit->distance, Unpack(hit->userValue), hit->triangleIndex};
  }
  return best;
}

void PhysicsService::CollisionStep(Runtime& runtime, float) {
  if (stepTimes_) return MeasuredCollisionStep(runtime);
  SyncMoved();
  for (auto& [scene, world] : worlds_) {
    world->Step(begun_);
    Deliver(runtime, *world);
  }
}

void PhysicsService::Deliver(Runtime& runtime, const physics::World& world) {
  PrefetchDelivery(world, begun_);
  for (const physics::ContactPair& pair : begun_) {
    Collider* a = Unpack(pair.userA);
    Collider* b = Unpack(pair.userB);
    if (!a || !b) continue;
    // Both sides hear of it; a handler may destroy either, which Deliver checks.
    runtime.DeliverTriggerEnter(a->GetSceneObject(), *b);
    if (b->IsDestroyed() || a->IsDestroyed()) continue;
    runtime.DeliverTriggerEnter(b->GetSceneObject(), *a);
  }
}

void PhysicsService::MeasuredCollisionStep(Runtime& runtime) {
  using Clock = std::chrono::steady_clock;
  PhysicsStepTimes& t = *stepTimes_;
  auto t0 = Clock::now();
  SyncMoved();
  auto t1 = Clock::now();
  t.syncSeconds += std::chrono::duration<double>(t1 - t0).count();
  for (auto& [scene, world] : worlds_) {
    t0 = Clock::now();
    world->Step(begun_);
    t1 = Clock::now();
    Deliver(runtime, *world);
    const auto t2 = Clock::now();
    t.detectSeconds += std::chrono::duration<double>(t1 - t0).count();
    t.deliverSeconds += std::chrono::duration<double>(t2 - t1).count();
    t.contacts += begun_.size();
  }
  ++t.steps;
}

void PhysicsService::SceneUnloadBegins(Runtime&, Scene& scene) {
  // The whole world goes at once: each collider's OnDisabled then finds no world to take
  // its body out of (200,000 removals from the grid for nothing), and rays cast meanwhile
  // see nothing of the leaving scene.
  worlds_.erase(&scene);
}

void PhysicsService::SceneUnloading(Runtime&, Scene& scene) {
  // Every live collider left when disabled; a world made during the unload goes too.
  worlds_.erase(&scene);
}

// Uses the service's default trigger mode, so triggers can be hit. Throws std::logic_error when
// there is no current runtime.
std::optional<RaycastHit> Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           uint32_t layerMask) {
  Runtime* rt = Runtime::Current();
  if (!rt) throw std::logic_error("Physics::Raycast: no runtime is running");
  return rt->Service<PhysicsService>().Raycast(origin, direction, maxDistance, layerMask);
}

}  // namespace platform
