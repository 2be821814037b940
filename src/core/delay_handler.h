#pragma once
/// Delayed calls on three clocks: scaled game time, real time, and the wall clock.
///
/// The two routine variants run on this service's object: they are dropped, never run,
/// when the object is deactivated or destroyed (a scene change). The asynchronous variant
/// belongs to no object and runs even after a scene change, so its actions must stay
/// valid (bind them with `platform::Delegate<>::Bind(target, ...)` to be safe).

#include "core/singleton.h"
#include "platform/events/event.h"
#include "platform/routine/routine.h"

namespace Templates {

class DelayHandler : public Singleton<DelayHandler> {
 public:
  using Action = platform::Delegate<>;

  /// Runs `action` after `delay` seconds of scaled game time, in a later frame (never
  /// inside this call, even for a delay of 0). A missing action is skipped.
  void DelayedCallRoutine(float delay, Action action);
  /// The same on unscaled real time.
  void DelayedCallRoutineRealtime(float delay, Action action);
  /// Runs `action` on the main thread after `delay` seconds of wall-clock time, rounded
  /// to the nearest millisecond (halves away from zero); inside this call when that is 0.
  /// Errors (a negative delay, a missing action, an exception of the action) are logged,
  /// never raised to the caller.
  void DelayedCallAsync(float delay, Action action);

 private:
  platform::Routine WaitScaled(float delay, Action action);
  platform::Routine WaitRealtime(float delay, Action action);
};

}  // namespace Templates
