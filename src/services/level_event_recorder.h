#pragma once
/// The local stand-in for the publisher's analytics: every level notification becomes one
/// JSON object on one line, with the UTC time it was recorded, so a developer can read the
/// level funnel of a device (`level_events.jsonl` in the data folder):
///
///     {"time":"2025-03-14T10:15:02.123Z","event":"game_started","levelNumber":7}
///     {"time":"2025-03-14T10:15:31.870Z","event":"game_finished","levelCompleted":true,"score":0}
///
/// Lines are appended to the file (earlier runs stay) and kept in memory for this run. A
/// recorder without a folder (the in-memory settings of tests) keeps them in memory only. A
/// failed write is reported in the log with the file's path (the first time only); the
/// event is still kept in memory and the next one tries the file again. Each line goes out
/// in one write; a last line cut short by a crash is ended first, so no event is glued onto
/// it. A symbolic link (or anything but a plain file) at the path is not written through.
/// Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Services {

class LevelEventRecorder {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  /// File name inside the data folder.
  static constexpr const char* kFileName = "level_events.jsonl";

  /// Records into `folder / kFileName`; an empty folder records in memory only. `clock`
  /// gives the time stamps (the system clock when empty).
  explicit LevelEventRecorder(const std::filesystem::path& folder, Clock clock = {});

  /// A level with this displayed number has started.
  void GameStarted(int32_t levelNumber);
  /// The level has ended: won (`levelCompleted`) or lost, with a score.
  void GameFinished(bool levelCompleted, float score);

  /// This run's lines, oldest first, without line ends.
  const std::vector<std::string>& Lines() const { return lines_; }
  /// The file the lines go to; empty when recording in memory only.
  const std::filesystem::path& FilePath() const { return file_; }

  /// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC.
  static std::string FormatTime(std::chrono::system_clock::time_point time);

 private:
  void Append(std::string line);

  std::filesystem::path file_;
  Clock clock_;
  std::vector<std::string> lines_;
  bool reportedWriteError_ = false;
};

}  // namespace Services
