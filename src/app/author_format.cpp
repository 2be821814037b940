// shearball-author format: content files rewritten as the saver writes them.

#include "app/author_commands.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/canonical.h"
#include "platform/serialization/content_error.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

namespace shearball::author {

namespace fs = std::filesystem;

namespace {

std::string Plural(size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// Binary mode keeps line endings as they are on disk, so the comparison with the canonical text
// sees them too. A file that cannot be opened reads as empty text.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A long line (a placement row, a long text) is shown by its start.
std::string Shorten(const std::string& line) {
  constexpr size_t kMax = 160;
  return line.size() <= kMax ? line : line.substr(0, kMax) + " ...";
}

// What the user typed, as a content path: a file under the content folder as the shell
// names it, a content path, or a scene name of the build list.
std::string ContentPathOf(platform::ContentLibrary& library, const std::string& arg) {
  // The `error_code` overload makes an argument that is no usable path answer false instead of
  // throwing, so the other readings get their turn.
  std::error_code ec;
  if (fs::is_regular_file(arg, ec)) {
    // Both paths are made canonical so that links and `..` do not matter. Under root `/c`,
    // `/c/scenes/a.json` becomes `scenes/a.json`, while `/x/a.json` becomes `../x/a.json` and is
    // not taken as content here.
    const fs::path root = fs::weakly_canonical(library.Root(), ec);
    const fs::path file = fs::weakly_canonical(arg, ec);
    const fs::path relative = file.lexically_relative(root);
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  }
  // Taken as a content path without checking that it exists; a wrong one shows up when `Run` loads
  // it.
  if (arg.ends_with(".json")) return arg;
  // A folder without a build list skips the lookup and ends in the error below, which names the
  // argument.
  if (fs::exists(library.Root() / platform::kBuildListFile)) {
    for (const auto& e : platform::ReadBuildList(library))
      if (e.name == arg) return e.file;
  }
  throw platform::ContentError(
      fmt::format("'{}' is neither a content file under {} nor a scene of its build list", arg, library.Root().string()),
      arg);
}

// Every .json file under the content folder, in path order.
std::vector<std::string> AllContentFiles(const fs::path& root) {
  std::vector<std::string> out;
  // Throws when the folder cannot be opened; `Run` catches that and returns 1.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    out.push_back(entry.path().lexically_relative(root).generic_string());
  }
  // Directory iteration has no fixed order; sorting makes the reports come out the same way each
  // time.
  std::sort(out.begin(), out.end());
  return out;
}

// One file that loaded: its normalized path, the text the saver would write, and where that
// departs from the disk. A `difference.line` of 0 means the two are equal.
struct Outcome {
  std::string path;
  std::string canonical;
  platform::FirstDifference difference;
};

}  // namespace

// The options write into the returned object, so the caller must keep it alive through the parse
// and until `Run`.
std::unique_ptr<FormatCommand> AddFormatCommand(CLI::App& app) {
  auto command = std::make_unique<FormatCommand>();
  command->command = app.add_subcommand(
      "format", "Rewrite content files as the saver writes them (after a hand edit); every file when none is named");
  command->command->add_option("files", command->files,
                               "Content files (as paths under the content folder, or from here), or scene names");
  command->command->add_flag("--check", command->check,
                             "Only name the files that are not canonical (exit code 1 if any); write nothing");
  return command;
}

// Works in three passes: resolve the arguments, render each file in memory, then write or report.
// A problem in either of the first two returns 1 before the third begins, which is what keeps a
// failed run from writing.
int FormatCommand::Run(const fs::path& content, std::ostream& out, std::ostream& err) const {
  platform::Runtime runtime(platform::RuntimeOptions{});
  platform::ContentLibrary& library = platform::ContentLibrary::Of(runtime);
  library.SetRoot(content);

  std::vector<std::string> paths;
  std::vector<std::string> errors;
  try {
    if (files.empty()) {
      paths = AllContentFiles(content);
    } else {
      for (const std::string& f : files) paths.push_back(ContentPathOf(library, f));
    }
  } catch (const std::exception& e) {
    err << "shearball-author format: " << e.what() << "\n";
    return 1;
  }

  // Loading logs through the console too; the problems are reported once, below.
  platform::log::LogCapture log;
  platform::log::SetConsoleEnabled(false);
  std::vector<Outcome> outcomes;
  for (const std::string& path : paths) {
    // Cleared for each file so that the lines read below belong to this path alone.
    log.Clear();
    try {
      Outcome o{platform::ContentLibrary::NormalizePath(path), {}, {}};
      o.canonical = platform::CanonicalText(content, o.path);
      o.difference = platform::FindFirstDifference(ReadText(library.Resolve(o.path)), o.canonical);
      outcomes.push_back(std::move(o));
    } catch (const std::exception& e) {
      // The loop goes on after a failure, so one run reports the problems of all the files.
      errors.push_back(e.what());
    }
    // Runs after a caught exception as well, so one file can add several problems. An error that
    // was only logged blocks writing just as an exception does, since the text rendered after it
    // may lack content; lesser lines are printed and block nothing.
    for (const auto& line : log.Lines()) {
      if (line.level == platform::log::Level::Info || line.text.rfind("Cannot load scene", 0) == 0) continue;
      if (line.level == platform::log::Level::Error) {
        errors.push_back(path + ": while loading: " + line.text);
      } else {
        err << path << ": while loading: " << line.text << "\n";
      }
    }
  }
  platform::log::SetConsoleEnabled(true);

  if (!errors.empty()) {
    for (const std::string& e : errors) err << "shearball-author format: " << e << "\n";
    err << fmt::format("Nothing was written: {} to fix first.\n", Plural(errors.size(), "problem", "problems"));
    return 1;
  }
  size_t changed = 0;
  for (const Outcome& o : outcomes) {
    if (o.difference.line == 0) continue;
    ++changed;
    // Writes the text rendered earlier, so nothing is loaded again once writing has begun. With
    // `check` the write is skipped but the file still counts as changed, which decides the exit
    // code.
    if (!check) platform::WriteContentFile(library, o.path, o.canonical);
    out << fmt::format("{} {} (first difference at line {})\n", check ? "not canonical:" : "formatted", o.path,
                       o.difference.line);
    if (check) {
      out << "    file:  " << Shorten(o.difference.was) << "\n";
      out << "    saver: " << Shorten(o.difference.becomes) << "\n";
    }
  }
  // Counts outcomes, not distinct files: a file named twice is counted twice. With five outcomes
  // and two changed, the summary reads "5 files: 2 formatted, 3 already canonical."
  const size_t same = outcomes.size() - changed;
  out << fmt::format("{}: {} {}, {} already canonical.\n", Plural(outcomes.size(), "file", "files"), changed,
                     check ? "not canonical" : "formatted", same);
  // Differences give exit code 1 only under `check`; after a rewrite they are settled, so the code
  // is 0.
  return check && changed > 0 ? 1 : 0;
}

}  // namespace shearball::author
