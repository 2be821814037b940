/*
 * Gives the hub its logging handlers on construction and keeps the flag that lets one match yield
 * at most one result through the two call methods.
 */
#include "core/observer.h"

namespace Templates {

SHEARBALL_COMPONENT(Templates::Observer)

Observer::Observer() { AddDefaultHandlers(); }

// The events and the flag are not copied, since the other object's default handlers are bound to
// that object.
Observer::Observer(const Observer& other) : Singleton(other) { AddDefaultHandlers(); }

void Observer::AddDefaultHandlers() {
  auto logs = [this](const char* text) {
    return platform::Delegate<>::Bind(this, [text] { platform::log::Info(std::string_view(text)); });
  };
  OnStartGame.Add(logs("OnStartGame"));
  OnLoseLevel.Add(logs("OnLoseLevel"));
  OnWinLevel.Add(logs("OnWinLevel"));
  OnLoadNextScene.Add(logs("OnLoadNextLevel"));
  OnRestartScene.Add(logs("OnRestart"));
}

void Observer::OnStart() {
  // After the handlers that others added when they were created, before later ones.
  OnStartGame.Add(platform::Delegate<>::Bind(this, [this] { _isGameLaunched = true; }));
}

void Observer::CallOnWinLevel() {
  if (!_isGameLaunched) return;
  // Cleared before the event, so a handler that calls either result method again gets no second
  // result.
  _isGameLaunched = false;
  OnWinLevel.Invoke();
}

void Observer::CallOnLoseLevel() {
  if (!_isGameLaunched) return;
  _isGameLaunched = false;
  OnLoseLevel.Invoke();
}

}  // namespace Templates
