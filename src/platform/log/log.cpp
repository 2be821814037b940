/*
 * Sends each line to the console, then to the file if one is open, then to the attached sinks. One
 * shared state object holds the loggers, the sink list and the mutex that writing, attaching,
 * detaching and opening or closing the file all take. LogCapture is itself a sink: it attaches on
 * construction, detaches on destruction and answers its counts from the lines stored in between.
 */
#include "platform/log/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace platform::log {
namespace {

spdlog::level::level_enum ToSpd(Level level) {
  switch (level) {
    case Level::Info: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

// The mutex is recursive because Write holds it while calling the sinks: a sink that logs or
// detaches itself from there locks it again on the same thread.
struct LogState {
  // Headless runs may play levels on several threads: one line at a time.
  std::recursive_mutex mutex;
  std::vector<Sink*> sinks;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  bool consoleEnabled = true;

  LogState() {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console = std::make_shared<spdlog::logger>("shearball", sink);
    // The colour markers enclose only the bracketed level, so a line reads "[warning] text" with
    // the text uncoloured.
    console->set_pattern("%^[%l]%$ %v");
    console->set_level(spdlog::level::info);
  }
};

LogState& State() {
  // Built on first use, so logging also works from another static object's constructor.
  static LogState state;
  return state;
}

}  // namespace

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "info";
}

void Write(Level level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // The text is passed as an argument, not as the format, so braces in it are printed literally.
  if (s.consoleEnabled) s.console->log(ToSpd(level), "{}", text);
  if (s.file) {
    s.file->log(ToSpd(level), "{}", text);
    s.file->flush();  // a killed game must still leave its last lines behind
  }
  // A sink may detach itself while it writes: walk a copy.
  if (s.sinks.empty()) return;
  const std::vector<Sink*> sinks = s.sinks;
  for (Sink* sink : sinks) sink->Write(level, text);
}

void Attach(Sink& sink) {
  std::lock_guard lock(State().mutex);
  State().sinks.push_back(&sink);
}

void Detach(Sink& sink) {
  std::lock_guard lock(State().mutex);
  auto& sinks = State().sinks;
  // Removes every entry of this sink, even if it was attached twice; a sink that is not attached
  // changes nothing.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), &sink), sinks.end());
}

void SetConsoleLevel(Level minimum) { State().console->set_level(ToSpd(minimum)); }
void SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }

void OpenFile(const std::filesystem::path& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  try {
    // The unsynchronised sink is enough because file writes happen under the log's mutex. If
    // opening throws, s.file has not been assigned yet and the previous file logger stays in use.
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path.string(), /*truncate=*/true);
    s.file = std::make_shared<spdlog::logger>("shearball-file", sink);
    s.file->set_pattern("%v");
    // Lets all levels into the file, whatever minimum the console has.
    s.file->set_level(spdlog::level::trace);
  } catch (const spdlog::spdlog_ex& e) {
    throw std::runtime_error(fmt::format("cannot open log file '{}': {}", path.string(), e.what()));
  }
}

void CloseFile() {
  std::lock_guard lock(State().mutex);
  State().file.reset();
}

LogCapture::LogCapture() { Attach(*this); }
LogCapture::~LogCapture() { Detach(*this); }

// Copies the text, since the view need not outlive the call.
void LogCapture::Write(Level level, std::string_view text) { lines_.push_back({level, std::string(text)}); }

int LogCapture::Count(std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; }));
}

int LogCapture::Count(Level level, std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                        [&](const Line& l) { return l.level == level && l.text == text; }));
}

int LogCapture::CountLevel(Level level) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

int LogCapture::CountContaining(std::string_view part) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                        [&](const Line& l) { return l.text.find(part) != std::string::npos; }));
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (const Line& l : lines_) out.push_back(l.text);
  return out;
}

}  // namespace platform::log
