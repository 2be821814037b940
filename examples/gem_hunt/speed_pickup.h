#pragma once
/// A speed pickup. While a round runs, the first runner that touches it goes `_boost` times
/// faster for `_seconds` of game time; the pickup then hides its `_visual` and comes back
/// `_respawnSeconds` later. When the round ends it hides for good.
///
/// (This component is the worked example of docs/writing-a-component.md.)

#include "platform/routine/routine.h"
#include "platform/scene/scene_object.h"

namespace GemHunt {

class SpeedPickup : public platform::Component {
 public:
  /// True while a runner can take it.
  bool IsAvailable() const { return _available; }

  void OnCreated() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void VisitFields(platform::FieldVisitor& v) override;

  // Editor-set (public, as on the game's components, so scenes built in code can set them).
  float _boost = 1.6f;           ///< speed factor while the boost lasts, 0.1..10
  float _seconds = 3.0f;         ///< how long a boost lasts, game seconds
  float _respawnSeconds = 8.0f;  ///< how long the pickup stays away, game seconds
  platform::Ref<platform::SceneObject> _visual;  ///< shown while it can be taken

 private:
  platform::Routine ComeBackLater();
  void SetAvailable(bool available);
  void HideForGood();

  bool _available = true;
};

}  // namespace GemHunt
