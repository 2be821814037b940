/*
 * Loads a content file in a runtime made for that one call and writes it out again, and finds the
 * first line where two texts part. The file's "format" key picks the route: scenes go through the
 * runtime's catalog and scene loading, while templates, data assets and build lists go through its
 * content library.
 */
#include "platform/serialization/canonical.h"

#include "platform/runtime/runtime.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/content_state.h"
#include "platform/serialization/field_io.h"
#include "platform/serialization/json_text.h"
#include "platform/serialization/scene_file.h"

namespace platform {

using namespace content_internal;

std::string_view ContentKindName(ContentKind kind) {
  switch (kind) {
    case ContentKind::Scene: return "scene";
    case ContentKind::Template: return "template";
    case ContentKind::DataAsset: return "data asset";
    case ContentKind::BuildList: return "build list";
  }
  return "content";
}

ContentKind ReadContentKind(ContentLibrary& library, std::string_view path) {
  std::string normalized;
  const std::string problem = PathProblem(library, path, normalized);
  if (!problem.empty()) Location(std::string(path)).Fail(problem);
  const Json root = ParseJson(ReadContentFile(library, normalized), normalized);
  const Location here(normalized);
  const auto format = root.is_object() ? root.find("format") : root.end();
  if (!root.is_object() || format == root.end() || !format->is_string()) {
    here.Fail("not a content file: it has no \"format\" key");
  }
  const std::string& f = format->get_ref<const std::string&>();
  if (f == "shearball-scene") return ContentKind::Scene;
  if (f == "shearball-template") return ContentKind::Template;
  if (f == "shearball-asset") return ContentKind::DataAsset;
  if (f == "shearball-build-list") return ContentKind::BuildList;
  here.Fail("unknown \"format\": \"" + f +
            "\" (content files are shearball-scene, shearball-template, shearball-asset or shearball-build-list)");
}

std::string CanonicalText(const std::filesystem::path& root, std::string_view path) {
  // A fresh runtime starts with nothing loaded, so the text comes from the file on disk and not
  // from an earlier load.
  RuntimeOptions options;
  options.mode = RunMode::Authoring;
  Runtime runtime(options);
  ContentLibrary& library = ContentLibrary::Of(runtime);
  library.SetRoot(root);
  const std::string file = ContentLibrary::NormalizePath(path);
  switch (ReadContentKind(library, file)) {
    case ContentKind::Scene: {
      // The runtime logs a scene that fails to build ("Cannot load scene ...") and goes on
      // with an empty one; the caller needs the loader's message itself.
      std::string problem;
      // The file path doubles as the scene's catalog name. The builder captures problem by
      // reference, so it has to run while this block is active, as it does in LoadSceneNow below.
      runtime.Catalog().Set(file, [&](Scene& scene) {
        try {
          LoadSceneFile(scene, file);
        } catch (const ContentError& e) {
          problem = e.what();
          throw;
        }
      });
      Scene& scene = runtime.LoadSceneNow(file);
      // Without this check the empty scene left by a failed load would be saved as the file's
      // canonical text.
      if (!problem.empty()) throw ContentError(problem, file);
      return SaveScene(scene);
    }
    case ContentKind::Template:
      return SaveTemplate(library, const_cast<SceneObject&>(library.Template(file)));
    case ContentKind::DataAsset:
      return SaveDataAsset(library, *library.Asset(file));
    case ContentKind::BuildList:
      // Reads with the default MustExist, so a list that names a missing scene file throws here.
      return SaveBuildList(ReadBuildList(library, file), file);
  }
  return {};
}

namespace {
// Returns the line at pos without its newline and moves pos to the start of the next. For "a\nb"
// it gives "a" and pos 2, then "b" and pos 3; after that it gives empty lines and pos stays.
std::string_view LineAt(std::string_view text, size_t& pos) {
  if (pos >= text.size()) return {};
  const size_t end = text.find('\n', pos);
  const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  pos = end == std::string_view::npos ? text.size() : end + 1;
  return line;
}
}  // namespace

FirstDifference FindFirstDifference(std::string_view was, std::string_view becomes) {
  if (was == becomes) return {};
  size_t a = 0, b = 0;
  for (size_t line = 1;; ++line) {
    const bool aEnded = a >= was.size(), bEnded = b >= becomes.size();
    const std::string_view la = LineAt(was, a), lb = LineAt(becomes, b);
    // Equal lines, or one text ending in a newline where the other does not.
    if (la != lb || aEnded != bEnded || (aEnded && bEnded)) return {line, std::string(la), std::string(lb)};
  }
}

}  // namespace platform
