// [SECTION] Handles, pools and shape tables
// [SECTION] Validation
// [SECTION] World::Impl
// [SECTION] Bodies
// [SECTION] Grid filing
// [SECTION] Ray casts
// [SECTION] Step
// [SECTION] Statistics

#include "platform/physics/world.h"

#include "platform/physics/mesh_shape.h"
#include "platform/physics/mesh_world.h"
#include "platform/physics/prefetch.h"
#include "platform/physics/spatial_grid.h"
#include "platform/physics/volumes.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace platform::physics {


// ---------------------------------------------------------------------------------------
// [SECTION] Handles, pools and shape tables

namespace {

// A body's index is its pool kind in the top three bits and its slot below. The grid
// stores the same 32-bit value, so a candidate leads straight to its geometry.
enum Kind : uint32_t { kNone = 0, kStaticSphere = 1, kStaticCapsule = 2, kStaticBox = 3, kMoving = 4, kMesh = 5 };
constexpr uint32_t kKindShift = 29;
constexpr uint32_t kSlotMask = (1u << kKindShift) - 1;

constexpr uint32_t MakeHandle(Kind kind, uint32_t slot) { return (uint32_t(kind) << kKindShift) | slot; }
constexpr Kind KindOf(uint32_t handle) { return Kind(handle >> kKindShift); }
constexpr uint32_t SlotOf(uint32_t handle) { return handle & kSlotMask; }

// In the grid a static is a 29-bit item: its static kind (two bits) and slot.
constexpr uint32_t kItemSlotBits = 27;
constexpr uint32_t kMaxStaticSlots = 1u << kItemSlotBits;
constexpr uint32_t GridItem(uint32_t handle) {
  return ((uint32_t(KindOf(handle)) - 1) << kItemSlotBits) | SlotOf(handle);
}
constexpr uint32_t HandleOfItem(uint32_t item) {
  return MakeHandle(Kind((item >> kItemSlotBits) + 1), item & (kMaxStaticSlots - 1));
}

constexpr uint64_t PairKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

// Where a static body is filed. Packed with its layer and trigger flag into one byte.
enum class Filing : uint8_t { Free = 0, Pending = 1, Grid = 2, Large = 3 };
constexpr uint8_t kLayerBits = 0x1f;
constexpr uint8_t kTriggerBit = 0x20;
constexpr int kFilingShift = 6;

constexpr uint8_t MakeMeta(int layer, bool trigger, Filing filing) {
  return uint8_t(layer) | (trigger ? kTriggerBit : 0) | uint8_t(uint8_t(filing) << kFilingShift);
}
constexpr Filing FilingOf(uint8_t meta) { return Filing(meta >> kFilingShift); }
constexpr int LayerOf(uint8_t meta) { return meta & kLayerBits; }
constexpr bool IsTrigger(uint8_t meta) { return (meta & kTriggerBit) != 0; }
constexpr uint8_t WithFiling(uint8_t meta, Filing f) {
  return uint8_t((meta & ~(3u << kFilingShift)) | (uint8_t(f) << kFilingShift));
}

uint32_t NextGeneration(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }

template <class T>
size_t Bytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

/// Bit patterns of a shape's numbers; equal words mean an identical shape.
using ShapeWords = std::array<uint32_t, 8>;
ShapeWords WordsOf(const SphereShape& s) {
  return {std::bit_cast<uint32_t>(s.radius), std::bit_cast<uint32_t>(s.center.x),
          std::bit_cast<uint32_t>(s.center.y), std::bit_cast<uint32_t>(s.center.z)};
}
ShapeWords WordsOf(const BoxShape& s) {
  return {std::bit_cast<uint32_t>(s.halfExtents.x), std::bit_cast<uint32_t>(s.halfExtents.y),
          std::bit_cast<uint32_t>(s.halfExtents.z), std::bit_cast<uint32_t>(s.center.x),
          std::bit_cast<uint32_t>(s.center.y), std::bit_cast<uint32_t>(s.center.z)};
}
ShapeWords WordsOf(const CapsuleShape& s) {
  return {std::bit_cast<uint32_t>(s.radius), std::bit_cast<uint32_t>(s.height), uint32_t(s.axis),
          std::bit_cast<uint32_t>(s.center.x), std::bit_cast<uint32_t>(s.center.y),
          std::bit_cast<uint32_t>(s.center.z)};
}
struct ShapeWordsHash {
  size_t operator()(const ShapeWords& w) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t x : w) h = (h ^ x) * 1099511628211ull;
    return size_t(h);
  }
};

/// Shape table indices share a word with the meta byte.
constexpr uint32_t kMaxShapes = 1u << 24;

/// Distinct local shapes of one kind, shared by reference count. Hair units mostly come
/// from a few templates, so each static keeps a 4-byte index instead of its shape.
template <class S>
class ShapeTable {
 public:
  uint32_t Acquire(const S& shape) {
    const ShapeWords w = WordsOf(shape);
    if (auto it = index_.find(w); it != index_.end()) {
      ++refs_[it->second];
      return it->second;
    }
    uint32_t i;
    if (free_.empty() && shapes_.size() >= kMaxShapes) {
      throw std::invalid_argument(fmt::format("physics::World: more than {} different shapes of one kind", kMaxShapes));
    }
    if (!free_.empty()) {
      i = free_.back();
      free_.pop_back();
      shapes_[i] = shape;
      refs_[i] = 1;
    } else {
      i = uint32_t(shapes_.size());
      shapes_.push_back(shape);
      refs_.push_back(1);
    }
    index_.emplace(w, i);
    return i;
  }
  void Release(uint32_t i) {
    if (--refs_[i] > 0) return;
    index_.erase(WordsOf(shapes_[i]));
    free_.push_back(i);
  }
  const S& operator[](uint32_t i) const { return shapes_[i]; }
  size_t MemoryBytes() const {
    // Node-based map: about two pointers plus the value per entry, plus the bucket array.
    return Bytes(shapes_) + Bytes(refs_) + Bytes(free_) + index_.bucket_count() * sizeof(void*) +
           index_.size() * (sizeof(ShapeWords) + sizeof(uint32_t) + 2 * sizeof(void*));
  }

 private:
  std::vector<S> shapes_;
  std::vector<uint32_t> refs_;
  std::vector<uint32_t> free_;
  std::unordered_map<ShapeWords, uint32_t, ShapeWordsHash> index_;
};

/// What a static needs besides its geometry, in one 16-byte record: a contact or hit
/// reads all of it at once.
struct StaticInfo {
  uint64_t user = 0;
  uint32_t generation = 0;
  uint32_t shapeAndMeta = 0;  ///< shape table index << 8 | meta byte
};
static_assert(sizeof(StaticInfo) == 16);

/// Static primitives of one shape kind, geometry and the rest in separate arrays (this
/// is where the bytes of 200,000 hair units go).
template <class V, class S>
struct StaticPool {
  std::vector<V> volume;
  std::vector<StaticInfo> info;
  std::vector<uint32_t> freeSlots;
  ShapeTable<S> shapes;
  size_t live = 0;
  /// How many of the last entries of `freeSlots` were freed since the last step. Their
  /// bodies may still be in the pairs remembered from that step; those pairs are dropped
  /// when the step replaces its set, or when the slot is taken again before it (a removal
  /// does not look them up: the step's swap forgets them for free).
  size_t freedSinceStep = 0;

  uint8_t Meta(uint32_t slot) const { return uint8_t(info[slot].shapeAndMeta); }
  void SetMeta(uint32_t slot, uint8_t meta) { info[slot].shapeAndMeta = (info[slot].shapeAndMeta & ~0xffu) | meta; }
  uint32_t Shape(uint32_t slot) const { return info[slot].shapeAndMeta >> 8; }
  void SetShape(uint32_t slot, uint32_t shape) { info[slot].shapeAndMeta = (shape << 8) | Meta(slot); }

  uint32_t Allocate() {
    ++live;
    if (!freeSlots.empty()) {
      const uint32_t slot = freeSlots.back();
      freeSlots.pop_back();
      return slot;
    }
    volume.emplace_back();
    info.emplace_back();
    // Room for every slot to come back: removing bodies during play never grows the list.
    if (freeSlots.capacity() < info.capacity()) freeSlots.reserve(info.capacity());
    return uint32_t(info.size() - 1);
  }
  bool Alive(uint32_t slot, uint32_t gen) const {
    return slot < info.size() && FilingOf(Meta(slot)) != Filing::Free && info[slot].generation == gen;
  }
  /// Drops the spare capacity of a bulk load.
  void ShrinkToFit() {
    volume.shrink_to_fit();
    info.shrink_to_fit();
    freeSlots.reserve(info.capacity());
  }
  size_t MemoryBytes() const { return Bytes(volume) + Bytes(info) + Bytes(freeSlots) + shapes.MemoryBytes(); }
};

/// Pair keys (never 0) in open addressing with linear probing, at most half full. Keeps
/// its table between steps, so the steady state allocates nothing; membership tests run
/// without the mispredicted branches a sort of random keys has.
class PairSet {
 public:
  size_t Size() const { return count_; }
  size_t MemoryBytes() const { return Bytes(slots_); }

  void Clear() {
    if (count_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), 0);
    count_ = 0;
  }
  bool Contains(uint64_t key) const {
    if (slots_.empty()) return false;
    for (size_t i = Slot(key);; i = (i + 1) & Mask()) {
      if (slots_[i] == key) return true;
      if (slots_[i] == 0) return false;
    }
  }
  /// False when the key was there already.
  bool Insert(uint64_t key) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Slot(key);
    for (; slots_[i] != 0; i = (i + 1) & Mask()) {
      if (slots_[i] == key) return false;
    }
    slots_[i] = key;
    ++count_;
    return true;
  }
  bool Erase(uint64_t key) {
    if (slots_.empty()) return false;
    size_t i = Slot(key);
    for (; slots_[i] != key; i = (i + 1) & Mask()) {
      if (slots_[i] == 0) return false;
    }
    // Shift later members of the probe run back so no lookup stops early.
    for (size_t j = (i + 1) & Mask(); slots_[j] != 0; j = (j + 1) & Mask()) {
      const size_t home = Slot(slots_[j]);
      const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (!stays) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = 0;
    --count_;
    return true;
  }
  template <class F>
  void EraseIf(F pred) {
    std::vector<uint64_t> keep;
    for (uint64_t k : slots_) {
      if (k != 0 && !pred(k)) keep.push_back(k);
    }
    Clear();
    for (uint64_t k : keep) Insert(k);
  }

 private:
  size_t Mask() const { return slots_.size() - 1; }
  size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  void Grow() {
    std::vector<uint64_t> old = std::move(slots_);
    const size_t size = std::max<size_t>(64, old.size() * 2);
    slots_.assign(size, 0);
    shift_ = 64 - std::countr_zero(size);
    count_ = 0;
    for (uint64_t k : old) {
      if (k != 0) Insert(k);
    }
  }

  std::vector<uint64_t> slots_;
  int shift_ = 64;
  size_t count_ = 0;
};

using PrimitiveShape = std::variant<SphereShape, BoxShape, CapsuleShape>;

struct MovingBody {
  Volume volume;
  Aabb bounds;
  /// Bounds at the last step: a pair recorded then had overlapping bounds.
  Aabb stepBounds;
  PrimitiveShape shape;
  uint64_t user = 0;
  uint32_t generation = 0;
  uint8_t layer = 0;
  bool trigger = false;
  bool alive = false;
};

struct MeshBody {
  uint64_t user = 0;
  uint32_t generation = 0;
  uint8_t layer = 0;
  bool trigger = false;
  bool alive = false;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Validation

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vector3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

/// Builds error texts that say which call and which body went wrong.
struct Context {
  const char* call;
  uint64_t user;

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::invalid_argument(fmt::format("physics::World::{} (body with user value {}): {}", call, user, what));
  }
};

std::string Text(const Vector3& v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }

Pose CheckedPose(const Pose& pose, const Context& ctx) {
  if (!Finite(pose.position)) ctx.Fail("pose.position " + Text(pose.position) + " is not finite");
  if (!Finite(pose.scale)) ctx.Fail("pose.scale " + Text(pose.scale) + " is not finite");
  const Quaternion& q = pose.rotation;
  const float len = glm::length(q);
  if (!Finite(len) || len < 1e-6f) {
    ctx.Fail(fmt::format("pose.rotation ({}, {}, {}, {}) is zero or not finite", q.w, q.x, q.y, q.z));
  }
  Pose p = pose;
  // Leave a rotation that is already unit alone, so callers who keep their own copy of the
  // geometry get the very same numbers.
  if (std::fabs(len - 1.0f) > 1e-5f) p.rotation = q / len;
  return p;
}

void CheckShape(const SphereShape& s, const Context& ctx) {
  if (!Finite(s.radius) || s.radius < 0.0f) ctx.Fail(fmt::format("sphere radius {} is negative or not finite", s.radius));
  if (!Finite(s.center)) ctx.Fail("sphere center " + Text(s.center) + " is not finite");
}
void CheckShape(const BoxShape& s, const Context& ctx) {
  const Vector3& h = s.halfExtents;
  if (!Finite(h) || h.x < 0.0f || h.y < 0.0f || h.z < 0.0f) {
    ctx.Fail("box halfExtents " + Text(h) + " are negative or not finite");
  }
  if (!Finite(s.center)) ctx.Fail("box center " + Text(s.center) + " is not finite");
}
void CheckShape(const CapsuleShape& s, const Context& ctx) {
  if (!Finite(s.radius) || s.radius < 0.0f) ctx.Fail(fmt::format("capsule radius {} is negative or not finite", s.radius));
  if (!Finite(s.height) || s.height < 0.0f) ctx.Fail(fmt::format("capsule height {} is negative or not finite", s.height));
  if (uint8_t(s.axis) > 2) ctx.Fail(fmt::format("capsule axis {} is not X, Y or Z", int(s.axis)));
  if (!Finite(s.center)) ctx.Fail("capsule center " + Text(s.center) + " is not finite");
}

void CheckMeshPose(const MeshShapeRef& mesh, const Pose& pose, const Context& ctx) {
  const Vector3& s = pose.scale;
  if (!(s.x > 0.0f && s.y > 0.0f && s.z > 0.0f)) {
    ctx.Fail(fmt::format("mesh '{}' needs a positive scale on every axis, got {}", mesh->Name(), Text(s)));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] World::Impl

struct World::Impl {
  explicit Impl(const WorldSettings& s) : settings(s), grid(CheckedCellSize(s.cellSize)) {
    // The candidates of a step: sized for a crowd of blades in dense hair from the start,
    // so a step that meets more hair than any before does not grow it mid-match.
    candidates.reserve(4096);
    meshes.SetGridRays(s.meshRayGrid);
  }

  static float CheckedCellSize(float cellSize) {
    if (!Finite(cellSize) || !(cellSize > 0.0f)) {
      throw std::invalid_argument(
          fmt::format("physics::World: settings.cellSize {} must be a positive finite number", cellSize));
    }
    return cellSize;
  }

  /// Calls `f(pool)` with the static pool of `kind` (one of the three static kinds).
  template <class F>
  decltype(auto) WithStatic(Kind kind, F&& f) {
    switch (kind) {
      case kStaticSphere: return f(spheres);
      case kStaticCapsule: return f(capsules);
      default: return f(boxes);
    }
  }
  template <class F>
  decltype(auto) WithStatic(Kind kind, F&& f) const {
    switch (kind) {
      case kStaticSphere: return f(spheres);
      case kStaticCapsule: return f(capsules);
      default: return f(boxes);
    }
  }

  Aabb StaticBounds(uint32_t handle) const {
    return WithStatic(KindOf(handle), [&](const auto& pool) { return Bounds(pool.volume[SlotOf(handle)]); });
  }
  uint8_t StaticMeta(uint32_t handle) const {
    return WithStatic(KindOf(handle), [&](const auto& pool) { return pool.Meta(SlotOf(handle)); });
  }
  void SetFiling(uint32_t handle, Filing f) {
    WithStatic(KindOf(handle), [&](auto& pool) {
      const uint32_t slot = SlotOf(handle);
      pool.SetMeta(slot, WithFiling(pool.Meta(slot), f));
    });
  }

  void CountStatic(uint8_t meta, int delta) {
    const int layer = LayerOf(meta);
    if ((staticLayerCount[layer] += delta) > 0) {
      staticLayers |= LayerBit(layer);
    } else {
      staticLayers &= ~LayerBit(layer);
    }
    if (IsTrigger(meta)) return;
    if ((staticSolidLayerCount[layer] += delta) > 0) {
      staticSolidLayers |= LayerBit(layer);
    } else {
      staticSolidLayers &= ~LayerBit(layer);
    }
  }

  BodyId IdOf(uint32_t handle) const {
    const uint32_t slot = SlotOf(handle);
    switch (KindOf(handle)) {
      case kMoving: return {handle, moving[slot].generation};
      case kMesh: return {handle, meshBodies[slot].generation};
      default: return {handle, WithStatic(KindOf(handle), [&](const auto& pool) { return pool.info[slot].generation; })};
    }
  }
  uint64_t UserOf(uint32_t handle) const {
    const uint32_t slot = SlotOf(handle);
    switch (KindOf(handle)) {
      case kMoving: return moving[slot].user;
      case kMesh: return meshBodies[slot].user;
      default: return WithStatic(KindOf(handle), [&](const auto& pool) { return pool.info[slot].user; });
    }
  }
  bool Alive(BodyId id) const {
    if (id.IsNull()) return false;
    const uint32_t slot = SlotOf(id.index);
    switch (KindOf(id.index)) {
      case kStaticSphere: return spheres.Alive(slot, id.generation);
      case kStaticCapsule: return capsules.Alive(slot, id.generation);
      case kStaticBox: return boxes.Alive(slot, id.generation);
      case kMoving: return slot < moving.size() && moving[slot].alive && moving[slot].generation == id.generation;
      case kMesh:
        return slot < meshBodies.size() && meshBodies[slot].alive && meshBodies[slot].generation == id.generation;
      default: return false;
    }
  }

  /// Asks for the geometry of grid item `item` (see prefetch.h for why it is forced inline).
  SHEARBALL_ALWAYS_INLINE void PrefetchCandidate(uint32_t item) const {
    const uint32_t slot = item & (kMaxStaticSlots - 1);
    switch (item >> kItemSlotBits) {
      case 0: PrefetchRecord(spheres.volume.data() + slot, sizeof(SphereVolume)); break;
      case 1: PrefetchRecord(capsules.volume.data() + slot, sizeof(CapsuleVolume)); break;
      default: PrefetchRecord(boxes.volume.data() + slot, sizeof(BoxVolume)); break;
    }
  }

  /// Exact tests of moving body `m` (handle `self`, volume `mv`) against the grid
  /// candidates; overlapping pairs go to `current`.
  template <class MV>
  void TestCandidates(const MovingBody& m, uint32_t self, const MV& mv) {
    const size_t n = candidates.size();
    const uint32_t* items = candidates.data();
    // Geometry of the candidates is scattered over megabytes: ask for it a few
    // candidates ahead so the misses overlap.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < std::min(n, kAhead); ++i) PrefetchCandidate(items[i]);
    // Pass 1, without branches on the data: keep the candidates whose bounds overlap.
    uint32_t* kept = candidates.data();
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) PrefetchCandidate(items[i + kAhead]);
      const uint32_t item = items[i];
      const uint32_t slot = item & (kMaxStaticSlots - 1);
      Aabb b;
      switch (item >> kItemSlotBits) {
        case 0: b = Bounds(spheres.volume[slot]); break;
        case 1: b = Bounds(capsules.volume[slot]); break;
        default: {
          // Any box around the volume will do here; the bounding sphere's needs no matrix.
          const BoxVolume& v = boxes.volume[slot];
          const Vector3 reach(glm::length(v.halfExtents));
          b = {v.center - reach, v.center + reach};
          break;
        }
      }
      kept[k] = item;
      k += m.bounds.Overlaps(b);
    }
    // Pass 2: exact tests on the few left (their records are in cache now).
    for (size_t i = 0; i < k; ++i) {
      const uint32_t handle = HandleOfItem(kept[i]);
      WithStatic(KindOf(handle), [&](const auto& pool) {
        const uint32_t s = SlotOf(handle);
        if (!m.trigger && !IsTrigger(pool.Meta(s))) return;
        if (Overlaps(mv, pool.volume[s])) current.push_back(PairKey(self, handle));
      });
    }
  }

  void FileStatic(uint32_t handle);
  void UnfileStatic(uint32_t handle);
  /// Takes a static body out of the grid or the large list, its record already read.
  void Unfile(uint32_t handle, uint8_t meta, const Aabb& bounds);
  /// Takes static `slot` (handle `handle`) out of the grid and frees its record, reading
  /// its meta and bounds once. Its remembered pairs stay until the next step or until the
  /// slot is taken again (`freedSinceStep`).
  template <class Pool>
  void RemoveStatic(Pool& pool, uint32_t handle) {
    const uint32_t slot = SlotOf(handle);
    const uint32_t shapeAndMeta = pool.info[slot].shapeAndMeta;
    const auto meta = uint8_t(shapeAndMeta);
    Unfile(handle, meta, Bounds(pool.volume[slot]));
    CountStatic(meta, -1);
    pool.shapes.Release(shapeAndMeta >> 8);
    pool.SetMeta(slot, 0);  // Filing::Free
    pool.freeSlots.push_back(slot);
    ++pool.freedSinceStep;
    --pool.live;
  }
  /// Forgets the remembered pairs of the static last at `slot` of `pool`, from the bounds
  /// its record still holds (called before the slot is taken again).
  template <class Pool>
  void ForgetFreedPairs(const Pool& pool, Kind kind, uint32_t slot) {
    ForgetStaticPairs(MakeHandle(kind, slot), Bounds(pool.volume[slot]));
  }
  /// Forgets the pairs of every static freed since the last step (for `Stats`).
  void ForgetAllFreedPairs() {
    auto forget = [&](auto& pool, Kind kind) {
      const size_t n = pool.freeSlots.size();
      for (size_t i = n - pool.freedSinceStep; i < n; ++i) ForgetFreedPairs(pool, kind, pool.freeSlots[i]);
      pool.freedSinceStep = 0;
    };
    forget(spheres, kStaticSphere);
    forget(capsules, kStaticCapsule);
    forget(boxes, kStaticBox);
  }
  void ForgetStaticPairs(uint32_t handle, const Aabb& box);
  void FlushPending();
  void RebuildGrid();
  void ForgetPairs(uint32_t handle);

  WorldSettings settings;
  SpatialGrid grid;
  MeshWorld meshes;
  StaticPool<SphereVolume, SphereShape> spheres;
  StaticPool<CapsuleVolume, CapsuleShape> capsules;
  StaticPool<BoxVolume, BoxShape> boxes;
  std::vector<MovingBody> moving;
  std::vector<uint32_t> movingFree;
  size_t movingLive = 0;
  std::vector<MeshBody> meshBodies;
  std::vector<uint32_t> meshFree;
  /// Statics waiting to be filed in the grid (filed in bulk before the next query).
  std::vector<uint32_t> pending;
  /// Statics too large for the grid: every query tests them one by one.
  std::vector<uint32_t> large;
  int staticLayerCount[kLayerCount] = {};
  int staticSolidLayerCount[kLayerCount] = {};
  LayerMask staticLayers = 0;
  LayerMask staticSolidLayers = 0;
  /// Scratch list of one moving body's grid candidates.
  std::vector<uint32_t> candidates;
  /// Overlapping pairs found in this step, in the order found.
  std::vector<uint64_t> current;
  /// The same as a set, and the set of the previous step.
  PairSet currentSet;
  PairSet previousSet;
  /// Keys of the pairs that began, sorted for the report.
  std::vector<uint64_t> begunKeys;
};

World::World(const WorldSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
World::~World() = default;
World::World(World&&) noexcept = default;
World& World::operator=(World&&) noexcept = default;

const WorldSettings& World::Settings() const { return impl_->settings; }

// ---------------------------------------------------------------------------------------
// [SECTION] Bodies

BodyId World::Add(const BodyDesc& desc) {
  Impl& w = *impl_;
  const Context ctx{"Add", desc.userValue};
  if (desc.layer < 0 || desc.layer >= kLayerCount) ctx.Fail(fmt::format("layer {} is outside 0..31", desc.layer));
  if (desc.motion != Motion::Static && desc.motion != Motion::Moving) ctx.Fail("motion is neither Static nor Moving");
  const Pose pose = CheckedPose(desc.pose, ctx);
  const auto layer = uint8_t(desc.layer);

  if (const auto* mesh = std::get_if<MeshShapeRef>(&desc.shape)) {
    if (!*mesh) ctx.Fail("mesh shape is null");
    CheckMeshPose(*mesh, pose, ctx);
    uint32_t slot;
    if (!w.meshFree.empty()) {
      slot = w.meshFree.back();
      w.meshFree.pop_back();
    } else {
      slot = uint32_t(w.meshBodies.size());
      w.meshBodies.emplace_back();
    }
    w.meshes.Add(slot, *mesh, pose, desc.layer, desc.isTrigger);
    MeshBody& b = w.meshBodies[slot];
    b = {desc.userValue, NextGeneration(b.generation), layer, desc.isTrigger, true};
    return {MakeHandle(kMesh, slot), b.generation};
  }

  const PrimitiveShape shape = std::visit(
      [&](const auto& s) -> PrimitiveShape {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, MeshShapeRef>) {
          return {};  // handled above
        } else {
          CheckShape(s, ctx);
          return s;
        }
      },
      desc.shape);

  if (desc.motion == Motion::Moving) {
    uint32_t slot;
    if (!w.movingFree.empty()) {
      slot = w.movingFree.back();
      w.movingFree.pop_back();
    } else {
      slot = uint32_t(w.moving.size());
      if (slot > kSlotMask) ctx.Fail("too many moving bodies");
      w.moving.emplace_back();
    }
    MovingBody& b = w.moving[slot];
    b.shape = shape;
    b.volume = std::visit([&](const auto& s) -> Volume { return MakeVolume(s, pose); }, shape);
    b.bounds = Bounds(b.volume);
    b.stepBounds = b.bounds;
    b.user = desc.userValue;
    b.generation = NextGeneration(b.generation);
    b.layer = layer;
    b.trigger = desc.isTrigger;
    b.alive = true;
    ++w.movingLive;
    return {MakeHandle(kMoving, slot), b.generation};
  }

  const Kind kind = std::holds_alternative<SphereShape>(shape)    ? kStaticSphere
                    : std::holds_alternative<CapsuleShape>(shape) ? kStaticCapsule
                                                                  : kStaticBox;
  return w.WithStatic(kind, [&](auto& pool) -> BodyId {
    using Pool = std::decay_t<decltype(pool)>;
    using S = std::decay_t<decltype(pool.shapes[0])>;
    static_assert(std::is_same_v<Pool, StaticPool<decltype(MakeVolume(S{}, pose)), S>>);
    if (pool.info.size() >= kMaxStaticSlots && pool.freeSlots.empty()) {
      ctx.Fail(fmt::format("more than {} static bodies of one shape kind", kMaxStaticSlots));
    }
    if (pool.freedSinceStep > 0) {
      // The slot about to be reused was freed since the last step: its old pairs must not
      // pass for the new body's.
      --pool.freedSinceStep;
      w.ForgetFreedPairs(pool, kind, pool.freeSlots.back());
    }
    const uint32_t slot = pool.Allocate();
    const S& s = std::get<S>(shape);
    pool.volume[slot] = MakeVolume(s, pose);
    StaticInfo& info = pool.info[slot];
    info.user = desc.userValue;
    info.generation = NextGeneration(info.generation);
    info.shapeAndMeta = (pool.shapes.Acquire(s) << 8) | MakeMeta(layer, desc.isTrigger, Filing::Pending);
    w.CountStatic(pool.Meta(slot), +1);
    const uint32_t handle = MakeHandle(kind, slot);
    w.pending.push_back(handle);
    return {handle, info.generation};
  });
}

bool World::Remove(BodyId id) {
  Impl& w = *impl_;
  if (!w.Alive(id)) return false;
  const uint32_t slot = SlotOf(id.index);
  switch (const Kind kind = KindOf(id.index)) {
    case kMoving:
      w.moving[slot].alive = false;
      w.movingFree.push_back(slot);
      --w.movingLive;
      break;
    case kMesh:
      w.meshes.Remove(slot);
      w.meshBodies[slot].alive = false;
      w.meshFree.push_back(slot);
      break;
    default:
      w.WithStatic(kind, [&](auto& pool) { w.RemoveStatic(pool, id.index); });
      return true;  // its pairs are forgotten lazily (see `freedSinceStep`)
  }
  w.ForgetPairs(id.index);
  return true;
}

void World::PrefetchRemovals(const std::vector<ContactPair>& pairs, int stage) const {
  const Impl& w = *impl_;
  for (const ContactPair& p : pairs) {
    const Kind kind = KindOf(p.a.index);
    if (kind == kMoving || kind == kMesh || !w.Alive(p.a)) continue;
    const uint32_t handle = p.a.index;
    if (FilingOf(w.StaticMeta(handle)) != Filing::Grid) continue;
    w.grid.PrefetchRemoval(w.StaticBounds(handle), stage);
  }
}

void World::SetPose(BodyId id, const Pose& newPose) {
  Impl& w = *impl_;
  if (!w.Alive(id)) {
    throw std::invalid_argument(fmt::format(
        "physics::World::SetPose: body (index {:#x}, generation {}) was removed or never existed", id.index,
        id.generation));
  }
  const uint32_t slot = SlotOf(id.index);
  const Context ctx{"SetPose", w.UserOf(id.index)};
  const Pose pose = CheckedPose(newPose, ctx);
  switch (const Kind kind = KindOf(id.index)) {
    case kMoving: {
      MovingBody& b = w.moving[slot];
      b.volume = std::visit([&](const auto& s) -> Volume { return MakeVolume(s, pose); }, b.shape);
      b.bounds = Bounds(b.volume);
      break;
    }
    case kMesh:
      // The mesh world holds the shape; the check needs it for the error text only.
      if (!(pose.scale.x > 0.0f && pose.scale.y > 0.0f && pose.scale.z > 0.0f)) {
        ctx.Fail("a mesh needs a positive scale on every axis, got " + Text(pose.scale));
      }
      w.meshes.SetPose(slot, pose);
      break;
    default: {
      const bool wasFiled = FilingOf(w.StaticMeta(id.index)) != Filing::Pending;
      w.UnfileStatic(id.index);
      w.WithStatic(kind, [&](auto& pool) { pool.volume[slot] = MakeVolume(pool.shapes[pool.Shape(slot)], pose); });
      w.SetFiling(id.index, Filing::Pending);
      if (wasFiled) w.pending.push_back(id.index);
      break;
    }
  }
}

bool World::IsValid(BodyId id) const { return impl_->Alive(id); }

uint64_t World::UserValue(BodyId id) const {
  if (!impl_->Alive(id)) {
    throw std::invalid_argument(fmt::format(
        "physics::World::UserValue: body (index {:#x}, generation {}) was removed or never existed", id.index,
        id.generation));
  }
  return impl_->UserOf(id.index);
}

size_t World::BodyCount() const {
  const Impl& w = *impl_;
  return w.spheres.live + w.capsules.live + w.boxes.live + w.movingLive + w.meshes.Count();
}

void World::Impl::ForgetPairs(uint32_t handle) {
  // Meshes take part in ray casts only; a removed static's pairs go lazily (see
  // `freedSinceStep`).
  if (KindOf(handle) != kMoving) return;
  previousSet.EraseIf([handle](uint64_t key) { return uint32_t(key >> 32) == handle || uint32_t(key) == handle; });
}

void World::Impl::ForgetStaticPairs(uint32_t handle, const Aabb& box) {
  // A static only pairs with moving bodies, and only with those whose bounds met its own
  // in the last step: look those pairs up directly.
  for (uint32_t slot = 0; slot < moving.size(); ++slot) {
    const MovingBody& m = moving[slot];
    if (m.alive && m.stepBounds.Overlaps(box)) previousSet.Erase(PairKey(handle, MakeHandle(kMoving, slot)));
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Grid filing

void World::Impl::FileStatic(uint32_t handle) {
  const Aabb box = StaticBounds(handle);
  if (grid.Insert(GridItem(handle), box)) {
    SetFiling(handle, Filing::Grid);
  } else {
    large.push_back(handle);
    SetFiling(handle, Filing::Large);
  }
}

void World::Impl::UnfileStatic(uint32_t handle) {
  const uint8_t meta = StaticMeta(handle);
  Unfile(handle, meta, FilingOf(meta) == Filing::Grid ? StaticBounds(handle) : Aabb{});
}

void World::Impl::Unfile(uint32_t handle, uint8_t meta, const Aabb& bounds) {
  switch (FilingOf(meta)) {
    case Filing::Grid: {
      [[maybe_unused]] const bool found = grid.Remove(GridItem(handle), bounds);
      break;
    }
    case Filing::Large:
      std::erase(large, handle);
      break;
    default:
      break;  // a pending entry is skipped when its body is no longer pending
  }
}

void World::Impl::RebuildGrid() {
  std::vector<SpatialGrid::Item> items;
  items.reserve(spheres.live + capsules.live + boxes.live);
  auto collect = [&](const auto& pool, Kind kind) {
    for (uint32_t slot = 0; slot < pool.info.size(); ++slot) {
      if (FilingOf(pool.Meta(slot)) == Filing::Free) continue;
      items.push_back({GridItem(MakeHandle(kind, slot)), Bounds(pool.volume[slot])});
    }
  };
  collect(spheres, kStaticSphere);
  collect(capsules, kStaticCapsule);
  collect(boxes, kStaticBox);
  // A bulk build follows a level load: give back the growth slack of the pools.
  spheres.ShrinkToFit();
  capsules.ShrinkToFit();
  boxes.ShrinkToFit();
  large.clear();
  grid.Rebuild(items, large);
  for (const SpatialGrid::Item& item : items) SetFiling(HandleOfItem(item.item), Filing::Grid);
  for (uint32_t& refused : large) {
    refused = HandleOfItem(refused);
    SetFiling(refused, Filing::Large);
  }
}

void World::Impl::FlushPending() {
  if (pending.empty()) return;
  const size_t statics = spheres.live + capsules.live + boxes.live;
  // Many new bodies (a level being loaded): one tight bulk build beats filing one by one.
  if (pending.size() * 4 > statics) {
    RebuildGrid();
  } else {
    for (uint32_t handle : pending) {
      if (FilingOf(StaticMeta(handle)) == Filing::Pending) FileStatic(handle);
    }
    if (grid.Slack() > grid.EntryCount() + 4096) grid.Compact();
  }
  pending.clear();
  if (pending.capacity() > 4096) pending.shrink_to_fit();
}

// ---------------------------------------------------------------------------------------
// [SECTION] Ray casts

std::optional<RayHit> World::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                     LayerMask layerMask, TriggerQuery triggers) const {
  Impl& w = *impl_;
  const float len = glm::length(direction);
  if (!Finite(origin) || !Finite(len) || !(len > 0.0f) || !(maxDistance > 0.0f)) return std::nullopt;
  const Vector3 dir = std::fabs(len - 1.0f) <= 1e-6f ? direction : direction / len;
  const bool ignoreTriggers = triggers == TriggerQuery::Ignore;

  std::optional<RayHit> best;
  float bestDistance = maxDistance;
  auto take = [&](uint32_t handle, float distance, const Vector3& normal, int32_t triangle) {
    best = RayHit{origin + dir * distance, normal, distance, w.IdOf(handle), w.UserOf(handle), triangle};
    bestDistance = distance;
  };

  if (w.meshes.Count() > 0) {
    if (auto hit = w.meshes.Raycast(origin, dir, bestDistance, layerMask, ignoreTriggers)) {
      take(MakeHandle(kMesh, hit->slot), hit->distance, hit->normal, hit->triangle);
    }
  }

  for (uint32_t slot = 0; slot < w.moving.size(); ++slot) {
    const MovingBody& b = w.moving[slot];
    if (!b.alive || !(layerMask & LayerBit(b.layer)) || (ignoreTriggers && b.trigger)) continue;
    if (auto hit = physics::Raycast(b.volume, origin, dir, bestDistance); hit && (!best || hit->distance < bestDistance)) {
      take(MakeHandle(kMoving, slot), hit->distance, hit->normal, -1);
    }
  }

  if (((ignoreTriggers ? w.staticSolidLayers : w.staticLayers) & layerMask) == 0) return best;
  w.FlushPending();
  auto testStatic = [&](uint32_t handle) {
    w.WithStatic(KindOf(handle), [&](const auto& pool) {
      const uint32_t slot = SlotOf(handle);
      const uint8_t meta = pool.Meta(slot);
      if (!(layerMask & LayerBit(LayerOf(meta))) || (ignoreTriggers && IsTrigger(meta))) return;
      if (auto hit = physics::Raycast(pool.volume[slot], origin, dir, bestDistance);
          hit && (!best || hit->distance < bestDistance)) {
        take(handle, hit->distance, hit->normal, -1);
      }
    });
  };
  for (uint32_t handle : w.large) testStatic(handle);
  w.grid.WalkRay(origin, dir, bestDistance, [&](const uint32_t* begin, const uint32_t* end) {
    for (const uint32_t* e = begin; e != end; ++e) testStatic(HandleOfItem(SpatialGrid::ItemOf(*e)));
    return bestDistance;
  });
  return best;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Step

void World::Step(std::vector<ContactPair>& begun) {
  Impl& w = *impl_;
  begun.clear();
  w.FlushPending();
  w.current.clear();

  for (uint32_t slot = 0; slot < w.moving.size(); ++slot) {
    MovingBody& m = w.moving[slot];
    if (!m.alive) continue;
    m.stepBounds = m.bounds;
    const uint32_t self = MakeHandle(kMoving, slot);
    w.candidates.clear();
    w.grid.Gather(m.bounds, w.candidates);
    for (uint32_t handle : w.large) w.candidates.push_back(GridItem(handle));
    std::visit([&](const auto& mv) { w.TestCandidates(m, self, mv); }, m.volume);
  }
  // Moving pairs are few: all against all.
  for (uint32_t i = 0; i < w.moving.size(); ++i) {
    const MovingBody& a = w.moving[i];
    if (!a.alive) continue;
    for (uint32_t j = i + 1; j < w.moving.size(); ++j) {
      const MovingBody& b = w.moving[j];
      if (!b.alive || !(a.trigger || b.trigger) || !a.bounds.Overlaps(b.bounds)) continue;
      if (Overlaps(a.volume, b.volume)) w.current.push_back(PairKey(MakeHandle(kMoving, i), MakeHandle(kMoving, j)));
    }
  }

  w.currentSet.Clear();
  w.begunKeys.clear();
  for (const uint64_t key : w.current) {
    if (w.currentSet.Insert(key) && !w.previousSet.Contains(key)) w.begunKeys.push_back(key);
  }
  std::sort(w.begunKeys.begin(), w.begunKeys.end());
  for (const uint64_t key : w.begunKeys) {
    const auto a = uint32_t(key >> 32);
    const auto b = uint32_t(key);
    begun.push_back({w.IdOf(a), w.IdOf(b), w.UserOf(a), w.UserOf(b)});
  }
  std::swap(w.previousSet, w.currentSet);
  // The set just dropped held the pairs of statics removed since the step before.
  w.spheres.freedSinceStep = 0;
  w.capsules.freedSinceStep = 0;
  w.boxes.freedSinceStep = 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Statistics

WorldStats World::Stats() const {
  Impl& w = *impl_;
  w.FlushPending();
  w.ForgetAllFreedPairs();
  WorldStats s;
  s.staticBodies = w.spheres.live + w.capsules.live + w.boxes.live;
  s.movingBodies = w.movingLive;
  s.meshBodies = w.meshes.Count();
  s.gridCells = w.grid.CellCount();
  s.gridEntries = w.grid.EntryCount();
  s.largeStatics = w.large.size();
  s.trackedPairs = w.previousSet.Size();
  s.staticBytes = w.spheres.MemoryBytes() + w.capsules.MemoryBytes() + w.boxes.MemoryBytes() + Bytes(w.large) +
                  Bytes(w.pending);
  s.gridBytes = w.grid.MemoryBytes();
  s.otherBytes = Bytes(w.moving) + Bytes(w.movingFree) + Bytes(w.meshBodies) + Bytes(w.meshFree) +
                 w.meshes.MemoryBytes() + Bytes(w.current) + w.currentSet.MemoryBytes() +
                 w.previousSet.MemoryBytes() + Bytes(w.begunKeys) + Bytes(w.candidates);
  return s;
}

}  // namespace platform::physics
