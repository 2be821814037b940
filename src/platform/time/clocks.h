#pragma once
/// The three clocks, kept apart:
///  - scaled game time (`FrameTime::time`, `deltaTime`): stops when the time scale is 0;
///  - unscaled real time (`unscaledTime`, `unscaledDeltaTime`): what a wall clock would
///    show between frames, but advanced by the runtime frame by frame;
///  - wall-clock delays (`WallTimers`): callbacks due at a wall-clock moment, drained on
///    the main thread inside the frame loop.
/// All three are injectable: headless runs and tests advance them deterministically.

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

/// Time as the game logic sees it during one frame. Written by the runtime only.
struct FrameTime {
  double time = 0.0;            ///< scaled seconds since the runtime started
  double unscaledTime = 0.0;    ///< real seconds since the runtime started
  float deltaTime = 0.0f;       ///< scaled seconds of this frame (the fixed step inside a physics step)
  float unscaledDeltaTime = 0.0f;
  float timeScale = 1.0f;       ///< 0 pauses scaled time
  float fixedDeltaTime = 0.02f; ///< length of one physics step, scaled seconds
  float maximumDeltaTime = 1.0f / 3.0f;  ///< longest frame the scaled clock accepts
  double fixedTime = 0.0;       ///< scaled time of the last physics step
  uint64_t frameCount = 0;      ///< frames started so far (the current frame's number)
  uint64_t physicsStepCount = 0;
  bool inPhysicsStep = false;
};

/// Milliseconds on some monotonic wall clock.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual int64_t NowMilliseconds() const = 0;
};

/// The machine's monotonic clock.
class SteadyWallClock final : public WallClock {
 public:
  int64_t NowMilliseconds() const override;
};

/// A wall clock that moves only when told to (headless runs, tests).
class ManualWallClock final : public WallClock {
 public:
  int64_t NowMilliseconds() const override { return now_; }
  void Advance(int64_t milliseconds) { now_ += milliseconds; }
  void AdvanceSeconds(double seconds);

 private:
  int64_t now_ = 0;
};

/// Callbacks due at wall-clock moments. Nothing runs off the main thread: `RunDue` is
/// called from the frame loop and runs, in due order (ties in scheduling order), every
/// callback whose moment has come.
class WallTimers {
 public:
  explicit WallTimers(const WallClock& clock) : clock_(&clock) {}

  using Callback = std::function<void()>;
  /// Runs `callback` once `milliseconds` have passed on the wall clock.
  void After(int64_t milliseconds, Callback callback);
  /// Runs every due callback; an exception from one is handed to `onError` and the
  /// others still run. Callbacks scheduled while this runs wait for the next call.
  void RunDue(const std::function<void(const char* what)>& onError);

  size_t Pending() const { return heap_.size(); }
  const WallClock& Clock() const { return *clock_; }
  void SetClock(const WallClock& clock) { clock_ = &clock; }

 private:
  struct Entry {
    int64_t due;
    uint64_t sequence;
    Callback callback;
  };
  const WallClock* clock_;
  std::vector<Entry> heap_;
  std::vector<Entry> dueNow_;
  uint64_t nextSequence_ = 0;
};

}  // namespace platform
