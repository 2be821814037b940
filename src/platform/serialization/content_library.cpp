/*
 * Turns relative content paths into checked files, loads and caches templates and data assets, and
 * remembers which objects were copied from which template. A path is first cleaned as text, then
 * resolved on disk and tested against the root, and only then read. Template and Asset look in the
 * cache, put a guard on a shared loading stack, load, and store the result only on success.
 * Template ids and instance ids both map to the path strings held by the template cache, so those
 * strings must outlive the mappings.
 */
#include "platform/serialization/content_library.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/serialization/content_state.h"
#include "platform/serialization/field_io.h"

namespace platform {

namespace fs = std::filesystem;
using content_internal::Pack;

// ---------------------------------------------------------------------------
// [SECTION] Content paths
// ---------------------------------------------------------------------------

namespace {

// The lexically normal form, or the reason the path is refused (in `problem`).
std::string Normalize(std::string_view path, std::string& problem) {
  if (path.empty()) {
    problem = "the path is empty";
    return {};
  }
  if (path.find('\\') != std::string_view::npos) {
    problem = "'\\' in the path: use '/' between folders";
    return {};
  }
  if (path.front() == '/') {
    problem = "absolute paths are not allowed; give the path relative to the content root";
    return {};
  }
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The bound is inclusive because a start equal to the size is still valid for substr: "a/" ends
  // with one empty part, which is dropped below.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    // A '..' cancels the part before it, so "a/../b.json" becomes "b.json". "a/../../b.json" is
    // refused at the second '..', as no part is left to cancel.
    if (part == "..") {
      if (parts.empty()) {
        problem = "'..' climbs above the content root";
        return {};
      }
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) {
    problem = "the path names the content root itself, not a file in it";
    return {};
  }
  std::string out;
  for (std::string_view p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

}  // namespace

namespace content_internal {

// Compares whole path components, not characters: with root /data/content, the path
// /data/content2/a.json fails at the last root component, where a text prefix test would accept
// it. Both paths must be canonical already, since '..' and links are not resolved here.
bool InsideRoot(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto q = path.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a trailing separator of the root matches anything
    if (q == path.end() || *r != *q) return false;
  }
  return true;
}

// Returns an empty string when the path is usable, otherwise the reason. normalized is set once
// the path passes the text rules, even if a later check fails. Asking for resolved forces the disk
// checks, because the shortcut for loaded files has no disk path to hand back.
std::string PathProblem(const ContentLibrary& library, std::string_view path, std::string& normalized,
                        fs::path* resolved) {
  std::string problem;
  normalized = Normalize(path, problem);
  if (!problem.empty()) return problem;
  const ContentLibrary::State& state = library.Internal();
  // Files already loaded were checked then; their text is in memory.
  if (!resolved && (state.templates.count(normalized) || state.assets.count(normalized))) return {};

  std::error_code ec;
  if (!state.canonicalRoot) {
    fs::path root = fs::canonical(library.Root(), ec);
    if (ec) return "the content root " + Quoted(library.Root().string()) + " does not exist";
    state.canonicalRoot = std::move(root);
  }
  const fs::path& root = *state.canonicalRoot;
  // weakly_canonical follows links in the part that exists and keeps the missing tail, so a
  // missing file still gets the inside-the-root test before it is reported as not found.
  const fs::path real = fs::weakly_canonical(root / normalized, ec);
  if (ec) return "the path cannot be resolved (" + ec.message() + ")";
  if (!InsideRoot(root, real)) return "the path resolves outside the content root (through a symbolic link)";
  const fs::file_status st = fs::status(real, ec);
  if (!fs::exists(st)) return std::string(kFileNotFound);
  if (!fs::is_regular_file(st)) return "it is a folder, not a file";
  if (resolved) *resolved = real;
  return {};
}

std::string ReadContentFile(ContentLibrary& library, const std::string& path) {
  std::string normalized;
  fs::path real;
  const std::string problem = PathProblem(library, path, normalized, &real);
  if (!problem.empty()) throw ContentError(path + ": " + problem, path);
  // Checked before anything is read: a file too big to be content is never loaded.
  std::error_code sizeError;
  const uintmax_t bytes = fs::file_size(real, sizeError);
  if (!sizeError && bytes > kMaxContentFileBytes) {
    throw ContentError(fmt::format("{}: the file is {:.1f} MB; content files are at most {} MB", path,
                                   static_cast<double>(bytes) / (1024.0 * 1024.0), kMaxContentFileBytes >> 20),
                       path);
  }
  // Binary mode keeps line endings as they are and makes the size found by seeking match the bytes
  // read.
  std::ifstream in(real, std::ios::binary);
  if (!in) throw ContentError(path + ": cannot be opened for reading", path);
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) text.resize(static_cast<size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!in && !in.eof()) throw ContentError(path + ": reading failed", path);
  // A file that shrank after it was measured ends the read early with eof set, which is accepted;
  // the text is cut to the bytes that arrived.
  text.resize(static_cast<size_t>(in.gcount()));
  ++library.Internal().filesRead;
  return text;
}

// ---------------------------------------------------------------------------
// [SECTION] Data asset files
// ---------------------------------------------------------------------------

// Data assets may name templates and other assets, never scene objects.
std::shared_ptr<DataAsset> LoadAssetFile(ContentLibrary& library, const std::string& path, const DataAssetType*& type) {
  const std::string text = ReadContentFile(library, path);
  const Json root = ParseJson(text, path);
  CheckHeader(root, path, "shearball-asset", {"format", "version", "type", "fields"});
  const Location here(path);
  const auto typeKey = root.find("type");
  if (typeKey == root.end() || !typeKey->is_string()) {
    here.Fail("missing \"type\": the registered name of the asset's type");
  }
  const std::string& typeName = typeKey->get_ref<const std::string&>();
  const DataAssetType* t = FindDataAssetType(typeName);
  if (!t) here.Fail("unknown data asset type " + Quoted(typeName));
  if (!t->create) here.Fail("the data asset type " + typeName + " cannot be made from a file (no default constructor)");
  std::shared_ptr<DataAsset> asset(t->create());
  // Static, so a file without "fields" gives the reader a reference to a lasting empty object
  // instead of a temporary.
  static const Json kNoFields = Json::object();
  const auto fields = root.find("fields");
  if (fields != root.end() && !fields->is_object()) {
    here.Fail("\"fields\" must be an object, found " + DescribeValue(*fields));
  }
  FieldReader reader(ReadScope{library, nullptr}, fields == root.end() ? kNoFields : *fields,
                     here.With("asset " + typeName));
  reader.Read(*asset);
  type = t;
  return asset;
}

}  // namespace content_internal

// ---------------------------------------------------------------------------
// [SECTION] ContentLibrary
// ---------------------------------------------------------------------------

ContentLibrary::ContentLibrary(Runtime& runtime)
    : runtime_(&runtime), root_(std::string(kDefaultRoot)), state_(std::make_unique<State>()) {}

// Defined here because destroying the unique_ptr needs the full definition of State.
ContentLibrary::~ContentLibrary() = default;

void ContentLibrary::SetRoot(fs::path root) {
  root_ = std::move(root);
  // Cached files are keyed by relative path, and the same key means a different file under the new
  // root.
  state_->Clear();
}

std::string ContentLibrary::NormalizePath(std::string_view path) {
  std::string problem;
  std::string out = Normalize(path, problem);
  if (!problem.empty()) throw ContentError(std::string(path) + ": " + problem, std::string(path));
  return out;
}

fs::path ContentLibrary::Resolve(std::string_view path) const {
  std::string normalized;
  fs::path real;
  const std::string problem = content_internal::PathProblem(*this, path, normalized, &real);
  if (!problem.empty()) throw ContentError(std::string(path) + ": " + problem, std::string(path));
  return real;
}

namespace {
// Files being loaded: a file that is reached again while it loads is a cycle; a chain of
// files longer than kMaxNestedFiles is refused too (each link is a nested load on the stack).
constexpr size_t kMaxNestedFiles = 16;

// Keeps a file on the loading stack for as long as it loads. Templates and data assets share the
// stack, so a cycle that passes through both kinds is caught too. If the constructor throws,
// nothing was pushed and the destructor does not run, so the stack stays balanced.
class LoadingGuard {
 public:
  LoadingGuard(std::vector<std::string>& stack, const std::string& path, std::string_view kind) : stack_(stack) {
    auto chain = [&] {
      std::string text;
      for (const std::string& q : stack_) text += q + " -> ";
      return text + path;
    };
    // With a.json loading b.json, which names a.json again, the stack is [a.json, b.json] and the
    // message shows a.json -> b.json -> a.json.
    for (const std::string& p : stack_) {
      if (p != path) continue;
      throw ContentError(path + ": the " + std::string(kind) + " refers back to itself (" + chain() + ")", path);
    }
    // Sixteen files may be loading at once; the seventeenth is refused.
    if (stack_.size() >= kMaxNestedFiles) {
      throw ContentError(path + ": templates and data assets name one another more than " +
                             std::to_string(kMaxNestedFiles) + " files deep (" + chain() + ")",
                         path);
    }
    stack_.push_back(path);
  }
  ~LoadingGuard() { stack_.pop_back(); }
  LoadingGuard(const LoadingGuard&) = delete;
  LoadingGuard& operator=(const LoadingGuard&) = delete;

 private:
  std::vector<std::string>& stack_;
};
}  // namespace

const SceneObject& ContentLibrary::Template(std::string_view path) {
  const std::string key = NormalizePath(path);
  // The cache is searched before the guard is made, so a finished template can be named many times
  // without counting as a cycle.
  if (auto it = state_->templates.find(key); it != state_->templates.end()) return *it->second;
  LoadingGuard guard(state_->loading, key, "template");
  std::unique_ptr<SceneObject> root = content_internal::LoadTemplateFile(*this, key);
  auto [pos, inserted] = state_->templates.emplace(key, std::move(root));
  // Stores the address of the map's own key, not of the local key, which dies on return. That
  // address must stay valid as long as the entry does.
  state_->templateRoots[Pack(pos->second->Id())] = &pos->first;
  return *pos->second;
}

// Callers share one object per cached path: a change made through one pointer is seen through the
// others. A failed load caches nothing, so the next call reads the file again.
std::shared_ptr<DataAsset> ContentLibrary::Asset(std::string_view path) {
  const std::string key = NormalizePath(path);
  if (auto it = state_->assets.find(key); it != state_->assets.end()) return it->second;
  LoadingGuard guard(state_->loading, key, "data asset");
  const DataAssetType* type = nullptr;
  std::shared_ptr<DataAsset> asset = content_internal::LoadAssetFile(*this, key, type);
  asset->contentPath_ = key;
  asset->type_ = type;
  state_->assets.emplace(key, asset);
  return asset;
}

void ContentLibrary::ThrowWrongAssetType(std::string_view path, const DataAsset& asset, const std::type_info& wanted) {
  throw ContentError(std::string(path) + ": the asset is a " +
                         (asset.Type() ? asset.Type()->name : DottedTypeName(typeid(asset))) + ", not a " +
                         DottedTypeName(wanted),
                     std::string(path));
}

SceneObject& ContentLibrary::Instantiate(const SceneObject& templateRoot, Transform* parent) {
  SceneObject& copy = runtime_->Instantiate(templateRoot, parent);
  RememberInstance(copy, templateRoot);
  return copy;
}

// Links a copy to its template's path string. The template is looked up even when remembering is
// off, so one from elsewhere is refused either way.
void ContentLibrary::RememberInstance(const SceneObject& copy, const SceneObject& templateRoot) {
  const auto it = state_->templateRoots.find(Pack(templateRoot.Id()));
  if (it == state_->templateRoots.end()) {
    throw std::invalid_argument("'" + templateRoot.GetName().Str() + "' is not a template of this content library");
  }
  if (rememberForSaving_) state_->instances[Pack(copy.Id())] = it->second;
}

// Null for an object that is not the root of a cached template, children of a template included.
const std::string* ContentLibrary::TemplatePathOf(const SceneObject& object) const {
  const auto it = state_->templateRoots.find(Pack(object.Id()));
  return it == state_->templateRoots.end() ? nullptr : it->second;
}

// Also null for instances made while rememberForSaving_ was off.
const std::string* ContentLibrary::InstanceTemplateOf(const SceneObject& object) const {
  const auto it = state_->instances.find(Pack(object.Id()));
  return it == state_->instances.end() ? nullptr : it->second;
}

size_t ContentLibrary::FilesRead() const { return state_->filesRead; }

// Forgets the ids of the scene's objects while they can still be walked, then sweeps both maps for
// ids that no longer resolve to an object, whichever scene they came from.
void ContentLibrary::SceneUnloading(Runtime&, Scene& scene) {
  if (state_->fileIds.empty() && state_->instances.empty()) return;
  scene.ForEachObject([&](SceneObject& o) {
    const uint64_t key = Pack(o.Id());
    state_->fileIds.erase(key);
    state_->instances.erase(key);
  });
  // Objects destroyed during play left the tree without passing here.
  auto gone = [](uint64_t key) {
    // Splits the packed key again: the high 32 bits become the first member of the id and the low
    // 32 the second, so 0x0000000500000002 gives {5, 2}. This must stay in step with Pack.
    return !Ref<Object>::FromId(ObjectId{static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)}).IsValid();
  };
  std::erase_if(state_->fileIds, [&](const auto& e) { return gone(e.first); });
  std::erase_if(state_->instances, [&](const auto& e) { return gone(e.first); });
}

}  // namespace platform
