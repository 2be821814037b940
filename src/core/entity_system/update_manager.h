#pragma once
/// Three lists of parameterless callbacks run every frame, every physics step and after
/// all frame updates, and an optional lock of the target frame rate.

#include "core/singleton.h"
#include "platform/events/event.h"

#include <vector>

namespace Templates::EntitySystem {

class UpdateManager : public Singleton<UpdateManager> {
 public:
  using Callback = platform::Delegate<>;

  UpdateManager();

  /// Appends `callback` to its list (no duplicate check: twice added runs twice).
  /// Throws `std::invalid_argument` for an empty callback, and `std::logic_error` when
  /// called from a callback of the same list while it runs.
  void StartUpdate(Callback callback) { Start(customUpdates, callback); }
  void StartFixedUpdate(Callback callback) { Start(customFixedUpdates, callback); }
  void StartLateUpdate(Callback callback) { Start(customLateUpdates, callback); }
  /// Removes the first entry equal to `callback`; nothing happens when there is none.
  void StopUpdate(const Callback& callback) { Stop(customUpdates, callback); }
  void StopFixedUpdate(const Callback& callback) { Stop(customFixedUpdates, callback); }
  void StopLateUpdate(const Callback& callback) { Stop(customLateUpdates, callback); }

  bool lockFrameRate = false;
  int32_t targetFrameRate = 60;

  void OnCreated() override;
  void OnUpdate() override { Run(customUpdates); }
  void OnPhysicsStep() override { Run(customFixedUpdates); }
  void OnLateUpdate() override { Run(customLateUpdates); }
  void VisitFields(platform::FieldVisitor& v) override;

  size_t UpdateCount() const { return customUpdates.items.size(); }
  size_t FixedUpdateCount() const { return customFixedUpdates.items.size(); }
  size_t LateUpdateCount() const { return customLateUpdates.items.size(); }

 private:
  struct List {
    std::vector<Callback> items;
    bool walking = false;
    bool changed = false;
  };
  void Start(List& list, const Callback& callback);
  void Stop(List& list, const Callback& callback);
  void Run(List& list);

  List customUpdates;
  List customFixedUpdates;
  List customLateUpdates;
};

}  // namespace Templates::EntitySystem
