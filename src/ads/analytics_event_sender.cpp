/*
 * Passes level starts, wins and losses from the `Observer` hub on to the publisher services
 * facade. `OnStart` binds one operation to each hub event; wins and losses meet in `SendFinished`,
 * while a start reads the level number first. The object keeps no state between events, so an
 * event that cannot be forwarded is logged and dropped, with no later retry.
 */
#include "ads/analytics_event_sender.h"

#include "core/observer.h"
#include "level_flow/level_manager.h"
#include "platform/log/log.h"
#include "services/publisher_services.h"

#include <exception>

namespace Templates::Ads {

SHEARBALL_COMPONENT(Templates::Ads::AnalyticsEventSender)

void AnalyticsEventSender::OnStart() {
  Observer& hub = Observer::Instance();
  hub.OnStartGame.Add(platform::Delegate<>::Bind<&AnalyticsEventSender::SendPlayerStartedLvl>(this));
  hub.OnWinLevel.Add(platform::Delegate<>::Bind<&AnalyticsEventSender::SendPlayerCompletedlvl>(this));
  hub.OnLoseLevel.Add(platform::Delegate<>::Bind<&AnalyticsEventSender::SendPlayerFailedlvl>(this));
  hub.OnRestartScene.Add(platform::Delegate<>::Bind<&AnalyticsEventSender::SendPlayerRestartedlvl>(this));
}

void AnalyticsEventSender::SendPlayerStartedLvl() {
  // A handler that throws would stop the hub's walk: the other handlers must still run.
  try {
    // Read before the facade is looked up, so that the warning for an absent facade can name the
    // level. If this read throws, the facade is not called at all and the handler below logs the
    // reason.
    const int32_t level = LevelManagement::LevelManager::Instance().CurrentDisplayLevelNumber();
    Services::PublisherServices* facade = Services::PublisherServices::Instance();
    if (!facade) {
      platform::log::Warning("AnalyticsEventSender: no publisher services facade runs; the start of level {} is not forwarded",
                             level);
      return;
    }
    facade->GameStarted(level);
  } catch (const std::exception& e) {
    platform::log::Warning("AnalyticsEventSender: the level start is not forwarded: {}", e.what());
  }
}

void AnalyticsEventSender::SendPlayerCompletedlvl() { SendFinished(true); }

void AnalyticsEventSender::SendPlayerFailedlvl() { SendFinished(false); }

void AnalyticsEventSender::SendPlayerRestartedlvl() {}

// Common path for both outcomes: the flag picks the word in the warning and is passed on
// unchanged. The score is the constant 0, and no level number goes with it.
void AnalyticsEventSender::SendFinished(bool levelCompleted) {
  try {
    Services::PublisherServices* facade = Services::PublisherServices::Instance();
    if (!facade) {
      platform::log::Warning("AnalyticsEventSender: no publisher services facade runs; the {} level is not forwarded",
                             levelCompleted ? "won" : "lost");
      return;
    }
    facade->GameFinished(levelCompleted, 0.0f);
  } catch (const std::exception& e) {
    platform::log::Warning("AnalyticsEventSender: the level finish is not forwarded: {}", e.what());
  }
}

}  // namespace Templates::Ads
