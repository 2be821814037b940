#pragma once
/// Timed routines: C++20 coroutines owned by a component.
///
///     Routine FinishPanel::AnimateStars(bool won) {
///       WaitForSeconds pause{0.6f};                 // reusable: allocates nothing per wait
///       for (...) { ...; co_await pause; }
///       co_await OtherRoutine();                   // nested routines run to their end
///     }
///     StartRoutine(AnimateStars(true));
///
/// A routine runs inside `StartRoutine` up to its first wait. It is stopped when its
/// component's scene object is deactivated or destroyed (a stopped routine never resumes;
/// its locals are destroyed). Waits resume in the runtime's frame phases (docs/runtime.md):
/// a wait begun in one frame never ends in that same frame, except the end-of-frame wait.
/// An exception that leaves a routine is logged with its owner and ends that routine only.
/// Never write a capturing lambda as a coroutine: its captures die before it resumes.

#include "platform/scene/component.h"

#include <coroutine>
#include <exception>
#include <utility>

namespace platform {

class RoutineScheduler;

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    uint32_t task = 0;
    std::coroutine_handle<> continuation;  // the routine awaiting this one, if nested
    std::exception_ptr error;

    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  /// Awaiting a routine from inside another runs it to its end; its exception rethrows.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const;
  };
  Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

 private:
  friend class RoutineScheduler;
  explicit Routine(Handle h) : handle_(h) {}
  Handle Release() { return std::exchange(handle_, {}); }
  Handle handle_;
};

/// Waits `seconds` of scaled game time (stops while the time scale is 0).
/// A non-positive length ends at the next frame.
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits `seconds` of unscaled real time.
struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits for the next frame (resumes in its routine phase).
struct WaitForNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits for the end of the next physics step.
struct WaitForPhysicsStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits for the end of this frame, after drawing.
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace platform
