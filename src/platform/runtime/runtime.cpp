#include "platform/runtime/runtime.h"

#include "platform/log/log.h"
#include "platform/runtime/startup.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <stdexcept>

namespace platform {

// ---------------------------------------------------------------------------
// [SECTION] Current runtime of the thread
// ---------------------------------------------------------------------------

namespace {
// The components of a tree collected into the reused buffer of one nesting level (moments
// may start walks of their own). The walk of a whole level gives its capacity back at the
// end, so no level's worth of buffer is kept.
class ComponentWalk {
 public:
  // Claims the buffer of the present nesting level and fills it through collect. A walk started
  // from inside a moment finds depth one higher and so leaves the outer list alone.
  template <class Collect>
  ComponentWalk(std::deque<std::vector<Ref<Component>>>& buffers, size_t& depth, size_t keep, Collect collect)
      : depth_(depth), keep_(keep) {
    // Growing a deque at its end keeps its elements in place, so the list_ pointers of outer walks
    // stay good. A vector of buffers could move them.
    if (depth == buffers.size()) buffers.emplace_back();
    list_ = &buffers[depth++];
    list_->clear();
    collect(*list_);
  }
  // Walks must end in the reverse order of their start, which scoped locals ensure. The entries
  // stay in the buffer until the level is used again; only a buffer grown past keep_ is freed
  // here.
  ~ComponentWalk() {
    --depth_;
    if (list_->capacity() > keep_) std::vector<Ref<Component>>().swap(*list_);
  }
  // A copy would lower the shared depth a second time when destroyed.
  ComponentWalk(const ComponentWalk&) = delete;
  ComponentWalk& operator=(const ComponentWalk&) = delete;
  const std::vector<Ref<Component>>& List() const { return *list_; }

 private:
  size_t& depth_;
  size_t keep_;
  std::vector<Ref<Component>>* list_;
};

// One stack per thread: a runtime made current on one thread is not seen by Current() on another.
std::vector<Runtime*>& CurrentStack() {
  thread_local std::vector<Runtime*> stack;
  return stack;
}
}  // namespace

Runtime* Runtime::Current() {
  auto& s = CurrentStack();
  return s.empty() ? nullptr : s.back();
}

// Moves this runtime to the top instead of pushing it twice. With A, B on the stack,
// A.MakeCurrent() gives B, A, and when A is destroyed B is current again.
void Runtime::MakeCurrent() {
  auto& s = CurrentStack();
  if (!s.empty() && s.back() == this) return;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.push_back(this);
}

namespace detail {
// Relaxed order is enough: callers need distinct numbers, and no other data is published through
// the counter.
size_t NextServiceKey() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

// ---------------------------------------------------------------------------
// [SECTION] Construction
// ---------------------------------------------------------------------------

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      timers_(options_.wallClock ? *options_.wallClock : steadyClock_),
      routines_(time_),
      random_(options_.seed),
      settings_(options_.dataFolder ? std::make_unique<Settings>(*options_.dataFolder) : std::make_unique<Settings>()) {
  time_.fixedDeltaTime = options_.fixedDeltaTime;
  time_.maximumDeltaTime = options_.maximumDeltaTime;
  for (HookList& l : hooks_) l.items.reserve(256);
  // On the stack before the startup hooks run, so that a hook calling Runtime::Current() gets this
  // runtime.
  CurrentStack().push_back(this);
  RunStartupHooks();
}

// Scenes go first because UnloadAll still calls the services and stops routines. The runtime
// leaves the stack last, so moments run during the unload can still find it through Current().
Runtime::~Runtime() {
  UnloadAll(/*keepPersistent=*/false);
  routines_.StopAll();
  serviceByKey_.clear();
  services_.clear();
  auto& s = CurrentStack();
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

// A negative scale counts as 0, which stops scaled time; unscaledTime goes on regardless.
void Runtime::SetTimeScale(float scale) { time_.timeScale = scale < 0.0f ? 0.0f : scale; }

// ---------------------------------------------------------------------------
// [SECTION] Moments and their error handling
// ---------------------------------------------------------------------------

void Runtime::ReportException(const Component& component, const char* moment, const char* what) {
  log::Error("{} in {}.{} on '{}': {}", "Exception", component.Type().name, moment,
             component.GetSceneObject().GetName().View(), what);
  // The line above keeps its fixed text; the place it happened gets a line of its own.
  log::Error("  in {}", DescribePlace(component));
}

// Keeps one failing moment from ending the walk that called it: the exception is logged and the
// caller goes on. Callers set their flags before the call, so a component whose OnCreated throws
// still counts as created and can go live.
template <class F>
void Runtime::Guarded(Component& c, const char* moment, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ReportException(c, moment, e.what());
  } catch (...) {
    ReportException(c, moment, "unknown exception");
  }
}

// While authoring, only types marked runsInAuthoring get OnCreated. The later moments depend on
// created_, so the other types stay silent altogether.
bool Runtime::Participates(const Component& component) const {
  return options_.mode == RunMode::Play || component.Type().runsInAuthoring;
}

// Inline: deactivating a cut unit asks it of each of the unit's components.
inline bool Runtime::ShouldBeLive(const Component& c) {
  return c.created_ && c.IsActiveAndEnabled() && c.GetScene() != nullptr;
}

void Runtime::OnComponentAttached(Component& c) {
  c.serialOrRow_ = nextSerial_++;  // a new component is in no list yet
  ListInQueries(c);
  Scene* scene = c.GetScene();
  if (!scene || scene->IsBuilding() || !Participates(c)) return;
  c.created_ = true;
  Guarded(c, "OnCreated", [&] { c.OnCreated(); });
  if (!c.IsDestroyed() && ShouldBeLive(c) && !c.wasLive_) SetLive(c, true);
}

void Runtime::SetLive(Component& c, bool live) {
  c.wasLive_ = live;
  if (live) {
    Guarded(c, "OnEnabled", [&] { c.OnEnabled(); });
    if (!c.wasLive_) return;  // OnEnabled switched it off again
    if (!c.started_) {
      QueueStart(c);
    } else {
      for (size_t h = 0; h < kFrameHookCount; ++h)
        if (c.hooksWanted_ & (1u << h)) AddToHook(c, static_cast<FrameHook>(h));
    }
  } else {
    LeaveFrameLists(c);
    CallOnDisabled(c);
  }
}

void Runtime::QueueStart(Component& c) {
  // A component enabled, disabled and enabled again before RunStarts has one entry in the queue,
  // not two.
  if (c.startQueued_) return;
  c.startQueued_ = true;
  pendingStart_.push_back(Ref<Component>(&c));
}

// Gives a finished tree its first moments, component by component: OnCreated, then OnEnabled if it
// should be live. BuildScene calls it for each root and Instantiate for each copy placed in a
// scene that is not being built.
void Runtime::CreateMoments(SceneObject& root) {
  // Collect first: moments may add or destroy objects while they run. The buffers of
  // RefreshLiveness serve here too (a copy made during play allocates nothing for it).
  const ComponentWalk walk(scratch_, scratchDepth_, kScratchKept, [&](std::vector<Ref<Component>>& list) {
    root.ForEachInTree([&](SceneObject& o) {
      for (auto& c : o.components_) list.emplace_back(c.get());
    });
  });
  const std::vector<Ref<Component>>& list = walk.List();
  for (const Ref<Component>& ref : list) {
    // Null when an earlier moment of this walk released the component.
    Component* c = ref.Get();
    // Components attached by a moment during this walk may have been handled in
    // OnComponentAttached already; created_ keeps them from a second OnCreated.
    if (!c || c->created_ || !Participates(*c)) continue;
    c->created_ = true;
    Guarded(*c, "OnCreated", [&] { c->OnCreated(); });
    if (!c->IsDestroyed() && ShouldBeLive(*c) && !c->wasLive_) SetLive(*c, true);
  }
}

void Runtime::OnActivationChanged(SceneObject& root) { RefreshLiveness(root, !root.ActiveInHierarchy()); }

void Runtime::RefreshLiveness(SceneObject& root, bool deactivating) {
  if (root.children_.empty() && root.components_.size() <= kSmallWalk) {
    RefreshLivenessOfOne(root, deactivating);
    return;
  }
  // A moment may activate or deactivate other objects: each nesting level has its own
  // reused buffer, so toggling objects during play allocates nothing.
  const ComponentWalk walk(scratch_, scratchDepth_, kScratchKept, [&](std::vector<Ref<Component>>& list) {
    root.ForEachInTree([&](SceneObject& o) {
      for (auto& c : o.components_) list.emplace_back(c.get());
    });
  });
  const std::vector<Ref<Component>>& list = walk.List();
  for (const Ref<Component>& ref : list) {
    Component* c = ref.Get();
    if (!c) continue;
    if (deactivating && !c->GetSceneObject().ActiveInHierarchy()) routines_.StopAllOf(*c);
    if (!c->created_) continue;
    const bool live = ShouldBeLive(*c);
    if (live != c->wasLive_) SetLive(*c, live);
  }
}

void Runtime::RefreshLivenessOfOne(SceneObject& object, bool deactivating) {
  // The walk above, for an object without children (a cut hair unit): its components are
  // noted on the stack with their ids. While nothing is freed, a noted component's memory
  // stays valid and its released bit says what a reference would; once a moment frees
  // something, the ids are resolved as references are.
  struct Noted {
    Component* component;
    ObjectId id;
  };
  Noted noted[kSmallWalk];
  const size_t count = object.components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = object.components_[i].get();
    noted[i] = {c, c->Id()};
  }
  const uint64_t frees = frees_;
  for (size_t i = 0; i < count; ++i) {
    Component* c = noted[i].component;
    if (frees != frees_) {
      c = static_cast<Component*>(detail::Resolve(noted[i].id));
    } else if (c->IsDestroyed()) {
      c = nullptr;
    }
    if (!c) continue;
    if (deactivating && c->routineCount_ != 0 && !c->GetSceneObject().ActiveInHierarchy()) routines_.StopAllOf(*c);
    if (!c->created_) continue;
    const bool live = ShouldBeLive(*c);
    if (live == c->wasLive_) continue;
    if (live) {
      SetLive(*c, true);
    } else {
      // SetLive(*c, false) written out: every component of a cut unit leaves this way.
      c->wasLive_ = false;
      LeaveFrameLists(*c);
      CallOnDisabled(*c);
    }
  }
}

void Runtime::OnEnabledChanged(Component& c) {
  if (!c.created_ || c.IsDestroyed()) return;
  const bool live = ShouldBeLive(c);
  if (live != c.wasLive_) SetLive(c, live);
}

// ---------------------------------------------------------------------------
// [SECTION] Per-frame lists
// ---------------------------------------------------------------------------

void Runtime::AddToHook(Component& c, FrameHook hook) {
  const size_t h = static_cast<size_t>(hook);
  if (!c.listed_) {
    uint32_t row = 0;
    if (freeHookSlots_.empty()) {
      row = static_cast<uint32_t>(hookSlots_.size());
      hookSlots_.push_back({});
      // Room to free every entry: leaving a list (any frame) must not allocate.
      if (freeHookSlots_.capacity() < hookSlots_.capacity()) freeHookSlots_.reserve(hookSlots_.capacity());
    } else {
      row = static_cast<uint32_t>(freeHookSlots_.back());
      freeHookSlots_.pop_back();
    }
    hookSlots_[row] = HookRow{{-1, -1, -1}, c.serialOrRow_};
    c.serialOrRow_ = row;
    c.listed_ = true;
  }
  int32_t& slot = hookSlots_[c.serialOrRow_].at[h];
  if (slot >= 0) return;
  HookList& list = hooks_[h];
  slot = static_cast<int32_t>(list.items.size());
  list.items.push_back(&c);
}

void Runtime::RemoveFromHook(Component& c, FrameHook hook) {
  if (!c.listed_) return;
  const size_t h = static_cast<size_t>(hook);
  HookRow& row = hookSlots_[c.serialOrRow_];
  if (row.at[h] < 0) return;
  HookList& list = hooks_[h];
  list.items[static_cast<size_t>(row.at[h])] = nullptr;
  row.at[h] = -1;
  ++list.holes;
  if (row.at[0] < 0 && row.at[1] < 0 && row.at[2] < 0) {
    freeHookSlots_.push_back(static_cast<int32_t>(c.serialOrRow_));
    c.serialOrRow_ = row.serial;
    c.listed_ = false;
  }
}

void Runtime::SetFrameHookEnabled(Component& c, FrameHook hook, bool enabled) {
  if (enabled) {
    // Before OnStart or while disabled nothing is listed here; RunStarts or SetLive does it later
    // from hooksWanted_.
    if (c.started_ && c.wasLive_) AddToHook(c, hook);
  } else {
    RemoveFromHook(c, hook);
  }
}

void Runtime::LeaveFrameLists(Component& c) {
  if (!c.listed_) return;
  for (size_t h = 0; h < kFrameHookCount; ++h) RemoveFromHook(c, static_cast<FrameHook>(h));
}

void Runtime::CallOnDisabled(Component& c) {
  // The default OnDisabled does nothing: types that keep it are not called.
  if (c.Type().hooks & kOnDisabledBit) Guarded(c, "OnDisabled", [&] { c.OnDisabled(); });
}

void Runtime::CallOnDestroyed(Component& c) {
  if (c.Type().hooks & kOnDestroyedBit) Guarded(c, "OnDestroyed", [&] { c.OnDestroyed(); });
}

bool Runtime::EndsQuietly(const Component& c) {
  const uint8_t hooks = c.Type().hooks;
  return c.routineCount_ == 0 && !(c.wasLive_ && (hooks & kOnDisabledBit)) &&
         !(c.created_ && !c.finished_ && (hooks & kOnDestroyedBit));
}

void Runtime::EndQuietly(Component& c) {
  LeaveFrameLists(c);
  c.wasLive_ = false;
  if (c.created_) c.finished_ = true;
}

void Runtime::Compact(HookList& list, FrameHook hook) {
  if (list.holes == 0) return;
  const size_t h = static_cast<size_t>(hook);
  size_t out = 0;
  for (Component* c : list.items) {
    if (!c) continue;
    hookSlots_[c->serialOrRow_].at[h] = static_cast<int32_t>(out);
    list.items[out++] = c;
  }
  list.items.resize(out);
  list.holes = 0;
  // A scene that once listed many components should not keep their memory.
  if (list.items.capacity() > 1024 && list.items.capacity() > 4 * list.items.size()) list.items.shrink_to_fit();
  // Nor their positions: every hair unit's entity is listed for its first frame only.
  if (freeHookSlots_.size() > 1024 && 2 * freeHookSlots_.size() > hookSlots_.size()) RenumberHookSlots();
}

void Runtime::RenumberHookSlots() {
  std::vector<HookRow> table;
  table.reserve(hookSlots_.size() - freeHookSlots_.size());
  std::vector<int32_t> renumbered(hookSlots_.size(), -1);
  std::vector<Component*> members;
  for (HookList& l : hooks_)
    for (Component* c : l.items) {
      if (!c || !c->listed_) continue;
      int32_t& to = renumbered[c->serialOrRow_];
      if (to >= 0) continue;  // met in an earlier list
      to = static_cast<int32_t>(table.size());
      table.push_back(hookSlots_[c->serialOrRow_]);
      members.push_back(c);
    }
  for (Component* c : members) c->serialOrRow_ = static_cast<uint32_t>(renumbered[c->serialOrRow_]);
  hookSlots_.swap(table);
  std::vector<int32_t>().swap(freeHookSlots_);
  freeHookSlots_.reserve(hookSlots_.capacity());
}

size_t Runtime::FrameHookCount(FrameHook hook) const {
  const HookList& list = hooks_[static_cast<size_t>(hook)];
  return list.items.size() - list.holes;
}

// Calls one moment on each listed component. The walk goes by index because a moment may append to
// the list and so move its storage, and it may start another walk of the same list.
void Runtime::RunHook(FrameHook hook) {
  const size_t h = static_cast<size_t>(hook);
  HookList& list = hooks_[h];
  // Components added during the walk start with the next one.
  const size_t count = list.items.size();
  ++walking_[h];
  for (size_t i = 0; i < count; ++i) {
    // Read at its turn, so a component removed by an earlier moment of this walk is already null.
    Component* c = list.items[i];
    if (!c) continue;
    switch (hook) {
      case FrameHook::Update: Guarded(*c, "OnUpdate", [c] { c->OnUpdate(); }); break;
      case FrameHook::LateUpdate: Guarded(*c, "OnLateUpdate", [c] { c->OnLateUpdate(); }); break;
      case FrameHook::PhysicsStep: Guarded(*c, "OnPhysicsStep", [c] { c->OnPhysicsStep(); }); break;
    }
  }
  // Only the outermost walk compacts; an inner one would shift entries under the outer index.
  if (--walking_[h] == 0) Compact(list, hook);
}

void Runtime::RunStarts() {
  // Components that become ready while starts run (made in an OnStart) start too.
  while (!pendingStart_.empty()) {
    starting_.clear();
    // The batch is swapped out so that components queued by an OnStart go into pendingStart_ for
    // the next round, not into the list being walked.
    starting_.swap(pendingStart_);
    for (const Ref<Component>& ref : starting_) {
      Component* c = ref.Get();
      if (!c) continue;
      // Cleared before the test below, or a component disabled while waiting could not be queued
      // again when enabled.
      c->startQueued_ = false;
      if (c->started_ || !c->wasLive_) continue;  // re-queued when enabled again
      c->started_ = true;
      Guarded(*c, "OnStart", [c] { c->OnStart(); });
      // OnStart may have disabled or destroyed the component. If disabled, SetLive lists it when
      // it is enabled again, since started_ is now set.
      if (c->wasLive_ && !c->IsDestroyed()) {
        for (size_t h = 0; h < kFrameHookCount; ++h)
          if (c->hooksWanted_ & (1u << h)) AddToHook(*c, static_cast<FrameHook>(h));
      }
    }
  }
  starting_.clear();
  if (starting_.capacity() > 1024) starting_.shrink_to_fit();  // a big scene start is over
  if (pendingStart_.capacity() > 1024) pendingStart_.shrink_to_fit();
}

void Runtime::DeliverTriggerEnter(SceneObject& object, Collider& other) {
  if (object.IsDestroyed()) return;
  // Positions are read again after each handler: one may add or free components.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    if (i < SceneObject::kTriggerListenerBits) {
      // Only types that override OnTriggerEnter listen: skip to the next one.
      const uint32_t rest = static_cast<uint32_t>(object.triggerListeners_) >> i;
      if (rest == 0) {
        i = SceneObject::kTriggerListenerBits - 1;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(rest));
      if (i >= object.components_.size()) break;
    }
    Component* c = object.components_[i].get();
    if (!c->triggerHook_ || !c->started_ || !c->wasLive_ || c->IsDestroyed()) continue;
    Guarded(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Frame loop
// ---------------------------------------------------------------------------

void Runtime::Tick(float realDeltaSeconds) {
  MakeCurrent();
  // A load that must wait for its scene holds the whole frame: game logic would otherwise
  // run on in a scene that is on its way out. The presses of the held frames are dropped.
  waitingForScene_ = PendingLoadWaits();
  // A held frame still draws and begins an input frame, but the clocks, frameCount, physics and
  // moments stand still.
  if (waitingForScene_) {
    input_.BeginFrame();
    if (draw_) draw_();
    return;
  }
  // 0. Clocks.
  const float real = realDeltaSeconds < 0.0f ? 0.0f : realDeltaSeconds;
  time_.unscaledDeltaTime = real;
  time_.unscaledTime += real;
  // The limit applies before the scale. With a real delta of 0.5, a maximum of 0.1 and a scale of
  // 0.5, deltaTime is 0.05 while unscaledTime grows by 0.5.
  time_.deltaTime = std::min(real, time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;
  ++time_.frameCount;

  // Early in the frame, so the new scene's components get OnStart and their first OnUpdate in this
  // same tick.
  ApplyPendingLoad();  // 1
  input_.BeginFrame();  // 2
  for (size_t i = 0; i < services_.size(); ++i) services_[i]->AfterInput(*this);
  // Physics comes before the starts: a component queued this frame joins the lists in RunStarts
  // and has its first physics step in a later frame.
  PhysicsSteps();  // 3
  RunStarts();  // 4
  RunHook(FrameHook::Update);  // 5
  // 6. Routines waiting for frames or seconds, then due wall-clock callbacks.
  routines_.ResumeFrameWaits();
  timers_.RunDue([](const char* what) { log::Error("Exception in a delayed asynchronous call: {}", what); });
  RunHook(FrameHook::LateUpdate);  // 7
  if (draw_) draw_();  // 8
  routines_.ResumeEndOfFrameWaits();  // 9
  // Destroyed objects stay in memory until here, so raw pointers taken earlier in the frame can
  // still be read, even though references no longer find them.
  ReleaseDestroyed();  // 10
}

void Runtime::RunFrames(int count, float realDeltaSeconds) {
  for (int i = 0; i < count; ++i) Tick(realDeltaSeconds);
}

// Turns frame time into steps of fixed length and carries the rest over. With a step of 0.02, a
// frame of 0.05 makes two steps and leaves 0.01, so the next such frame makes three.
void Runtime::PhysicsSteps() {
  physicsAccumulator_ += time_.deltaTime;
  const float step = time_.fixedDeltaTime;
  if (step <= 0.0f) return;
  const float frameDelta = time_.deltaTime;
  int steps = 0;
  // Float steps: allow a hair of slack so 0.02 s frames make exactly one step.
  while (physicsAccumulator_ + 1e-6f >= step) {
    // With a limit of 5, a step of 0.02 and 0.33 gathered, five steps run and the remaining 0.23
    // is thrown away, so slow frames do not pile up ever more work.
    if (steps == options_.maximumStepsPerFrame) {
      physicsAccumulator_ = 0.0f;  // a very long frame drops the steps it cannot make
      break;
    }
    physicsAccumulator_ -= step;
    ++steps;
    ++time_.physicsStepCount;
    time_.fixedTime += step;
    time_.inPhysicsStep = true;
    // During a step deltaTime reads as the step length; the frame's own value is put back
    // afterwards for OnUpdate.
    time_.deltaTime = step;
    RunHook(FrameHook::PhysicsStep);
    // The services' collision work follows OnPhysicsStep and so sees what the components changed
    // in this step. Routines waiting for the step resume after both.
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->CollisionStep(*this, step);
    routines_.ResumeAfterPhysicsStep();
    time_.inPhysicsStep = false;
    time_.deltaTime = frameDelta;
  }
  // The slack can take slightly too much: 0.0199995 passes as a step of 0.02 and leaves
  // -0.0000005, which is set back to zero.
  if (physicsAccumulator_ < 0.0f) physicsAccumulator_ = 0.0f;
}

// ---------------------------------------------------------------------------
// [SECTION] Scenes
// ---------------------------------------------------------------------------

void Runtime::LoadScene(std::string_view name) {
  // An unknown name fails here, at the caller, and leaves an earlier request in place. The load
  // itself waits for a later Tick, and of several requests the last one wins.
  const SceneCatalog::Entry* e = catalog_.Find(name);
  if (!e) throw std::invalid_argument("scene '" + std::string(name) + "' is not in the scene build list");
  pendingLoad_ = e->buildIndex;
}

void Runtime::LoadScene(int buildIndex) {
  if (!catalog_.At(buildIndex)) {
    throw std::invalid_argument("no scene has build index " + std::to_string(buildIndex) + " (the build list has " +
                                std::to_string(catalog_.Count()) + ")");
  }
  pendingLoad_ = buildIndex;
}

void Runtime::ReloadActiveScene() {
  Scene* s = ActiveScene();
  // Scenes made by CreateScene carry the index -1 and have no builder to run again.
  if (!s || s->BuildIndex() < 0) throw std::logic_error("the active scene is not in the build list; it cannot be reloaded");
  LoadScene(s->BuildIndex());
}

Scene& Runtime::LoadSceneNow(std::string_view name) {
  // Looked up before anything is unloaded, so an unknown name throws with the present scene
  // untouched.
  const SceneCatalog::Entry* e = catalog_.Find(name);
  if (!e) throw std::invalid_argument("scene '" + std::string(name) + "' is not in the scene build list");
  pendingLoad_.reset();
  UnloadAll(/*keepPersistent=*/true);
  return BuildScene(*e);
}

Scene& Runtime::CreateScene(std::string name) {
  UnloadAll(/*keepPersistent=*/true);
  scenes_.push_back(std::make_unique<Scene>(*this, std::move(name), -1));
  return *scenes_.back();
}

// The scene for kept objects lives in persistent_, outside scenes_, and so is not returned here.
Scene* Runtime::ActiveScene() const { return scenes_.empty() ? nullptr : scenes_.back().get(); }

std::vector<Scene*> Runtime::LoadedScenes() const {
  std::vector<Scene*> out;
  for (const auto& s : scenes_) out.push_back(s.get());
  if (persistent_ && persistent_->RootCount() > 0) out.push_back(persistent_.get());
  return out;
}

bool Runtime::PendingLoadWaits() const {
  if (!pendingLoad_ || !sceneReady_) return false;
  const SceneCatalog::Entry* e = catalog_.At(*pendingLoad_);
  // An index without an entry does not wait; ApplyPendingLoad then drops it.
  return e && !sceneReady_(*e);
}

void Runtime::ApplyPendingLoad() {
  if (!pendingLoad_) return;
  const int index = *pendingLoad_;
  // Cleared before the unload and the build, so a LoadScene call made by a moment or a builder
  // survives as the request for a later frame.
  pendingLoad_.reset();
  const SceneCatalog::Entry* e = catalog_.At(index);
  if (!e) return;
  UnloadAll(/*keepPersistent=*/true);
  BuildScene(*e);
}

Scene& Runtime::BuildScene(const SceneCatalog::Entry& entry) {
  ++scenesBuilt_;
  scenes_.push_back(std::make_unique<Scene>(*this, entry.name, entry.buildIndex));
  Scene& scene = *scenes_.back();
  scene.building_ = true;
  try {
    if (entry.builder) entry.builder(scene);
  } catch (const std::exception& e) {
    // A scene that cannot be built leaves an empty scene: the game goes on and says why.
    scene.building_ = false;
    log::Error("Cannot load scene '{}': {}", entry.name, e.what());
    SparsePoolVector<std::unique_ptr<SceneObject>> roots;
    roots.swap(scene.roots_);
    for (auto& r : roots) ReleaseObjectTree(std::move(r));
    return scene;
  }
  scene.building_ = false;
  for (size_t i = 0; i < scene.roots_.size(); ++i) {
    // Roots made by earlier roots' moments are handled as they are made.
    if (i < scene.roots_.size()) CreateMoments(*scene.roots_[i]);
  }
  // The query lists grew by doubling while the scene was built: keep what they hold.
  for (auto& q : queries_)
    if (q->refs.capacity() > q->refs.size() + q->refs.size() / 8 + 64) q->refs.shrink_to_fit();
  return scene;
}

void Runtime::UnloadAll(bool keepPersistent) {
  ReleaseDestroyed();
  std::vector<std::unique_ptr<Scene>> old;
  old.swap(scenes_);
  if (!keepPersistent && persistent_) old.push_back(std::move(persistent_));
  for (auto& scene : old) {
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->SceneUnloadBegins(*this, *scene);
    // Most of a level's components have nothing to run (no routine, no OnDisabled or
    // OnDestroyed of their own): they are settled in the walk. The others are listed, by
    // reference, for their moments, which may destroy or free other components.
    std::vector<Ref<Component>> list;
    scene->ForEachObject([&](SceneObject& o) {
      for (auto& p : o.components_) {
        Component& c = *p;
        if (c.IsDestroyed()) continue;
        if (EndsQuietly(c)) {
          EndQuietly(c);
        } else {
          list.emplace_back(&c);
        }
      }
    });
    // All OnDisabled first, then all OnDestroyed.
    for (const Ref<Component>& ref : list) {
      Component* c = ref.Get();
      if (!c) continue;
      if (c->routineCount_ != 0) routines_.StopAllOf(*c);
      if (c->wasLive_) {
        c->wasLive_ = false;
        LeaveFrameLists(*c);
        CallOnDisabled(*c);
      }
    }
    for (const Ref<Component>& ref : list) {
      Component* c = ref.Get();
      if (!c || !c->created_ || c->finished_) continue;
      c->finished_ = true;
      CallOnDestroyed(*c);
    }
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->SceneUnloading(*this, *scene);
    // Moments may have made new objects in the dying scene; they go too.
    SparsePoolVector<std::unique_ptr<SceneObject>> roots;
    roots.swap(scene->roots_);
    for (auto& r : roots) ReleaseObjectTree(std::move(r));
  }
  for (HookList& l : hooks_) {
    if (walking_[&l - hooks_] == 0) Compact(l, static_cast<FrameHook>(&l - hooks_));
  }
  if (!old.empty()) PruneTypeLists();
}

void Runtime::PruneTypeLists() {
  // The lists of a replaced scene's components: drop what was released and give back
  // the room (a level of 200,000 units leaves lists that long).
  for (auto& q : queries_) {
    std::erase_if(q->refs, [](const Ref<Component>& r) { return !r.IsValid(); });
    // Spare room of an eighth plus 64 is tolerated: 1000 references may keep a capacity of 1189
    // before the list is shrunk.
    if (q->refs.capacity() > q->refs.size() + q->refs.size() / 8 + 64) q->refs.shrink_to_fit();
  }
}

// Moves ownership of a root into the persistent scene, which UnloadAll spares while keepPersistent
// is true. The tree stays live and gets no moments from the move.
void Runtime::KeepAcrossLoads(SceneObject& root) {
  if (root.parent_) throw std::invalid_argument("only a root object can be kept across scene loads: '" + root.GetName().Str() + "' has a parent");
  Scene* from = root.scene_;
  if (!from) throw std::invalid_argument("'" + root.GetName().Str() + "' belongs to no scene");
  if (!persistent_) persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
  if (from == persistent_.get()) return;
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [&](const auto& p) { return p.get() == &root; });
  if (it == from->roots_.end()) return;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  from->roots_.erase(it);
  owned->SetSceneRecursive(persistent_.get());
  persistent_->roots_.push_back(std::move(owned));
}

// ---------------------------------------------------------------------------
// [SECTION] Destruction
// ---------------------------------------------------------------------------

void Runtime::MarkDestroyed(Component& c) {
  if (c.IsDestroyed()) return;
  LeaveFrameLists(c);
  routines_.StopAllOf(c);
  c.ReleaseId();  // absent from now on
}

void Runtime::MarkDestroyed(SceneObject& object) {
  object.ForEachInTree([&](SceneObject& o) {
    for (auto& c : o.components_) MarkDestroyed(*c);
    o.ReleaseId();
  });
}

void Runtime::Destroy(SceneObject& object) {
  if (object.destroyQueued_ || object.IsDestroyed()) return;
  MarkDestroyed(object);
  // Only the object passed in is flagged and queued; the ones below it are just marked and are
  // freed with it.
  object.destroyQueued_ = true;
  destroyedObjects_.push_back(&object);
}

void Runtime::Destroy(Component& component) {
  if (component.IsDestroyed()) return;
  MarkDestroyed(component);
  destroyedComponents_.push_back(&component);
}

namespace {
// Starts at o itself, so callers asking about what lies above an object pass its parent.
bool AncestorQueued(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->GetTransform().Parent() ? &p->GetTransform().Parent()->Owner() : nullptr)
    if (p->IsDestroyed()) {
      // Destroyed objects are either queued themselves or below one that is.
      return true;
    }
  return false;
}
}  // namespace

std::unique_ptr<SceneObject> Runtime::Detach(SceneObject& object) {
  SparsePoolVector<std::unique_ptr<SceneObject>>* list =
      object.parent_ ? &object.parent_->children_ : (object.scene_ ? &object.scene_->roots_ : nullptr);
  if (!list) return nullptr;
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == &object; });
  if (it == list->end()) return nullptr;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  list->erase(it);
  return owned;
}

void Runtime::ReleaseObjectTree(std::unique_ptr<SceneObject> object) {
  if (!object) return;
  ++frees_;
  // Moments first (objects still in memory), then free. Components with nothing to run
  // are settled in the walk (after a scene's unload, all of a level's million are).
  std::vector<Component*> list;
  object->ForEachInTree([&](SceneObject& o) {
    for (auto& p : o.components_) {
      Component& c = *p;
      if (EndsQuietly(c)) {
        EndQuietly(c);
      } else {
        list.push_back(&c);
      }
    }
  });
  for (Component* c : list) {
    if (c->routineCount_ != 0) routines_.StopAllOf(*c);
    LeaveFrameLists(*c);
    if (c->wasLive_) {
      c->wasLive_ = false;
      CallOnDisabled(*c);
    }
  }
  for (Component* c : list) {
    if (!c->created_ || c->finished_) continue;
    c->finished_ = true;
    CallOnDestroyed(*c);
  }
  object->ForEachInTree([&](SceneObject& o) {
    for (auto& c : o.components_) c->ReleaseId();
    o.ReleaseId();
  });
  object.reset();
}

void Runtime::FreeComponentNow(SceneObject& owner, Component& component) {
  ++frees_;
  routines_.StopAllOf(component);
  LeaveFrameLists(component);
  if (component.wasLive_) {
    component.wasLive_ = false;
    CallOnDisabled(component);
  }
  if (component.created_ && !component.finished_) {
    component.finished_ = true;
    CallOnDestroyed(component);
  }
  component.ReleaseId();
  owner.UnwatchTransform(component);
  auto& list = owner.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &component; });
  if (it != list.end()) {
    list.erase(it);
    owner.NoteComponentsShifted();
  }
}

void Runtime::ReleaseDestroyed() {
  // The moments run below may destroy more. Both queues are swapped out before use, so such
  // additions land in fresh queues and get another round.
  while (!destroyedObjects_.empty() || !destroyedComponents_.empty()) {
    std::vector<Component*> components;
    components.swap(destroyedComponents_);
    // Components go before objects, while their owners are still in memory to be asked.
    for (Component* c : components) {
      SceneObject& owner = c->GetSceneObject();
      // A component whose object goes as well is released with it.
      if (owner.destroyQueued_ || (owner.parent_ && AncestorQueued(*owner.parent_))) continue;
      FreeComponentNow(owner, *c);
    }
    std::vector<SceneObject*> objects;
    objects.swap(destroyedObjects_);
    // Keep only the topmost of nested destroyed objects; the rest go with them.
    std::vector<SceneObject*> tops;
    for (SceneObject* o : objects)
      if (!(o->parent_ && AncestorQueued(*o->parent_))) tops.push_back(o);
    // If a child was queued and then its parent, the child sees a destroyed parent and is no top;
    // it is freed once, with the parent.
    for (SceneObject* o : tops) ReleaseObjectTree(Detach(*o));
  }
  for (size_t h = 0; h < kFrameHookCount; ++h)
    if (walking_[h] == 0) Compact(hooks_[h], static_cast<FrameHook>(h));
}

// Frees the tree before returning, moments included, so the caller's reference is dead afterwards.
// Destroy waits for ReleaseDestroyed instead.
void Runtime::DestroyImmediate(SceneObject& object) {
  if (object.IsDestroyed()) return;
  ReleaseObjectTree(Detach(object));
}

void Runtime::DestroyImmediate(Component& component) {
  if (component.IsDestroyed() && !component.owner_) return;
  FreeComponentNow(component.GetSceneObject(), component);
}

// ---------------------------------------------------------------------------
// [SECTION] Finding and copying
// ---------------------------------------------------------------------------

void Runtime::ListInQueries(Component& c) {
  if (queries_.empty()) return;
  const size_t type = c.typeIndex_;
  if (queriesOfType_.size() <= type) queriesOfType_.resize(type + 1);
  TypeQueries& tq = queriesOfType_[type];
  // A new query raises queriesVersion_, which makes each type's stored answer stale. It is rebuilt
  // when a component of that type is next listed.
  if (tq.version != queriesVersion_) {
    // A type's answer depends on the type alone: ask each query once per type.
    tq.queries.clear();
    for (auto& q : queries_)
      if (q->accepts(&c)) tq.queries.push_back(q.get());
    tq.version = queriesVersion_;
  }
  for (Query* q : tq.queries) q->refs.emplace_back(&c);
}

template <class F>
void Runtime::ForEachOfType(TypeQuestion accepts, F&& f) {
  // The answer depends on the type alone: ask once per type, not once per component.
  std::vector<int8_t> answer(kMaxComponentTypes, -1);
  auto walk = [&](Scene& scene) {
    scene.ForEachObject([&](SceneObject& o) {
      for (auto& c : o.components_) {
        if (c->IsDestroyed()) continue;
        int8_t& a = answer[c->typeIndex_];
        if (a < 0) a = accepts(c.get()) ? 1 : 0;
        if (a) f(o, *c);
      }
    });
  };
  for (auto& s : scenes_) walk(*s);
  if (persistent_) walk(*persistent_);
}

namespace {
// Components with their creation serials, in creation order. Serials are unique, so the
// order is too; a list is usually in it already (units are listed as they are made), and a
// check is cheaper than sorting 200,000 entries again.
void InCreationOrder(std::vector<std::pair<uint32_t, Component*>>& found,
                     const std::function<void(Component*)>& add) {
  const auto bySerial = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(found.begin(), found.end(), bySerial)) std::sort(found.begin(), found.end(), bySerial);
  for (auto& [serial, c] : found) add(c);
}
}  // namespace

Runtime::Query& Runtime::QueryFor(TypeQuestion accepts) {
  for (auto& q : queries_)
    if (q->accepts == accepts) return *q;
  // The first question for this type: list what the loaded scenes hold now.
  queries_.push_back(std::make_unique<Query>(Query{accepts, {}}));
  Query& query = *queries_.back();
  ++queriesVersion_;
  ForEachOfType(accepts, [&](SceneObject&, Component& c) { query.refs.emplace_back(&c); });
  return query;
}

std::vector<Runtime::TypeQuestion> Runtime::AskedTypes() const {
  std::vector<TypeQuestion> types;
  for (const auto& q : queries_) types.push_back(q->accepts);
  return types;
}

void Runtime::Ask(const std::vector<TypeQuestion>& types) {
  for (TypeQuestion t : types) QueryFor(t);
}

void Runtime::CollectActive(TypeQuestion accepts, const std::function<void(Component*)>& add, bool keepList) {
  Query* query = nullptr;
  for (auto& q : queries_)
    if (q->accepts == accepts) query = q.get();
  if (!query && !keepList) {
    // What the list would give, without keeping one: the live components of the type on
    // active objects, in creation order.
    std::vector<std::pair<uint32_t, Component*>> found;
    ForEachOfType(accepts, [&](SceneObject& o, Component& c) {
      if (o.GetScene() && o.ActiveInHierarchy()) found.emplace_back(SerialOf(c), &c);
    });
    InCreationOrder(found, add);
    return;
  }
  if (!query) query = &QueryFor(accepts);
  std::vector<std::pair<uint32_t, Component*>> found;
  // Drop references to released components while walking the list anyway.
  std::vector<Ref<Component>>& refs = query->refs;
  size_t kept = 0;
  for (const Ref<Component>& r : refs) {
    Component* c = r.Get();
    if (!c) continue;
    refs[kept++] = r;
    const SceneObject& o = c->GetSceneObject();
    if (o.GetScene() && o.ActiveInHierarchy()) found.emplace_back(SerialOf(*c), c);
  }
  refs.resize(kept);
  InCreationOrder(found, add);
}

namespace {
// Rewrites references that point into the copied subtree so they point at the copies.
class RemapVisitor final : public FieldVisitor {
 public:
  explicit RemapVisitor(const std::vector<std::pair<ObjectId, ObjectId>>& map) : map_(map) {}
  void Field(std::string_view, bool&) override {}
  void Field(std::string_view, int32_t&) override {}
  void Field(std::string_view, float&) override {}
  void Field(std::string_view, std::string&) override {}
  void Field(std::string_view, Vector2&) override {}
  void Field(std::string_view, Vector3&) override {}
  void Field(std::string_view, Quaternion&) override {}
  void Field(std::string_view, Color&) override {}
  void Field(std::string_view, AssetPath&) override {}
  void Field(std::string_view, AssetField) override {}  // copies share the asset
  // An id that is not in the map belongs to something outside the copied tree and stays, so the
  // copy goes on pointing at the same outside object as its source.
  void Field(std::string_view, RefField ref) override {
    for (const auto& [from, to] : map_) {
      if (from == ref.id) {
        ref.id = to;
        return;
      }
    }
  }
  bool BeginList(std::string_view, size_t&) override { return true; }
  void EndList() override {}
  bool BeginRecord(std::string_view) override { return true; }
  void EndRecord() override {}

 private:
  const std::vector<std::pair<ObjectId, ObjectId>>& map_;
};
}  // namespace

std::unique_ptr<SceneObject> Runtime::CloneTree(const SceneObject& source,
                                                std::vector<std::pair<ObjectId, ObjectId>>& map) {
  auto copy = std::make_unique<SceneObject>(source.name_);
  copy->tag_ = source.tag_;
  copy->layer_ = source.layer_;
  copy->activeSelf_ = source.activeSelf_;
  copy->transform_.localPosition_ = source.transform_.localPosition_;
  copy->transform_.localRotation_ = source.transform_.localRotation_;
  copy->transform_.localScale_ = source.transform_.localScale_;
  copy->poseDirty_ = true;
  map.emplace_back(source.Id(), copy->Id());
  copy->components_.reserve(source.components_.size());
  copy->children_.reserve(source.children_.size());
  for (const auto& c : source.components_) {
    if (c->IsDestroyed()) continue;
    const ComponentType& type = c->Type();
    if (!type.clone) {
      throw std::logic_error("component " + type.name + " on '" + source.name_.Str() + "' cannot be copied");
    }
    std::unique_ptr<Component> clone(type.clone(*c));
    map.emplace_back(c->Id(), clone->Id());
    clone->owner_ = copy.get();
    clone->SetType(type);
    copy->components_.push_back(std::move(clone));
    copy->NoteComponentAdded(type);
  }
  for (const auto& child : source.children_) {
    if (child->IsDestroyed()) continue;
    auto childCopy = CloneTree(*child, map);
    childCopy->parent_ = copy.get();
    copy->AdoptChild(std::move(childCopy));
  }
  return copy;
}

SceneObject& Runtime::Instantiate(const SceneObject& source, Transform* parent) {
  std::vector<std::pair<ObjectId, ObjectId>>& map = cloneMap_;
  map.clear();
  std::unique_ptr<SceneObject> copy = CloneTree(source, map);
  RemapVisitor remap(map);
  copy->ForEachInTree([&](SceneObject& o) {
    for (auto& c : o.components_) c->VisitFields(remap);
  });
  map.clear();

  Scene* scene = parent ? parent->Owner().GetScene() : ActiveScene();
  if (!scene) throw std::logic_error("Instantiate: no scene is loaded to hold a copy of '" + source.name_.Str() + "'");
  SceneObject& placed = *copy;
  copy->SetSceneRecursive(scene);
  if (parent) {
    copy->parent_ = &parent->Owner();
    parent->Owner().AdoptChild(std::move(copy));
  } else {
    scene->roots_.push_back(std::move(copy));
  }
  placed.RecomputeActive(placed.parent_ ? placed.parent_->activeInHierarchy_ : true);
  placed.ForEachInTree([&](SceneObject& o) {
    o.poseDirty_ = true;
    for (auto& c : o.components_) {
      c->serialOrRow_ = nextSerial_++;  // a fresh copy is in no list yet
      ListInQueries(*c);
    }
  });
  if (!scene->IsBuilding()) CreateMoments(placed);
  return placed;
}

SceneObject& Runtime::Instantiate(const SceneObject& source, const Vector3& position, const Quaternion& rotation,
                                  Transform* parent) {
  SceneObject& o = Instantiate(source, parent);
  // Applied after the copy is placed. Outside a scene build, OnCreated and OnEnabled have already
  // run with the source's local values, while OnStart, being queued, sees the new pose.
  o.GetTransform().SetPositionAndRotation(position, rotation);
  return o;
}

}  // namespace platform
