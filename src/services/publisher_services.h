#pragma once
/// The publisher's services facade: the one door through which the game tells the
/// publisher's layer (analytics) that a level started or finished. Behind it stands the
/// local recorder (level_event_recorder.h) writing into the data folder.
///
/// Lifetime: the facade is a component on a root object that it keeps across scene loads
/// (from its first frame on, or at once when made by `Create` outside a scene build), so it
/// lives for the whole run. It belongs in the first scene the game loads (the preloader's),
/// as the publisher's SDK object would; `Create` makes one from code (headless runs, tools,
/// tests). One facade at a time: a second one (the first scene loaded again) removes itself
/// and the first stays. Code reaches it through `Instance()` at the moment of each call; it
/// may be absent (a level scene started on its own), and callers then skip the notification.
/// The instance is per thread, like the runtimes: two runtimes of one thread see the facade
/// made last, and only the one that owns it finds it.

#include "platform/scene/scene_object.h"
#include "services/level_event_recorder.h"

#include <cstdint>
#include <memory>

namespace platform {
class Runtime;
}

namespace Services {

class PublisherServices final : public platform::Component {
 public:
  PublisherServices() = default;
  /// A copy starts without a recorder; it makes its own when it is created.
  PublisherServices(const PublisherServices& other);
  ~PublisherServices() override;

  /// The facade of the current runtime (`platform::Runtime::Current()`), or null.
  static PublisherServices* Instance();
  /// The facade of `runtime`, made on a new root object of its active scene (and kept from
  /// then on) when there is none. Throws `std::logic_error` when no scene is loaded.
  static PublisherServices& Create(platform::Runtime& runtime);

  /// The level with this displayed number has started.
  void GameStarted(int32_t levelNumber);
  /// The level has ended, won (`levelCompleted`) or lost.
  void GameFinished(bool levelCompleted, float score);

  /// What has been recorded (null before the facade was created in a scene).
  const LevelEventRecorder* Recorder() const { return recorder_.get(); }

  void OnCreated() override;
  void OnStart() override;
  void OnDestroyed() override;

 private:
  static PublisherServices* Find(const platform::Runtime* runtime);

  std::unique_ptr<LevelEventRecorder> recorder_;
};

}  // namespace Services
