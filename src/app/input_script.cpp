/*
 * Replays a text script of timed actions as pointer and key events on an `InputState`. `Load`
 * reads a bounded amount of a file and passes it to `Parse`, which checks the lines and builds a
 * list of steps sorted by time. The caller then gives `Advance` the running time, which must not
 * go backwards; it continues the drag under way and runs the steps now due. Names and numbers are
 * checked while parsing, so a malformed script fails before its first event is pushed.
 */
#include "app/input_script.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace shearball {

namespace {


// Built on the first call, then shared: `Parse` refuses a name that is not in here, which is why
// `Advance` can use `at` without expecting a throw.
const std::map<std::string, platform::Key>& KeyNames() {
  static const std::map<std::string, platform::Key> names = [] {
    std::map<std::string, platform::Key> m{{"space", platform::Key::Space}, {"enter", platform::Key::Enter},
                                           {"escape", platform::Key::Escape}, {"left", platform::Key::Left},
                                           {"right", platform::Key::Right}, {"up", platform::Key::Up},
                                           {"down", platform::Key::Down}};
    // Letters are reached by their offset from `Key::A`, so the enum must keep A to Z adjacent and
    // in order: 'd' is `Key::A` + 3.
    for (char c = 'a'; c <= 'z'; ++c)
      m[std::string(1, c)] = static_cast<platform::Key>(static_cast<int>(platform::Key::A) + (c - 'a'));
    return m;
  }();
  return names;
}

// A script of timed taps is a few KB; anything far larger is not one.
constexpr uintmax_t kMaxScriptBytes = 1 << 20;
// Times, durations and positions a script may give (seconds; fractions or pixels).
constexpr double kMaxSeconds = 24.0 * 3600.0;
constexpr double kMaxCoordinate = 100000.0;

// A word of the script as a message shows it: cut short, with control bytes (a NUL would
// end the message) written as \xNN.
std::string Shown(std::string_view word) {
  std::string out;
  for (size_t i = 0; i < word.size() && i < 40; ++i) {
    // Unsigned, because as a signed char a byte from 0x80 up would be negative and pass for a
    // control byte.
    const auto c = static_cast<unsigned char>(word[i]);
    out += c < 0x20 || c == 0x7f ? fmt::format("\\x{:02x}", c) : std::string(1, static_cast<char>(c));
  }
  if (word.size() > 40) out += "...";
  return out;
}

}  // namespace

InputScript InputScript::Load(const std::filesystem::path& path) {
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(path, ec);
  if (!ec && bytes > kMaxScriptBytes) {
    throw std::runtime_error(fmt::format("the input script '{}' is {} bytes; scripts are at most {} bytes",
                                         path.string(), bytes, kMaxScriptBytes));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("cannot read the input script '{}'", path.string()));
  // Asks for one byte over the limit: a file of exactly 1048576 bytes passes, while a longer one
  // is noticed without reading it whole, even when its size was not available above.
  std::string text(kMaxScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) {
    throw std::runtime_error(fmt::format("the input script '{}' is larger than {} bytes", path.string(), kMaxScriptBytes));
  }
  return Parse(text, path.string());
}

InputScript InputScript::Parse(const std::string& text, const std::string& source) {
  InputScript script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    // Splitting at whitespace also drops the '\r' of a Windows line end, which the binary read
    // leaves in.
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& what) -> std::runtime_error {
      return std::runtime_error(fmt::format("{}:{}: {}", source, number, what));
    };
    auto number_at = [&](size_t i, const char* what, double min, double max) {
      if (i >= w.size()) throw fail(fmt::format("'{}' needs {}", Shown(w[1]), what));
      double v = 0.0;
      try {
        size_t used = 0;
        v = std::stod(w[i], &used);
        // `used` is where the number ended: "540px" stops at 3 and leaves "px", which passes,
        // while "5x" is refused. What `stod` throws is a `logic_error` too, so one catch covers
        // both.
        if (used != w[i].size() && w[i].substr(used) != "px") throw std::invalid_argument("");
      } catch (const std::logic_error&) {
        throw fail(fmt::format("'{}' is not a number ({})", Shown(w[i]), what));
      }
      // `stod` accepts "nan", which both range comparisons would let through, hence the separate
      // test.
      if (!std::isfinite(v) || v < min || v > max) {
        throw fail(fmt::format("'{}' is out of range ({}, from {} to {})", Shown(w[i]), what, min, max));
      }
      return v;
    };
    auto point_at = [&](size_t i) {
      Point p;
      p.x = static_cast<float>(number_at(i, "an x", -kMaxCoordinate, kMaxCoordinate));
      p.y = static_cast<float>(number_at(i + 1, "a y", -kMaxCoordinate, kMaxCoordinate));
      // One suffix decides for the pair: "540px 960" is in pixels on both axes.
      p.pixels = w[i].ends_with("px") || w[i + 1].ends_with("px");
      return p;
    };
    Step step;
    step.line = number;
    step.at = number_at(0, "a time in seconds", 0.0, kMaxSeconds);
    if (w.size() < 2) throw fail("a time needs an action after it");
    step.action = w[1];
    if (step.action == "tap" || step.action == "down" || step.action == "up" || step.action == "move") {
      step.a = point_at(2);
    } else if (step.action == "drag") {
      step.a = point_at(2);
      step.b = point_at(4);
      step.duration = number_at(6, "a duration in seconds", 0.0, kMaxSeconds);
    } else if (step.action == "key" || step.action == "press" || step.action == "release" || step.action == "hold") {
      if (w.size() < 3 || !KeyNames().count(w[2]))
        throw fail(fmt::format("'{}' needs a key name (space, enter, escape, a..z, arrows)", Shown(step.action)));
      step.text = w[2];
      if (step.action == "hold") {
        const double seconds = number_at(3, "a duration in seconds", 0.0, kMaxSeconds);
        // A hold is a press now and a release later (after the press, even at the same time).
        step.action = "press";
        script.steps_.push_back(step);
        step.action = "release";
        step.at += seconds;
      }
    } else if (step.action == "screenshot") {
      if (w.size() < 3) throw fail("'screenshot' needs a file name");
      step.text = w[2];
    } else if (step.action != "quit") {
      throw fail(fmt::format("unknown action '{}' (tap, down, move, drag, up, key, press, release, hold, screenshot, quit)",
                             Shown(step.action)));
    }
    script.steps_.push_back(step);
  }
  // `9.0 hold d 2.0` was stored as a press at 9 and a release at 11 side by side; sorting moves
  // the release to its place. The sort is stable, so steps of equal time keep the order of the
  // file and a hold of 0 seconds still presses first.
  std::stable_sort(script.steps_.begin(), script.steps_.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
  return script;
}

platform::Vector2 InputScript::Resolve(const Point& p, platform::Vector2 screen) {
  return p.pixels ? platform::Vector2(p.x, p.y) : platform::Vector2(p.x * screen.x, p.y * screen.y);
}

void InputScript::Advance(double seconds, platform::InputState& input, const Hooks& hooks) {
  const platform::Vector2 screen = input.ScreenSize();
  if (dragging_) {
    // The drag moves before new steps run, so an `up` due in the same call comes after the last
    // move. A drag from 3.0 over 5 seconds has t = 0.5 at 5.5. Capping t at 1 makes a late frame
    // land on the end point, and a zero duration goes there without dividing.
    const double t = drag_.duration > 0 ? std::min(1.0, (seconds - drag_.at) / drag_.duration) : 1.0;
    const platform::Vector2 a = Resolve(drag_.a, screen), b = Resolve(drag_.b, screen);
    input.PushPointerMove(a + (b - a) * static_cast<float>(t));
    if (t >= 1.0) dragging_ = false;
  }
  while (next_ < steps_.size() && steps_[next_].at <= seconds) {
    const Step& s = steps_[next_++];
    if (s.action == "tap") {
      input.PushPointerDown(Resolve(s.a, screen));
      input.PushPointerUp(Resolve(s.a, screen));
    } else if (s.action == "down") {
      input.PushPointerDown(Resolve(s.a, screen));
    } else if (s.action == "move") {
      input.PushPointerMove(Resolve(s.a, screen));
    } else if (s.action == "up") {
      input.PushPointerUp(Resolve(s.a, screen));
    } else if (s.action == "drag") {
      // A drag only moves the pointer; pressing and lifting are steps of their own. This call
      // moves to the start point and the next one goes on from there. There is one drag at a time:
      // a new one replaces the old.
      drag_ = s;
      dragging_ = true;
      input.PushPointerMove(Resolve(s.a, screen));
    } else if (s.action == "key") {
      input.PushKeyDown(KeyNames().at(s.text));
      input.PushKeyUp(KeyNames().at(s.text));
    } else if (s.action == "press") {
      input.PushKeyDown(KeyNames().at(s.text));
    } else if (s.action == "release") {
      input.PushKeyUp(KeyNames().at(s.text));
    } else if (s.action == "screenshot") {
      if (hooks.screenshot) hooks.screenshot(s.text);
    } else if (s.action == "quit") {
      if (hooks.quit) hooks.quit();
    }
  }
}

}  // namespace shearball
