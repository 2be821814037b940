#pragma once
// Timed pointer and key events replayed into the game, for checking it without a person:
//
//   # seconds  action      arguments (positions are fractions of the screen, 0..1 from
//   2.8        tap         0.5 0.7      the bottom-left, or pixels with a "px" suffix)
//   3.0        down        0.5 0.3
//   3.0        drag        0.5 0.3  0.7 0.45  5.0    from, to, over seconds
//   8.0        up          0.7 0.45
//   8.5        key         space        a press and release within one frame
//   9.0        hold        d 2.0        key down now, up 2 seconds later
//   9.0        press       e            key down (held until a release)
//   9.5        release     e            key up
//   9.0        screenshot  match.png
//   12         quit
//
// Lines are sorted by time; '#' starts a comment. Errors name the file and the line.
// Times and durations are bounded (0..1e6 seconds). The window and headless runs feed
// the events into the same `InputState`, so a scene cannot tell them apart.

#include "platform/input/input.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace shearball {

class InputScript {
 public:
  /// Parses `path`. Throws `std::runtime_error` naming the file, the line and what is wrong.
  static InputScript Load(const std::filesystem::path& path);
  static InputScript Parse(const std::string& text, const std::string& source);

  struct Hooks {
    std::function<void(const std::string& file)> screenshot;
    std::function<void()> quit;
  };

  /// Pushes the events due by real time `seconds` (since the game started) into `input`,
  /// and runs the screenshot and quit actions that are due.
  void Advance(double seconds, platform::InputState& input, const Hooks& hooks);
  /// Every event was pushed (a drag has arrived, every held key was released).
  bool Finished() const { return next_ >= steps_.size() && !dragging_; }
  /// The time of the last step, seconds.
  double EndSeconds() const { return steps_.empty() ? 0.0 : steps_.back().at; }

 private:
  struct Point {
    float x, y;
    bool pixels;
  };
  struct Step {
    double at;
    std::string action;
    Point a{}, b{};
    double duration = 0;
    std::string text;
    int line = 0;
  };
  static platform::Vector2 Resolve(const Point& p, platform::Vector2 screen);

  std::vector<Step> steps_;
  size_t next_ = 0;
  bool dragging_ = false;
  Step drag_;
};

}  // namespace shearball
