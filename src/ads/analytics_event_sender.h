#pragma once
/// Forwards the life of each level to the publisher's services facade: a level started (with
/// the level number the player sees) and a level finished (won or lost, score 0).
///
/// Before its first frame it adds its operations to the hub: `OnStartGame` →
/// `SendPlayerStartedLvl`, `OnWinLevel` → `SendPlayerCompletedlvl`, `OnLoseLevel` →
/// `SendPlayerFailedlvl`, `OnRestartScene` → `SendPlayerRestartedlvl`; they end with the
/// scene's hub. The facade is read at the moment of each call. When it is absent (a level
/// scene started on its own) or the level number cannot be read, a warning says what was
/// not forwarded and nothing is thrown, so the other handlers of the same hub event run.

#include "platform/scene/scene_object.h"

namespace Templates::Ads {

class AnalyticsEventSender : public platform::Component {
 public:
  /// Game started, with `LevelManager::CurrentDisplayLevelNumber()`.
  void SendPlayerStartedLvl();
  /// Game finished: completed, score 0.
  void SendPlayerCompletedlvl();
  /// Game finished: failed, score 0.
  void SendPlayerFailedlvl();
  /// A restart sends nothing of its own (the restarted level's start is sent when its match starts).
  void SendPlayerRestartedlvl();

  void OnStart() override;

 private:
  void SendFinished(bool levelCompleted);
};

}  // namespace Templates::Ads
