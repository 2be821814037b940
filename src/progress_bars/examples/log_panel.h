#pragma once
/// What the examples log, on screen: the last lines of the game's log in a column of text
/// labels, newest at the bottom, so the finish lines can be read without a console. A line
/// shows its first row only (the initialization report runs over several). Colour tags
/// ("<color=green> Win! </color>") colour the label and are not shown; untagged warnings
/// and errors are orange and red. A line longer than `maxCharacters` is wrapped at its
/// spaces onto the next labels.
///
/// The panel listens to the log while it is enabled. Log lines are few and come from game
/// events, not every frame, so copying their text costs nothing per frame.

#include "platform/log/log.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"

#include <string>
#include <vector>

namespace ProgressBars::Examples {

class ExampleLogPanel : public platform::Component, private platform::log::Sink {
 public:
  ExampleLogPanel() = default;
  ExampleLogPanel(const ExampleLogPanel& other) : Component(other), Sink(), lines(other.lines) {}
  ~ExampleLogPanel() override;

  /// Editor-set: the labels, top to bottom.
  std::vector<platform::Ref<platform::ui::Text>> lines;
  /// Editor-set: characters a label holds, 10..400.
  int32_t maxCharacters = 56;

  /// Checks `maxCharacters` (out of range: logged, 56 used).
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void VisitFields(platform::FieldVisitor& v) override;

  /// The text and colour a log line is shown with.
  struct Shown {
    std::string text;
    platform::Color color;
  };
  static Shown Format(platform::log::Level level, std::string_view text);
  /// `text` in rows of at most `width` characters, broken at spaces where it can be.
  static std::vector<std::string> Wrap(std::string_view text, size_t width);

 private:
  void Write(platform::log::Level level, std::string_view text) override;
  void Push(const std::string& row, platform::Color color);

  bool attached_ = false;
};

}  // namespace ProgressBars::Examples
