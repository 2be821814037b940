/*
 * Drives component-owned coroutines from wait to wait. Start puts a routine in a slot of tasks_
 * and runs it to its first wait, which books an entry in one of the queues or timer heaps. The
 * frame phases later drain those and hand the entries still current to Run, which resumes the
 * slot's leaf, the innermost routine of a nested chain. Stopping leaves queue entries behind;
 * generation and token numbers make them stale. The Resume phases share swap_ and deferred_, so a
 * resumed routine must not start another phase.
 */
#include "platform/routine/scheduler.h"

#include "platform/log/log.h"
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

// ---------------------------------------------------------------------------
// [SECTION] Coroutine plumbing
// ---------------------------------------------------------------------------

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  // Runs when a routine reaches its end. A nested routine makes its parent the task's leaf again
  // before handing over, so the parent's next wait or end is seen on the same task. A root has no
  // continuation: the no-op handle returns control to the resume call in Run, which then finds the
  // root done.
  promise_type& p = h.promise();
  if (p.continuation) {
    p.scheduler->SetLeaf(p.task, p.continuation);
    return p.continuation;  // symmetric transfer back to the awaiting routine
  }
  return std::noop_coroutine();
}

// The child takes over the parent's scheduler and task index, so a whole nested chain occupies one
// task and stops as one.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  promise_type& c = child.promise();
  const promise_type& p = parent.promise();
  c.scheduler = p.scheduler;
  c.task = p.task;
  c.continuation = parent;
  p.scheduler->SetLeaf(p.task, child);
  return child;
}

void Routine::Awaiter::await_resume() const {
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

// The waiting routine passes itself as the leaf. If it is nested, its promise holds the task index
// copied from its parent, so the wait belongs to the whole chain.
void WaitForSeconds::await_suspend(Routine::Handle h) const { h.promise().scheduler->WaitScaled(h.promise(), h, seconds); }
void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->WaitRealtime(h.promise(), h, seconds);
}
void WaitForNextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->WaitNextFrame(h.promise(), h); }
void WaitForPhysicsStep::await_suspend(Routine::Handle h) const { h.promise().scheduler->WaitPhysicsStep(h.promise(), h); }
void WaitForEndOfFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->WaitEndOfFrame(h.promise(), h); }

// ---------------------------------------------------------------------------
// [SECTION] Starting and stopping
// ---------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  Routine::Handle root = routine.Release();
  if (!root) return {};
  // Slot 0 is the null handle, so 0 can also mean that the free list is empty.
  uint32_t index = freeHead_;
  if (index == 0) {
    index = static_cast<uint32_t>(tasks_.size());
    tasks_.emplace_back();
  } else {
    freeHead_ = tasks_[index].nextFree;
  }
  Task& t = tasks_[index];
  t.live = true;
  t.running = false;
  t.stopRequested = false;
  t.owner = &owner;
  t.root = root;
  t.leaf = root;
  root.promise().scheduler = this;
  root.promise().task = index;
  // A count that has reached the stuck value is neither raised nor lowered again, so it cannot
  // fall to 0 while routines remain and mislead StopAllOf's early exit.
  if (owner.routineCount_ != Component::kRoutineCountStuck) ++owner.routineCount_;
  ++live_;
  // Taken before Run: the routine may grow tasks_, which invalidates t, or end at once, which
  // raises the generation. In the latter case the caller gets a handle that is already out of
  // date.
  const RoutineHandle handle{index, t.generation};
  Run(index);
  return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return handle.index != 0 && handle.index < tasks_.size() && tasks_[handle.index].live &&
         tasks_[handle.index].generation == handle.generation && !tasks_[handle.index].stopRequested;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  Task& t = tasks_[handle.index];
  // A coroutine may be destroyed only while suspended, so a routine that stops itself, directly or
  // through its owner, is just flagged here and Run finishes it.
  if (t.running) {
    t.stopRequested = true;  // destroyed as soon as it suspends
    return;
  }
  Finish(handle.index);
}

void RoutineScheduler::StopAllOf(Component& owner) {
  if (owner.routineCount_ == 0) return;
  for (uint32_t i = 1; i < tasks_.size(); ++i) {
    if (tasks_[i].live && tasks_[i].owner == &owner) Stop({i, tasks_[i].generation});
  }
}

void RoutineScheduler::StopAll() {
  for (uint32_t i = 1; i < tasks_.size(); ++i) {
    if (tasks_[i].live) Stop({i, tasks_[i].generation});
  }
}

void RoutineScheduler::Run(uint32_t index) {
  tasks_[index].running = true;
  std::coroutine_handle<> leaf = tasks_[index].leaf;
  // Returns when the chain suspends in a wait or the root ends; moves between parent and child
  // happen inside this one call.
  leaf.resume();
  // The vector may have grown while the routine ran: look the task up again.
  Task& t = tasks_[index];
  t.running = false;
  if (t.root.done() || t.stopRequested) Finish(index);
}

void RoutineScheduler::Finish(uint32_t index) {
  // Everything needed later is copied out and the slot is freed before the frame is destroyed,
  // because destructors of the routine's locals may call back into the scheduler and reuse the
  // slot or grow tasks_. The error is copied too, since it lives in the promise that destroy ends.
  Task& t = tasks_[index];
  Routine::Handle root = t.root;
  Component* owner = t.owner;
  const bool failed = root.done() && root.promise().error;
  std::exception_ptr error = failed ? root.promise().error : nullptr;
  t.live = false;
  t.root = {};
  t.leaf = {};
  t.owner = nullptr;
  ++t.generation;
  ++t.token;
  t.nextFree = freeHead_;
  freeHead_ = index;
  --live_;
  if (owner->routineCount_ != Component::kRoutineCountStuck) --owner->routineCount_;
  root.destroy();  // also destroys nested routines still suspended inside it
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      log::Error("Routine of {} on '{}' failed: {}", owner->Type().name, owner->GetSceneObject().GetName().View(),
                 e.what());
    } catch (...) {
      log::Error("Routine of {} on '{}' failed with an unknown exception", owner->Type().name,
                 owner->GetSceneObject().GetName().View());
    }
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Waits
// ---------------------------------------------------------------------------

void RoutineScheduler::SetLeaf(uint32_t task, std::coroutine_handle<> leaf) { tasks_[task].leaf = leaf; }

RoutineScheduler::Waiting RoutineScheduler::Register(const Routine::promise_type& p, std::coroutine_handle<> leaf,
                                                     uint64_t since) {
  Task& t = tasks_[p.task];
  t.leaf = leaf;
  // A new token outdates any earlier entry of this task, so one wait resumes it at most once.
  ++t.token;
  return {p.task, t.generation, t.token, since};
}

bool RoutineScheduler::Current(const Waiting& w) const {
  const Task& t = tasks_[w.task];
  return t.live && t.generation == w.generation && t.token == w.token && !t.stopRequested;
}

namespace {
struct Later {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    // The standard heap functions keep the largest element in front, so the comparison is reversed
    // to put the earliest there. Equal times go by sequence: of two waits due at 2.0 with
    // sequences 5 and 7, 5 resumes first.
    return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
  }
};
// Frame times are sums of float steps; a wait that is due within this margin is due.
constexpr double kTimeTolerance = 1e-6;
}  // namespace

void RoutineScheduler::PushTimer(std::vector<Timed>& heap, double due, const Waiting& w) {
  heap.push_back({due, nextSequence_++, w});
  std::push_heap(heap.begin(), heap.end(), Later{});
}

void RoutineScheduler::WaitScaled(const Routine::promise_type& p, std::coroutine_handle<> leaf, float seconds) {
  const Waiting w = Register(p, leaf, time_->frameCount);
  // At time 10.0 a wait of 0.5 is due at 10.5. A negative length counts as 0 and is due at once,
  // but ResumeTimers still holds it until a later frame.
  PushTimer(scaled_, time_->time + std::max(0.0f, seconds), w);
}

void RoutineScheduler::WaitRealtime(const Routine::promise_type& p, std::coroutine_handle<> leaf, float seconds) {
  const Waiting w = Register(p, leaf, time_->frameCount);
  PushTimer(realtime_, time_->unscaledTime + std::max(0.0f, seconds), w);
}

void RoutineScheduler::WaitNextFrame(const Routine::promise_type& p, std::coroutine_handle<> leaf) {
  nextFrame_.push_back(Register(p, leaf, time_->frameCount));
}

void RoutineScheduler::WaitPhysicsStep(const Routine::promise_type& p, std::coroutine_handle<> leaf) {
  // Counted in steps, not frames, since one frame may make several steps or none. A wait begun
  // during step 5 is held back after step 5 and resumes after step 6.
  physicsStep_.push_back(Register(p, leaf, time_->physicsStepCount));
}

void RoutineScheduler::WaitEndOfFrame(const Routine::promise_type& p, std::coroutine_handle<> leaf) {
  endOfFrame_.push_back(Register(p, leaf, time_->frameCount));
}

void RoutineScheduler::ResumeAfterPhysicsStep() {
  if (physicsStep_.empty()) return;
  swap_.clear();
  // Routines resumed below may wait again; those entries go into the emptied queue, not into the
  // list being walked.
  swap_.swap(physicsStep_);
  for (const Waiting& w : swap_) {
    if (!Current(w)) continue;
    if (w.since >= time_->physicsStepCount) {
      physicsStep_.push_back(w);  // registered during this very step: wait for the next
      continue;
    }
    Run(w.task);
  }
  swap_.clear();
}

void RoutineScheduler::ResumeTimers(std::vector<Timed>& heap, double now) {
  deferred_.clear();
  while (!heap.empty() && heap.front().due <= now + kTimeTolerance) {
    std::pop_heap(heap.begin(), heap.end(), Later{});
    // A copy, because Run may push new timers and reallocate the heap.
    const Timed entry = heap.back();
    heap.pop_back();
    if (!Current(entry.who)) continue;
    if (entry.who.since >= time_->frameCount) {
      // Putting it straight back would bring it to the front again, still due, and the loop would
      // never end. It is set aside and returned to the heap, with its due time and sequence
      // unchanged, after the loop.
      deferred_.push_back(entry);  // begun in this frame: never ends in it
      continue;
    }
    Run(entry.who.task);
  }
  for (const Timed& e : deferred_) {
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), Later{});
  }
  deferred_.clear();
}

void RoutineScheduler::ResumeFrameWaits() {
  if (!nextFrame_.empty()) {
    swap_.clear();
    swap_.swap(nextFrame_);
    for (const Waiting& w : swap_) {
      if (!Current(w)) continue;
      if (w.since >= time_->frameCount) {
        nextFrame_.push_back(w);
        continue;
      }
      Run(w.task);
    }
    swap_.clear();
  }
  // Timers come after the next-frame waits, so a zero-length wait begun by a routine resumed above
  // is already in the heap here, and the frame check defers it.
  ResumeTimers(scaled_, time_->time);
  ResumeTimers(realtime_, time_->unscaledTime);
}

void RoutineScheduler::ResumeEndOfFrameWaits() {
  if (endOfFrame_.empty()) return;
  swap_.clear();
  swap_.swap(endOfFrame_);
  // Waits begun while these run belong to the next frame's end.
  for (const Waiting& w : swap_) {
    // No check of the registration frame here, unlike the other phases: a wait begun earlier in
    // this frame is meant to end in it.
    if (Current(w)) Run(w.task);
  }
  swap_.clear();
}

}  // namespace platform
