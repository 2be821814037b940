#pragma once
/// The match clock: counts up while the match runs, shows "Time: N", and one second
/// after reaching the match length asks the roster for the result, once.

#include "platform/scene/component.h"
#include "platform/ui/text.h"

#include <string>

namespace GameCore::UI {

class TimerPanel : public platform::Component {
 public:
  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

  float Timer() const { return _timer; }
  bool IsEnd() const { return _isEnd; }

  platform::Ref<platform::ui::Text> _text;
  std::string _nameLabel = "Time:";
  float _time = 20.0f;

 private:
  float _timer = 0.0f;
  bool _isEnd = false;
};

}  // namespace GameCore::UI
