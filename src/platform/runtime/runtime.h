#pragma once
/// The runtime: one instance drives the frames of one game (or one test).
///
/// It owns the loaded scenes, the clocks, the routine scheduler, the wall-clock timers,
/// input, the random source and the stored settings. Nothing of it is global: two
/// runtimes can live in one process. Code that has no component at hand (the scene-wide
/// singleton lookup, typed stored properties) reaches the runtime through `Current()`.
///
/// Frame phases of `Tick`, in order (docs/runtime.md):
///   0 advance the clocks          5 frame moments (OnUpdate)
///   1 apply a pending scene load  6 resume routines waiting for frames or seconds; due
///   2 read input                    wall-clock callbacks
///   3 physics steps               7 after-frame moments (OnLateUpdate)
///   4 first-frame moments         8 draw (window only)
///     (OnStart)                   9 resume end-of-frame waits
///                                10 release destroyed objects
/// A pending load whose scene is not ready yet (`SetSceneReady`) holds the frame: phase 8 only.

#include "platform/input/input.h"
#include "platform/random/random.h"
#include "platform/routine/scheduler.h"
#include "platform/scene/scene.h"
#include "platform/settings/settings.h"
#include "platform/time/clocks.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {

enum class RunMode {
  Play,       ///< the game runs: every component receives its moments
  Authoring,  ///< a scene is being authored: only components marked for it run
};

struct RuntimeOptions {
  RunMode mode = RunMode::Play;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  /// At most this many physics steps per frame (a long frame drops the rest).
  int maximumStepsPerFrame = 8;
  std::optional<uint64_t> seed;
  /// Folder of the stored settings; none: an in-memory store (tests).
  std::optional<std::filesystem::path> dataFolder;
  /// Wall clock for delayed callbacks; none: the machine's steady clock.
  const WallClock* wallClock = nullptr;
};

/// A platform service that lives beside a runtime and takes part in its frame phases
/// (the physics world, the UI's pointer dispatch). Made on first use by
/// `Runtime::Service<T>()`; services are called in the order they were made.
class RuntimeService {
 public:
  virtual ~RuntimeService() = default;
  /// Phase 2, after the frame's input events were applied.
  virtual void AfterInput(Runtime&) {}
  /// Phase 3, once per physics step after the OnPhysicsStep moments: collision, and
  /// trigger contacts that began through `Runtime::DeliverTriggerEnter`.
  virtual void CollisionStep(Runtime&, float /*fixedDeltaTime*/) {}
  /// A scene is about to be unloaded: before the OnDisabled and OnDestroyed moments of
  /// its components (a service may drop the scene's share at once instead of letting each
  /// component take its own part out).
  virtual void SceneUnloadBegins(Runtime&, Scene&) {}
  /// Before a scene's objects are released (its moments have run).
  virtual void SceneUnloading(Runtime&, Scene&) {}
};

namespace detail {
size_t NextServiceKey();
/// A small number per service type, the same for every runtime of the process.
template <class T>
size_t ServiceKey() {
  static const size_t key = NextServiceKey();
  return key;
}
}  // namespace detail

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// The runtime whose frame is running on this thread, else the one made current last.
  static Runtime* Current();
  /// Makes this runtime the current one of the thread (tests that drive two runtimes).
  void MakeCurrent();

  // ---- services --------------------------------------------------------------------
  const FrameTime& Time() const { return time_; }
  void SetTimeScale(float scale);
  InputState& Input() { return input_; }
  Random& GetRandom() { return random_; }
  Settings& GetSettings() { return *settings_; }
  WallTimers& Timers() { return timers_; }
  RoutineScheduler& Routines() { return routines_; }
  RunMode Mode() const { return options_.mode; }
  bool IsPlaying() const { return options_.mode == RunMode::Play; }
  /// Frames per second the window loop should aim for; -1 lets the platform decide.
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // ---- scenes ----------------------------------------------------------------------
  SceneCatalog& Catalog() { return catalog_; }
  /// Replaces the loaded scenes at the start of the next frame. Throws
  /// `std::invalid_argument` naming the scene when it is not in the build list.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  /// Loads the active scene again by its build index (next frame).
  void ReloadActiveScene();
  /// Builds the scene named `name` now, replacing the loaded ones (tools and tests).
  Scene& LoadSceneNow(std::string_view name);
  /// A new empty scene, loaded now beside nothing else (tests build scenes in code).
  Scene& CreateScene(std::string name);
  /// Last loaded scene; null before the first load.
  Scene* ActiveScene() const;
  /// The loaded scenes, the keep-across-loads scene last when it holds anything.
  std::vector<Scene*> LoadedScenes() const;
  bool HasPendingLoad() const { return pendingLoad_.has_value(); }
  /// Says whether a scene can be built yet (its file may arrive after the game started, as
  /// the browser build's later levels do).
  using SceneReady = std::function<bool(const SceneCatalog::Entry&)>;
  /// While `ready` says no for the scene of a pending load, every frame holds: the load
  /// waits, the clocks stand, no input, physics, moment, routine or timer runs; only the
  /// draw phase shows what is loaded. Input events that come meanwhile update where the
  /// pointer is and what is held, not presses. None (the default): loads are never held.
  void SetSceneReady(SceneReady ready) { sceneReady_ = std::move(ready); }
  /// True when the last frame held a load for a scene that is not ready yet.
  bool IsWaitingForScene() const { return waitingForScene_; }
  /// Scenes built so far (also counts reloads of the same scene): a watcher's way to see
  /// that a new scene stands where the old one did.
  uint64_t ScenesBuilt() const { return scenesBuilt_; }

  // ---- objects ---------------------------------------------------------------------
  /// Deep copy of `source` and its subtree, components and field values, under `parent`
  /// (or as a root of the active scene). References inside the copied subtree point to
  /// the copies. The copies are created and enabled inside this call.
  SceneObject& Instantiate(const SceneObject& source, Transform* parent = nullptr);
  SceneObject& Instantiate(const SceneObject& source, const Vector3& position, const Quaternion& rotation,
                           Transform* parent = nullptr);
  /// The object (and its subtree) reads as absent at once; OnDisabled and OnDestroyed
  /// run and the memory is released at the end of the frame.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  /// Destroys now, moments included (authoring tools; never from inside the object's own moments).
  void DestroyImmediate(SceneObject& object);
  void DestroyImmediate(Component& component);
  /// Keeps a root object (and its subtree) when scenes are replaced.
  void KeepAcrossLoads(SceneObject& root);

  /// Every component of type T (or derived) on an object active in its hierarchy, in the
  /// loaded scenes, in creation order (the order their components were added).
  template <class T>
  std::vector<T*> FindAllActive() {
    std::vector<T*> out;
    CollectActive(
        [](Component* c) -> bool { return dynamic_cast<T*>(c) != nullptr; },
        // `accepts` has checked the type: a cast down needs no second look (one across, to
        // an interface beside Component, still goes through the type information).
        [&out](Component* c) {
          if constexpr (requires { static_cast<T*>(c); }) {
            out.push_back(static_cast<T*>(c));
          } else {
            out.push_back(dynamic_cast<T*>(c));
          }
        });
    return out;
  }

  /// A type asked about by `FindAllActive` (its test of a component).
  using TypeQuestion = bool (*)(Component*);
  /// The types asked about so far, in the order first asked.
  std::vector<TypeQuestion> AskedTypes() const;
  /// Lists the components of these types from now on, as if each had been asked about:
  /// a runtime told them before it loads a level of 100,000 units spares a walk over all
  /// of them when the question first comes. Answers are the same either way.
  void Ask(const std::vector<TypeQuestion>& types);

  /// The same answer as `FindAllActive`, from a walk of the loaded scenes that keeps no
  /// list for T: for a type asked about once whose components are counted by the hundred
  /// thousand (a level's hair units), where the kept list would cost 8 bytes each for the
  /// rest of the run.
  template <class T>
  std::vector<T*> FindAllActiveUnlisted() {
    std::vector<T*> out;
    CollectActive(
        [](Component* c) -> bool { return dynamic_cast<T*>(c) != nullptr; },
        [&out](Component* c) { out.push_back(dynamic_cast<T*>(c)); }, false);
    return out;
  }

  // ---- frames ----------------------------------------------------------------------
  /// Runs one frame whose real length was `realDeltaSeconds`.
  void Tick(float realDeltaSeconds);
  /// Runs `count` frames of `realDeltaSeconds` each.
  void RunFrames(int count, float realDeltaSeconds = 1.0f / 60.0f);

  /// Components currently in a per-frame list (benchmarks and tests).
  size_t FrameHookCount(FrameHook hook) const;

  /// The service of type T of this runtime, made on first use (T needs a constructor
  /// taking `Runtime&`).
  /// Found by a per-type index: components ask for services on every cut.
  template <class T>
  T& Service() {
    const size_t key = detail::ServiceKey<T>();
    if (key < serviceByKey_.size() && serviceByKey_[key]) return static_cast<T&>(*serviceByKey_[key]);
    auto made = std::make_unique<T>(*this);
    T& ref = *made;
    // The constructor may have made other services: index after it ran.
    if (serviceByKey_.size() <= key) serviceByKey_.resize(key + 1, nullptr);
    serviceByKey_[key] = &ref;
    services_.push_back(std::move(made));
    return ref;
  }
  /// The service of type T (that exact type), or null when none was made.
  template <class T>
  T* FindService() const {
    const size_t key = detail::ServiceKey<T>();
    return key < serviceByKey_.size() ? static_cast<T*>(serviceByKey_[key]) : nullptr;
  }
  /// Draw phase (the window front end). Headless runs leave it empty.
  void SetDrawCallback(std::function<void()> draw) { draw_ = std::move(draw); }
  /// Called by the physics layer during its step: OnTriggerEnter of every live component
  /// of `object` with `other`.
  void DeliverTriggerEnter(SceneObject& object, Collider& other);

  /// Logs an exception that escaped a moment, naming the component and its object.
  void ReportException(const Component& component, const char* moment, const char* what);

  // ---- called by scene objects and components -------------------------------------
  void OnComponentAttached(Component& component);
  void OnActivationChanged(SceneObject& root);
  void OnEnabledChanged(Component& component);
  void SetFrameHookEnabled(Component& component, FrameHook hook, bool enabled);
  bool Participates(const Component& component) const;

 private:
  struct HookList {
    std::vector<Component*> items;
    size_t holes = 0;
  };

  static bool ShouldBeLive(const Component& c);
  void ApplyPendingLoad();
  bool PendingLoadWaits() const;
  void UnloadAll(bool keepPersistent);
  Scene& BuildScene(const SceneCatalog::Entry& entry);
  void FinishBuild(SceneObject& root);
  void CreateMoments(SceneObject& root);
  void RefreshLiveness(SceneObject& root, bool deactivating);
  void RefreshLivenessOfOne(SceneObject& object, bool deactivating);
  void SetLive(Component& c, bool live);
  void QueueStart(Component& c);
  void RunStarts();
  void RunHook(FrameHook hook);
  void AddToHook(Component& c, FrameHook hook);
  void RemoveFromHook(Component& c, FrameHook hook);
  /// Takes `c` out of every per-frame list it is in.
  void LeaveFrameLists(Component& c);
  /// Runs `c`'s OnDisabled, unless its type keeps the empty default.
  void CallOnDisabled(Component& c);
  /// Runs `c`'s OnDestroyed, unless its type keeps the empty default.
  void CallOnDestroyed(Component& c);
  /// Whether ending `c` runs nothing of its own: no routine to stop, no OnDisabled or
  /// OnDestroyed of its type's own (most of a level's components, settled in a walk).
  static bool EndsQuietly(const Component& c);
  /// Ends such a component: out of the per-frame lists, no longer live, ended.
  void EndQuietly(Component& c);
  void Compact(HookList& list, FrameHook hook);
  void RenumberHookSlots();
  void PhysicsSteps();
  void ReleaseDestroyed();
  void MarkDestroyed(SceneObject& object);
  void MarkDestroyed(Component& component);
  void ReleaseObjectTree(std::unique_ptr<SceneObject> object);
  void FreeComponentNow(SceneObject& owner, Component& component);
  struct Query;
  Query& QueryFor(TypeQuestion accepts);
  /// `f(object, component)` for every live component of the loaded scenes that `accepts`.
  template <class F>
  void ForEachOfType(TypeQuestion accepts, F&& f);
  void CollectActive(TypeQuestion accepts, const std::function<void(Component*)>& add, bool keepList = true);
  void PruneTypeLists();
  std::unique_ptr<SceneObject> CloneTree(const SceneObject& source, std::vector<std::pair<ObjectId, ObjectId>>& map);
  std::unique_ptr<SceneObject> Detach(SceneObject& object);

  template <class F>
  void Guarded(Component& c, const char* moment, F&& f);

  RuntimeOptions options_;
  FrameTime time_;
  SteadyWallClock steadyClock_;
  WallTimers timers_;
  RoutineScheduler routines_;
  InputState input_;
  Random random_;
  std::unique_ptr<Settings> settings_;
  SceneCatalog catalog_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> persistent_;
  std::optional<int> pendingLoad_;
  SceneReady sceneReady_;
  bool waitingForScene_ = false;
  std::vector<std::unique_ptr<RuntimeService>> services_;
  std::vector<RuntimeService*> serviceByKey_;
  std::function<void()> draw_;
  int targetFrameRate_ = -1;
  float physicsAccumulator_ = 0.0f;
  uint32_t nextSerial_ = 1;
  // Instantiate's map from originals to copies, kept between calls (a level makes
  // 200,000 copies); free again before any moment of a copy runs.
  std::vector<std::pair<ObjectId, ObjectId>> cloneMap_;
  uint64_t scenesBuilt_ = 0;

  HookList hooks_[kFrameHookCount];
  // The components in at least one list, by `Component::serialOrRow_`: their positions
  // there, and their creation serial meanwhile (most components of a level are in none,
  // so they do not carry these).
  struct HookRow {
    std::array<int32_t, kFrameHookCount> at{-1, -1, -1};
    uint32_t serial = 0;
  };
  std::vector<HookRow> hookSlots_;
  std::vector<int32_t> freeHookSlots_;
  /// A component's creation serial, listed or not.
  uint32_t SerialOf(const Component& c) const { return c.listed_ ? hookSlots_[c.serialOrRow_].serial : c.serialOrRow_; }
  int walking_[kFrameHookCount] = {0, 0, 0};
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> starting_;
  // A deque: a nested call that adds a level must not move the buffers of the calls
  // still walking theirs.
  std::deque<std::vector<Ref<Component>>> scratch_;
  static constexpr size_t kScratchKept = 4096;  // entries a buffer keeps between walks
  size_t scratchDepth_ = 0;
  // Objects without children and with at most this many components refresh without
  // collecting references (a hair unit has eight).
  static constexpr size_t kSmallWalk = 16;
  // Counts the releases of object and component memory (a walk that noted raw pointers
  // trusts them while this stands still).
  uint64_t frees_ = 0;
  std::vector<SceneObject*> destroyedObjects_;
  std::vector<Component*> destroyedComponents_;
  // FindAllActive's lists, one per type asked for, made by the first question (a walk of
  // the loaded scenes) and kept up to date as components appear. Types nobody asks for
  // (a level's 200,000 hair components) are listed nowhere.
  struct Query {
    TypeQuestion accepts;
    std::vector<Ref<Component>> refs;
  };
  std::vector<std::unique_ptr<Query>> queries_;
  // Per registered component type: the queries it belongs to, as of `queriesVersion`.
  struct TypeQueries {
    uint32_t version = 0;
    std::vector<Query*> queries;
  };
  std::vector<TypeQueries> queriesOfType_;
  uint32_t queriesVersion_ = 1;
  void ListInQueries(Component& c);
  Runtime* previousCurrent_ = nullptr;
};

}  // namespace platform
