/*
 * Advances a clock while the match is launched, stops it at the match length and schedules the
 * finish call. The label is written on every update, launched or not, so it shows the start value
 * before the match and the full length after it.
 */
#include "gameplay/match/timer_panel.h"

#include "core/delay_handler.h"
#include "core/observer.h"
#include "gameplay/match/game_manager.h"

#include <fmt/format.h>

namespace GameCore::UI {

SHEARBALL_COMPONENT(GameCore::UI::TimerPanel)

void TimerPanel::OnUpdate() {
  if (Templates::Observer::Exists() && Templates::Observer::Instance().IsGameLaunched()) {
    _timer += GetRuntime()->Time().deltaTime;
    if (_timer >= _time) {
      // Pins the clock: 19.99 + 0.02 gives 20.01, which is shown and kept as 20.
      _timer = _time;
      // The clock passes the limit again on every later frame, so this flag is what keeps the
      // finish to one call.
      if (!_isEnd) {
        GameManager& manager = GameManager::Instance();
        Templates::DelayHandler::Instance().DelayedCallRoutine(
            1.0f, platform::Delegate<>::Bind<&GameManager::OnFinish>(&manager));
        _isEnd = true;
      }
    }
  }
  if (platform::ui::Text* text = _text.Get()) {
    fmt::memory_buffer label;  // on the stack: no allocation per frame
    fmt::format_to(std::back_inserter(label), "{} {}", _nameLabel, platform::RoundToEven(_timer));
    text->text.assign(label.data(), label.size());
  }
}

void TimerPanel::VisitFields(platform::FieldVisitor& v) {
  v.Field("_text", _text);
  v.Field("_nameLabel", _nameLabel);
  v.Field("_time", _time, platform::Range{1.0f, 3600.0f});
}

}  // namespace GameCore::UI
