#pragma once
/// The game event hub: the five events of a level's life and the flag that says whether
/// a match is running. New in every scene; found through `Observer::Instance()`.

#include "core/singleton.h"
#include "platform/events/event.h"

namespace Templates {

class Observer : public Singleton<Observer> {
 public:
  Observer();
  /// A copy starts with its own default handlers, not the original's.
  Observer(const Observer& other);

  /// Public callback fields: other components add handlers to them directly; the tap
  /// trigger, the finish screen and others raise them with `Invoke()`. Each starts with
  /// a handler that logs its name.
  platform::Event<> OnStartGame;
  platform::Event<> OnLoseLevel;
  platform::Event<> OnWinLevel;
  platform::Event<> OnLoadNextScene;
  platform::Event<> OnRestartScene;

  /// True from `OnStartGame` until the first win or loss.
  bool IsGameLaunched() const { return _isGameLaunched; }

  /// While a match runs: clears `IsGameLaunched`, then raises `OnWinLevel`. Else nothing.
  void CallOnWinLevel();
  /// While a match runs: clears `IsGameLaunched`, then raises `OnLoseLevel`. Else nothing.
  void CallOnLoseLevel();

  void OnStart() override;

 private:
  void AddDefaultHandlers();
  bool _isGameLaunched = false;
};

}  // namespace Templates
