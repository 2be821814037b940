#pragma once
// Commands of shearball-author that keep content files canonical and levels registered:
//   format     rewrite content files as the saver writes them (after a hand edit)
//   register   list a scene in the build list and the levels queue
// and the options that let new-level and preloader register what they write.

#include "platform/runtime/runtime.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shearball::author {

// ---- format ---------------------------------------------------------------------------

struct FormatCommand {
  CLI::App* command = nullptr;
  /// Content paths, scene names of the build list, or files under the content folder as the
  /// shell names them; none: every content file under the content folder.
  std::vector<std::string> files;
  /// Only report files that are not canonical (exit 1 when there are); write nothing.
  bool check = false;

  /// Every file is loaded and saved before anything is written: one file that cannot be
  /// loaded is reported and nothing is written at all. Returns the exit code.
  int Run(const std::filesystem::path& content, std::ostream& out, std::ostream& err) const;
};
std::unique_ptr<FormatCommand> AddFormatCommand(CLI::App& app);

// ---- register -------------------------------------------------------------------------

struct RegisterOptions {
  /// new-level / preloader: register what was written (the register command always does).
  bool enabled = false;
  /// The levels queue data asset (content path).
  std::string queue = "data/levels_queue.json";
  /// Put the level after this queue entry (default: at the end).
  std::optional<std::string> after;
  /// False: played only in the first circle through the queue. Unset: a new entry is
  /// repeatable, a listed one keeps what it has.
  std::optional<bool> repeatable;
  /// List the scene in the build list only (a scene that is not a level).
  bool noQueue = false;
  /// List the scene first in the build list (the preloader).
  bool first = false;
};

/// Adds --register (when `withFlag`), --queue, --after, --repeatable and --not-repeatable.
void AddRegisterOptions(CLI::App& command, RegisterOptions& options, bool withFlag);

/// What registering would write, worked out before anything is written.
struct Registration {
  std::string buildList;  ///< new text of the build list; empty when unchanged
  std::string queue;      ///< new text of the queue; empty when unchanged
  std::vector<std::string> notes;
};

/// Plans listing scene `name` (file `file`, a content path) in the build list and, unless
/// `noQueue`, in the levels queue. A scene already listed keeps its place (unless `after`
/// moves it) and its `isRepeatable` (unless `repeatable` is set). Throws `std::runtime_error` naming the problem
/// (a listed name with another file, an --after that names no queue entry, a bad file).
/// `fileMustExist` false: the caller writes the scene file after planning (new-level).
Registration PlanRegistration(const std::filesystem::path& content, const std::string& name,
                              const std::string& file, const RegisterOptions& options, bool fileMustExist = true);
/// Writes a plan and prints its notes.
void WriteRegistration(const std::filesystem::path& content, const Registration& plan, const RegisterOptions& options,
                       std::ostream& out);

/// A level scene names the levels queue, so the queue must exist before the scene is built:
/// writes the plan's queue now when its file does not exist yet. Returns whether it did.
bool WriteQueueIfMissing(const std::filesystem::path& content, const Registration& plan,
                         const RegisterOptions& options);
/// Removes the queue `WriteQueueIfMissing` wrote (the scene it was written for failed).
void RemoveQueue(const std::filesystem::path& content, const RegisterOptions& options);

struct RegisterCommand {
  CLI::App* command = nullptr;
  std::string scene;
  std::string file;  ///< default: scenes/<scene>.json
  RegisterOptions options;

  int Run(const std::filesystem::path& content, std::ostream& out) const;
};
std::unique_ptr<RegisterCommand> AddRegisterCommand(CLI::App& app);

// ---- building scenes -----------------------------------------------------------------

/// Builds scene `name` of the runtime's catalog now. The runtime logs a scene that fails to
/// build and goes on with an empty one, which a tool must never save: this throws
/// `std::runtime_error` with the builder's message instead.
platform::Scene& BuildSceneOrThrow(platform::Runtime& runtime, const std::string& name);

// ---- the command line -----------------------------------------------------------------

/// After parsing `app` (which allows extras at its own level, so that a mistyped command
/// reaches here instead of CLI11's "A subcommand is required"): names an argument that is
/// no command ("unknown command 'frob'"), or says that a command is needed, with the list of
/// commands, and returns the exit code; returns 0 when the command line is fine.
int CommandLineProblem(const CLI::App& app, std::ostream& err);

}  // namespace shearball::author
