// shearball-author register (and new-level --register): a scene in the build list and the
// levels queue, without editing either by hand; the command line's own mistakes, named.

#include "app/author_commands.h"

#include "level_flow/levels_queue.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_error.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <ostream>
#include <stdexcept>

namespace shearball::author {

namespace fs = std::filesystem;
using Templates::LevelManagement::LevelsQueue;
using Templates::LevelManagement::PlayableLevel;

// Both callbacks and the bound options keep references into o, so o must stay at one address until
// parsing is done. With withFlag false there is no --register switch and o.enabled keeps its
// initial value.
void AddRegisterOptions(CLI::App& command, RegisterOptions& o, bool withFlag) {
  if (withFlag)
    command.add_flag("--register", o.enabled, "Also list the scene in the build list and the levels queue");
  command.add_option("--queue", o.queue, "The levels queue to list the level in")->capture_default_str();
  command.add_option("--after", o.after, "Put the level after this level of the queue (default: at the end)");
  // The repeat setting has three states: neither flag leaves o.repeatable unset, and
  // PlanRegistration then keeps what a listed level already has. Giving both flags is refused by
  // the parser.
  auto* once = command.add_flag_callback(
      "--not-repeatable", [&o] { o.repeatable = false; }, "Play the level only in the first circle through the queue");
  command.add_flag_callback("--repeatable", [&o] { o.repeatable = true; }, "Play the level in every circle (the default)")
      ->excludes(once);
}

// Works out the new text of both lists in memory and leaves the writing to WriteRegistration. An
// empty text in the plan means that file stays as it is. Every refusal is thrown from here, so a
// bad request stops before either list is touched.
Registration PlanRegistration(const fs::path& content, const std::string& name, const std::string& file,
                              const RegisterOptions& o, bool fileMustExist) {
  platform::Runtime runtime(platform::RuntimeOptions{});
  platform::ContentLibrary& library = platform::ContentLibrary::Of(runtime);
  library.SetRoot(content);
  Registration plan;
  if (name.empty()) throw std::runtime_error("a scene name may not be empty");
  const std::string path = platform::ContentLibrary::NormalizePath(file);
  if (fileMustExist) {
    // A path that is no regular file and a path the library rejects end up in the same string, so
    // both get the same hint about the scene needing its file.
    std::string problem;
    try {
      if (!fs::is_regular_file(library.Resolve(path))) problem = path + ": not a file";
    } catch (const platform::ContentError& e) {
      problem = e.what();
    }
    if (!problem.empty())
      throw std::runtime_error(fmt::format("{} (the scene '{}' must have its file first)", problem, name));
  }

  // The build list: a listed scene keeps its build index.
  std::vector<platform::BuildListEntry> scenes;
  // Without a build list file the scenes start empty, and this scene becomes the first entry.
  if (fs::exists(content / platform::kBuildListFile)) scenes = platform::ReadBuildList(library);
  auto listed = std::find_if(scenes.begin(), scenes.end(), [&](const auto& e) { return e.name == name; });
  bool listChanged = false;
  if (listed != scenes.end()) {
    // A name stands for one file: a different path is refused instead of silently pointing the
    // existing entry elsewhere.
    if (listed->file != path) {
      throw std::runtime_error(fmt::format("{} lists the scene '{}' with the file {}, not {}; change that entry or "
                                           "give the scene another name",
                                           platform::kBuildListFile, name, listed->file, path));
    }
    if (o.first && listed != scenes.begin()) {
      // Moves the one entry to the front and keeps the order of the others: A, B, C with C listed
      // becomes C, A, B. Afterwards the iterator points at B, so it must not be used for this
      // scene any more.
      std::rotate(scenes.begin(), listed, listed + 1);
      listChanged = true;
      plan.notes.push_back(fmt::format("{}: '{}' moved to the top (build index 0)", platform::kBuildListFile, name));
    } else {
      plan.notes.push_back(fmt::format("{}: '{}' already listed (build index {})", platform::kBuildListFile, name,
                                       listed - scenes.begin()));
    }
  } else {
    // At the end, existing build indices stay as they are: a fourth scene gets index 3. With
    // --first the new scene gets 0 and all the others move up by one.
    scenes.insert(o.first ? scenes.begin() : scenes.end(), platform::BuildListEntry{name, path});
    listChanged = true;
    plan.notes.push_back(fmt::format("{}: added '{}' (build index {})", platform::kBuildListFile, name,
                                     o.first ? 0 : scenes.size() - 1));
  }
  if (listChanged) plan.buildList = platform::SaveBuildList(scenes);
  if (o.noQueue) return plan;

  // The levels queue: a listed level keeps its place unless --after moves it.
  const std::string queuePath = platform::ContentLibrary::NormalizePath(o.queue);
  std::shared_ptr<LevelsQueue> queue;
  std::error_code missing;
  if (fs::exists(content / queuePath, missing)) {
    // The edits below go through a reference into this object, which is why saving the queue at
    // the end picks them up.
    queue = library.Asset<LevelsQueue>(queuePath);
  } else {
    queue = std::make_shared<LevelsQueue>();
    plan.notes.push_back(fmt::format("{}: a new levels queue", queuePath));
  }
  std::vector<PlayableLevel>& levels = queue->levels;
  // A copy from before the edits, to tell at the end whether anything really changed.
  const std::vector<PlayableLevel> before = levels;
  auto find = [&levels](const std::string& scene) {
    return std::find_if(levels.begin(), levels.end(), [&](const PlayableLevel& l) { return l.sceneName == scene; });
  };
  auto at = find(name);
  const bool wasListed = at != levels.end();
  // Taken by value because the listed element may be erased before it is inserted again. A new
  // level starts as repeatable.
  PlayableLevel entry = wasListed ? *at : PlayableLevel{name, true};
  if (o.repeatable) entry.isRepeatable = *o.repeatable;
  if (wasListed && !o.after) {
    *at = entry;
  } else {
    // The level leaves the queue before its new place is looked up, so positions count without it:
    // A, B, C with A put after C becomes B, C, A. It also means that a level cannot be placed
    // after itself; that name is reported as unknown.
    if (wasListed) levels.erase(at);
    auto where = levels.end();
    if (o.after) {
      where = find(*o.after);
      if (where == levels.end()) {
        std::string known;
        for (const auto& l : levels) known += (known.empty() ? "" : ", ") + l.sceneName;
        throw std::runtime_error(fmt::format("--after {}: the levels queue {} has no such level (levels: {})", *o.after,
                                             queuePath, known.empty() ? "none" : known));
      }
      // Insertion happens in front of the iterator, so step past the named level.
      ++where;
    }
    // Erasing and inserting invalidate earlier iterators; the returned one is what the index below
    // is counted from.
    at = levels.insert(where, entry);
  }
  const bool repeatable = entry.isRepeatable;
  const size_t index = static_cast<size_t>(at - levels.begin());
  // Sizes are compared first because this form of std::equal reads as many elements from the
  // second list as the first one has. Moving B after A in the queue A, B gives the same list, so
  // it counts as already listed and nothing is written.
  const bool same = before.size() == levels.size() &&
                    std::equal(before.begin(), before.end(), levels.begin(), [](const auto& a, const auto& b) {
                      return a.sceneName == b.sceneName && a.isRepeatable == b.isRepeatable;
                    });
  plan.notes.push_back(fmt::format("{}: '{}' {} (level {} of {}{})", queuePath, name,
                                   same ? "already listed" : wasListed ? "updated" : "added", index + 1, levels.size(),
                                   repeatable ? "" : ", first circle only"));
  if (!same) plan.queue = platform::SaveDataAsset(library, *queue);
  return plan;
}

// Needs the content folder and options the plan was made with, since the queue's path comes from
// o.queue again. Notes are printed after both writes, so they don't announce a change whose write
// threw.
void WriteRegistration(const fs::path& content, const Registration& plan, const RegisterOptions& o, std::ostream& out) {
  platform::Runtime runtime(platform::RuntimeOptions{});
  platform::ContentLibrary& library = platform::ContentLibrary::Of(runtime);
  library.SetRoot(content);
  if (!plan.buildList.empty()) platform::WriteContentFile(library, platform::kBuildListFile, plan.buildList);
  if (!plan.queue.empty()) platform::WriteContentFile(library, o.queue, plan.queue);
  for (const std::string& note : plan.notes) out << note << "\n";
}

// True means this call created the queue file. An existing queue is left alone, even when the plan
// holds a different text for it.
bool WriteQueueIfMissing(const fs::path& content, const Registration& plan, const RegisterOptions& o) {
  std::error_code ec;
  if (plan.queue.empty() || fs::exists(content / platform::ContentLibrary::NormalizePath(o.queue), ec)) return false;
  platform::Runtime runtime(platform::RuntimeOptions{});
  platform::ContentLibrary& library = platform::ContentLibrary::Of(runtime);
  library.SetRoot(content);
  platform::WriteContentFile(library, o.queue, plan.queue);
  return true;
}

// Deletes the queue whoever made it, so the result of WriteQueueIfMissing matters before calling
// this. A missing file or a failed removal is passed over without an exception.
void RemoveQueue(const fs::path& content, const RegisterOptions& o) {
  std::error_code ec;
  fs::remove(content / platform::ContentLibrary::NormalizePath(o.queue), ec);
}

platform::Scene& BuildSceneOrThrow(platform::Runtime& runtime, const std::string& name) {
  const platform::SceneCatalog::Entry* entry = runtime.Catalog().Find(name);
  if (!entry) throw std::runtime_error("no scene named '" + name + "' to build");
  // Copied out first, because Set below replaces the builder stored under this name.
  platform::SceneBuilder build = entry->builder;
  std::string problem;
  // The wrapper notes the exception's text on its way through and rethrows it, so the runtime
  // still treats the load as failed. It refers to locals of this function and serves only the load
  // made here.
  runtime.Catalog().Set(name, [&](platform::Scene& scene) {
    try {
      build(scene);
    } catch (const std::exception& e) {
      problem = e.what();
      throw;
    }
  });
  // The runtime logs the failure too; it is reported once, below. Other lines still show.
  platform::log::LogCapture lines;
  platform::log::SetConsoleEnabled(false);
  platform::Scene& scene = runtime.LoadSceneNow(name);
  platform::log::SetConsoleEnabled(true);
  for (const auto& line : lines.Lines())
    if (line.level != platform::log::Level::Info && line.text.rfind("Cannot load scene", 0) != 0)
      std::cerr << "[" << platform::log::LevelName(line.level) << "] " << line.text << "\n";
  // The message promises that nothing was written, so callers must build the scene before they
  // write files.
  if (!problem.empty()) {
    throw std::runtime_error(fmt::format("scene '{}' cannot be built: {}; nothing was written", name, problem));
  }
  return scene;
}

std::unique_ptr<RegisterCommand> AddRegisterCommand(CLI::App& app) {
  // The parser stores the addresses of these fields; on the heap they stay put while the pointer
  // is handed to the caller, who must keep it through parsing.
  auto r = std::make_unique<RegisterCommand>();
  r->command = app.add_subcommand("register", "List a scene in the build list and the levels queue (kept in place "
                                              "when it is there already)");
  r->command->add_option("scene", r->scene, "Scene name")->required();
  r->command->add_option("--file", r->file, "Its scene file (default: its build list file, else scenes/NAME.json)");
  AddRegisterOptions(*r->command, r->options, /*withFlag=*/false);
  r->command->add_flag("--no-queue", r->options.noQueue, "Only the build list (a scene that is not a level)");
  r->command->add_flag("--first", r->options.first, "First in the build list: the scene the game starts with");
  return r;
}

int RegisterCommand::Run(const fs::path& content, std::ostream& out) const {
  std::string path = file;
  // The file is chosen in order: --file, then the scene's build list entry, then the default, so a
  // scene named arena falls back to scenes/arena.json.
  if (path.empty()) {
    platform::Runtime runtime(platform::RuntimeOptions{});
    platform::ContentLibrary& library = platform::ContentLibrary::Of(runtime);
    library.SetRoot(content);
    if (fs::exists(content / platform::kBuildListFile))
      for (const auto& e : platform::ReadBuildList(library))
        if (e.name == scene) path = e.file;
    if (path.empty()) path = "scenes/" + scene + ".json";
  }
  WriteRegistration(content, PlanRegistration(content, scene, path, options), options, out);
  return 0;
}

// Returns 0 when the parsed command line is usable, otherwise the exit code CLI11 itself uses for
// that kind of mistake.
int CommandLineProblem(const CLI::App& app, std::ostream& err) {
  std::string commands;
  // With a filter, get_subcommands goes through all declared commands; without one, as further
  // down, it gives those found on the command line.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    commands += (commands.empty() ? "" : ", ") + sub->get_name();
  const std::vector<std::string> extra = app.remaining();
  // Leftover words come first: a mistyped "regster" also leaves no command chosen, and naming the
  // word helps more than saying that a command is needed.
  if (!extra.empty()) {
    const std::string& word = extra.front();
    err << "shearball-author: "
        << (word.rfind('-', 0) == 0 ? fmt::format("unknown option '{}'", word) : fmt::format("unknown command '{}'", word))
        << " (commands: " << commands << ")\nRun with --help for more information.\n";
    return static_cast<int>(CLI::ExitCodes::ExtrasError);
  }
  if (app.get_subcommands().empty()) {
    err << "shearball-author: a command is needed (commands: " << commands << ")\nRun with --help for more information.\n";
    return static_cast<int>(CLI::ExitCodes::RequiredError);
  }
  return 0;
}

}  // namespace shearball::author
