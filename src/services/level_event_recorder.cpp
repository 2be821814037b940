#include "services/level_event_recorder.h"

#include "platform/log/log.h"

#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

namespace {

// Appends `line` and a line end to `file` in one write. Never follows a symbolic link at the
// path (the data folder is the player's; the file must be where it says), never blocks on
// a FIFO, and starts on a fresh line when the file's last line was cut short (a crash in
// the middle of a write, or another program). Returns the reason when it cannot.
std::string AppendLine(const std::filesystem::path& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    return errno == ELOOP ? std::string("it is a symbolic link, which is not followed") : std::strerror(errno);
  }
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    text = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    text = "it is not a regular file";
  }
  if (!text.empty()) {
    ::close(fd);
    return text;
  }
  char last = '\n';
  text.reserve(line.size() + 2);
  if (st.st_size > 0) {
    const int reader = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (reader >= 0) {
      if (::pread(reader, &last, 1, st.st_size - 1) != 1) last = '\n';
      ::close(reader);
    }
    if (last != '\n') text += '\n';
  }
  text += line;
  text += '\n';
  std::string problem;
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = n < 0 ? std::strerror(errno) : "nothing was written";
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
  return problem;
}

}  // namespace

void LevelEventRecorder::Append(std::string line) {
  if (!file_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);  // a vanished data folder comes back
    const std::string problem = AppendLine(file_, line);
    if (!problem.empty() && !reportedWriteError_) {
      reportedWriteError_ = true;
      platform::log::Error(
          "Cannot write the level events file '{}' ({}); the events stay in memory (later failures are not reported)",
          file_.string(), problem);
    }
  }
  lines_.push_back(std::move(line));
}

}  // namespace Services
