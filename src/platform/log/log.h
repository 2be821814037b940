#pragma once
/// The game's log: information, warning and error lines with exact texts.
///
/// Lines go to every attached sink: the console by default, a file when asked for, and
/// `LogCapture` in tests. Main thread only. The texts are written as given: nothing is
/// prefixed or reformatted, so sinks and tests see the game's own words.

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

enum class Level { Info, Warning, Error };

std::string_view LevelName(Level level);

/// Receives every line. Sinks are not owned by the log; detach before destruction.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(Level level, std::string_view text) = 0;
};

void Write(Level level, std::string_view text);
inline void Info(std::string_view text) { Write(Level::Info, text); }
inline void Warning(std::string_view text) { Write(Level::Warning, text); }
inline void Error(std::string_view text) { Write(Level::Error, text); }

template <class... Args>
void Info(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Error(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Error, fmt::format(f, std::forward<Args>(args)...));
}

void Attach(Sink& sink);
void Detach(Sink& sink);

/// Console output (stderr) is on by default; headless runs that print their own report
/// may turn it down to warnings and errors.
void SetConsoleLevel(Level minimum);
void SetConsoleEnabled(bool enabled);

/// Writes every line, exact text, one per line, to `path` (created or truncated).
/// Throws `std::runtime_error` naming the file when it cannot be opened.
void OpenFile(const std::filesystem::path& path);
void CloseFile();

/// One logged line as a capture keeps it.
struct Line {
  Level level;
  std::string text;
};

/// Collects lines while it lives (tests assert on them).
class LogCapture final : public Sink {
 public:
  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(Level level, std::string_view text) override;

  const std::vector<Line>& Lines() const { return lines_; }
  /// Number of lines with exactly this text (any level when none is given).
  int Count(std::string_view text) const;
  int Count(Level level, std::string_view text) const;
  /// Number of lines at `level`, or whose text contains `part`.
  int CountLevel(Level level) const;
  int CountContaining(std::string_view part) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  /// Texts only, in order.
  std::vector<std::string> Texts() const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
};

}  // namespace platform::log
