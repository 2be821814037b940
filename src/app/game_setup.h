#pragma once
// What the window and the headless game share: the runtime, the content, the first scene.

#include "app/options.h"
#include "gameplay/match/match_builder.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/build_list.h"
#include "platform/time/clocks.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <string_view>

namespace shearball {

/// Counts the error lines of the log while it lives and keeps the first: a run in which
/// an error was logged does not end as a success.
class ErrorTally final : public platform::log::Sink {
 public:
  ErrorTally() { platform::log::Attach(*this); }
  ~ErrorTally() override { platform::log::Detach(*this); }
  ErrorTally(const ErrorTally&) = delete;
  ErrorTally& operator=(const ErrorTally&) = delete;

  void Write(platform::log::Level level, std::string_view text) override {
    // Runs on other threads (headless --jobs) have tallies of their own.
    if (level != platform::log::Level::Error || std::this_thread::get_id() != owner_) return;
    if (count_++ == 0) first_ = text.substr(0, 2000);
  }
  int Count() const { return count_; }
  void Reset() {
    count_ = 0;
    first_.clear();
  }
  const std::string& First() const { return first_; }
  /// Prints "The run logged N error(s); the first: ..." when there was one; returns whether.
  bool Report(std::ostream& out) const;

 private:
  std::thread::id owner_ = std::this_thread::get_id();
  int count_ = 0;
  std::string first_;
};

class GameSetup {
 public:
  /// A runtime for `options`: stored settings in the data folder (the per-user one unless
  /// `--data-dir` names another), the content root, the build list registered. With
  /// `virtualClocks` the wall clock moves only when `AdvanceWall` says so (headless).
  /// Throws `platform::SettingsError` / `platform::ContentError` with a clear message.
  /// With `inMemorySettings` nothing is read or stored on disk (independent runs). With
  /// `sceneFiles` `MayBeMissing` the build list may name scene files that arrive later.
  GameSetup(const Options& options, bool virtualClocks, bool inMemorySettings = false,
            platform::BuildListFiles sceneFiles = platform::BuildListFiles::MustExist);

  platform::Runtime& GetRuntime() { return *runtime_; }
  /// Moves the virtual wall clock (headless runs); does nothing on real clocks.
  void AdvanceWall(double seconds);

  /// Loads what the options ask for: the sandbox match (`--hair`), the named scene
  /// (`--scene`), else the first scene of the build list. Prints and returns false when
  /// that is impossible.
  bool LoadFirstScene(std::ostream& out);
  /// The build list's scenes and their files (empty for a sandbox match).
  const std::vector<platform::BuildListEntry>& BuildList() const { return buildList_; }
  /// The name of the scene first loaded.
  const std::string& FirstSceneName() const { return firstScene_; }
  /// Prints the scores of the match on screen, if one is.
  void PrintStatus(std::ostream& out) const;
  /// Error lines logged since the runtime was made (its settings store opened).
  const ErrorTally& Errors() const { return errors_; }

 private:
  Options options_;
  ErrorTally errors_;
  std::unique_ptr<platform::ManualWallClock> wall_;
  std::unique_ptr<platform::Runtime> runtime_;
  GameCore::MatchConfig sandbox_;
  GameCore::MatchTemplates sandboxTemplates_;
  std::string firstScene_;
  std::vector<platform::BuildListEntry> buildList_;
};

}  // namespace shearball
