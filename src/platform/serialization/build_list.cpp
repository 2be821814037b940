/*
 * Converts between the JSON text of a scene list and a vector of entries, and binds the entries to
 * a runtime's catalog. Reading checks the whole list before it returns, and registering starts
 * from a finished read, so a bad entry leaves the catalog untouched. Saving repeats the name
 * checks but takes each file string as given, without looking at the disk.
 */
#include "platform/serialization/build_list.h"

#include <unordered_set>

#include "platform/serialization/field_io.h"
#include "platform/serialization/scene_file.h"

namespace platform {

using namespace content_internal;

std::vector<BuildListEntry> ReadBuildList(ContentLibrary& library, std::string_view path, BuildListFiles files) {
  const std::string file = ContentLibrary::NormalizePath(path);
  const std::string text = ReadContentFile(library, file);
  const Json root = ParseJson(text, file);
  CheckHeader(root, file, "shearball-build-list", {"format", "version", "scenes"});
  const Location here(file);
  const auto scenes = root.find("scenes");
  if (scenes == root.end() || !scenes->is_array()) here.Fail("\"scenes\" must be an array of {\"name\", \"file\"}");
  std::vector<BuildListEntry> out;
  std::unordered_set<std::string> names;
  for (size_t i = 0; i < scenes->size(); ++i) {
    const Json& e = (*scenes)[i];
    const Location at = here.With("scenes[" + std::to_string(i) + "]");
    if (!e.is_object()) at.Fail("expected {\"name\": ..., \"file\": ...}, found " + DescribeValue(e));
    CheckKeys(e, at, "a build list entry", {"name", "file"});
    const auto name = e.find("name");
    const auto scene = e.find("file");
    if (name == e.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
      at.Fail("\"name\" must be a scene name (a string that is not empty)");
    }
    if (scene == e.end() || !scene->is_string()) at.Fail("\"file\" must be the path of the scene file");
    BuildListEntry entry{name->get<std::string>(), {}};
    // Names are compared byte for byte, so "Level 1" and "level 1" are two scenes. The set holds
    // its own copy, which keeps the later move of the entry harmless.
    if (!names.insert(entry.name).second) at.Fail("the scene name " + Quoted(entry.name) + " is listed twice");
    // PathProblem fills entry.file with the normalized path as it checks, so "scenes//./a.json" is
    // stored as "scenes/a.json". That happens even when the file is missing, which the next step
    // depends on.
    std::string problem = PathProblem(library, scene->get_ref<const std::string&>(), entry.file);
    // Just the missing-file answer is forgiven; a folder, an absolute path or one that leaves the
    // root still fails.
    if (files == BuildListFiles::MayBeMissing && problem == kFileNotFound) problem.clear();
    if (!problem.empty()) at.Fail("scene file " + scene->dump() + ": " + problem);
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<BuildListEntry> RegisterBuildList(Runtime& runtime, std::string_view path, BuildListFiles files) {
  std::vector<BuildListEntry> entries = ReadBuildList(ContentLibrary::Of(runtime), path, files);
  for (const BuildListEntry& e : entries) runtime.Catalog().Set(e.name, SceneFileBuilder(e.file));
  return entries;
}

std::string SaveBuildList(const std::vector<BuildListEntry>& entries, std::string_view path) {
  const Location here{std::string(path)};
  Node root = Node::Object();
  root.Add("format", Node::String("shearball-build-list"));
  root.Add("version", Node::Int(1));
  Node& scenes = root.Add("scenes", Node::Array());
  std::unordered_set<std::string> names;
  for (size_t i = 0; i < entries.size(); ++i) {
    const BuildListEntry& e = entries[i];
    const Location at = here.With("scenes[" + std::to_string(i) + "]");
    if (e.name.empty()) at.Fail("a scene name may not be empty");
    if (!names.insert(e.name).second) at.Fail("the scene name " + Quoted(e.name) + " is listed twice");
    Node& entry = scenes.Push(Node::Object(/*compactObject=*/true));
    entry.Add("name", Node::String(e.name));
    entry.Add("file", Node::String(e.file));
  }
  // WriteJson gets the whole tree at once, so the error below can name the list file but not the
  // entry.
  try {
    return WriteJson(root);
  } catch (const std::invalid_argument&) {
    here.Fail("a scene name or file is not UTF-8 text; it cannot be saved");
  }
}

}  // namespace platform
