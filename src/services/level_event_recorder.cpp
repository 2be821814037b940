#include "services/level_event_recorder.h"

#include "platform/log/log.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <system_error>

namespace Services {

LevelEventRecorder::LevelEventRecorder(const std::filesystem::path& folder, Clock clock)
    : file_(folder.empty() ? std::filesystem::path() : folder / kFileName), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

std::string LevelEventRecorder::FormatTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(time.time_since_epoch());
  const auto secs = floor<seconds>(ms);
  const std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm utc{};
  gmtime_r(&t, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, (ms - secs).count());
}

void LevelEventRecorder::GameStarted(int32_t levelNumber) {
  Append(fmt::format(R"({{"time":"{}","event":"game_started","levelNumber":{}}})", FormatTime(clock_()), levelNumber));
}

void LevelEventRecorder::GameFinished(bool levelCompleted, float score) {
  // JSON has no NaN or infinity: such a score is written as null.
  const std::string scoreText = std::isfinite(score) ? fmt::format("{}", score) : "null";
  Append(fmt::format(R"({{"time":"{}","event":"game_finished","levelCompleted":{},"score":{}}})", FormatTime(clock_()),
                     levelCompleted ? "true" : "false", scoreText));
}

void LevelEventRecorder::Append(std::string line) {
  if (!file_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);  // a vanished data folder comes back
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << line << '\n';
    out.flush();
    if (!out && !reportedWriteError_) {
      reportedWriteError_ = true;
      platform::log::Error("Cannot write the level events file '{}'; the events stay in memory (later failures are not reported)",
                           file_.string());
    }
  }
  lines_.push_back(std::move(line));
}

}  // namespace Services
