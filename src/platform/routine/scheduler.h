#pragma once
/// The runtime's routine scheduler. Game code reaches it only through
/// `Component::StartRoutine` and the wait objects of routine.h.

#include "platform/routine/routine.h"
#include "platform/time/clocks.h"

#include <coroutine>
#include <cstdint>
#include <vector>

namespace platform {

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const FrameTime& time) : time_(&time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAllOf(Component& owner);
  void StopAll();
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const { return live_; }

  // Frame phases.
  void ResumeAfterPhysicsStep();
  void ResumeFrameWaits();
  void ResumeEndOfFrameWaits();

  // Wait registration from the wait objects.
  void WaitScaled(const Routine::promise_type& p, std::coroutine_handle<> leaf, float seconds);
  void WaitRealtime(const Routine::promise_type& p, std::coroutine_handle<> leaf, float seconds);
  void WaitNextFrame(const Routine::promise_type& p, std::coroutine_handle<> leaf);
  void WaitPhysicsStep(const Routine::promise_type& p, std::coroutine_handle<> leaf);
  void WaitEndOfFrame(const Routine::promise_type& p, std::coroutine_handle<> leaf);
  void SetLeaf(uint32_t task, std::coroutine_handle<> leaf);

 private:
  struct Task {
    uint32_t generation = 1;
    bool live = false;
    bool running = false;
    bool stopRequested = false;
    Component* owner = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> leaf;
    uint64_t token = 0;  // changes with every wait, so stale queue entries are skipped
    uint32_t nextFree = 0;
  };
  struct Waiting {
    uint32_t task;
    uint32_t generation;
    uint64_t token;
    uint64_t since;  // frame or physics step of registration
  };
  struct Timed {
    double due;
    uint64_t sequence;
    Waiting who;
  };

  Waiting Register(const Routine::promise_type& p, std::coroutine_handle<> leaf, uint64_t since);
  bool Current(const Waiting& w) const;
  void Run(uint32_t index);
  void Finish(uint32_t index);
  void ResumeTimers(std::vector<Timed>& heap, double now);
  void PushTimer(std::vector<Timed>& heap, double due, const Waiting& w);

  const FrameTime* time_;
  std::vector<Task> tasks_{Task{}};  // slot 0 is the null handle
  uint32_t freeHead_ = 0;
  size_t live_ = 0;
  uint64_t nextSequence_ = 0;
  std::vector<Timed> scaled_, realtime_, deferred_;
  std::vector<Waiting> nextFrame_, physicsStep_, endOfFrame_, swap_;
};

}  // namespace platform
