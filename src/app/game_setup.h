#pragma once
// What the window and the headless game share: the runtime, the content, the first scene.

#include "app/options.h"
#include "gameplay/match/match_builder.h"
#include "platform/runtime/runtime.h"
#include "platform/time/clocks.h"

#include <iosfwd>
#include <memory>

namespace shearball {

class GameSetup {
 public:
  /// A runtime for `options`: stored settings in the data folder (the per-user one unless
  /// `--data-dir` names another), the content root, the build list registered. With
  /// `virtualClocks` the wall clock moves only when `AdvanceWall` says so (headless).
  /// Throws `platform::SettingsError` / `platform::ContentError` with a clear message.
  /// With `inMemorySettings` nothing is read or stored on disk (independent runs).
  GameSetup(const Options& options, bool virtualClocks, bool inMemorySettings = false);

  platform::Runtime& GetRuntime() { return *runtime_; }
  /// Moves the virtual wall clock (headless runs); does nothing on real clocks.
  void AdvanceWall(double seconds);

  /// Loads what the options ask for: the sandbox match (`--hair`), the named scene
  /// (`--scene`), else the first scene of the build list. Prints and returns false when
  /// that is impossible.
  bool LoadFirstScene(std::ostream& out);
  /// The name of the scene first loaded.
  const std::string& FirstSceneName() const { return firstScene_; }
  /// Prints the scores of the match on screen, if one is.
  void PrintStatus(std::ostream& out) const;

 private:
  Options options_;
  std::unique_ptr<platform::ManualWallClock> wall_;
  std::unique_ptr<platform::Runtime> runtime_;
  GameCore::MatchConfig sandbox_;
  GameCore::MatchTemplates sandboxTemplates_;
  std::string firstScene_;
};

}  // namespace shearball
