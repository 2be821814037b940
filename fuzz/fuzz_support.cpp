/*
 * Gives the fuzz targets a temporary content folder shared by the whole process, and a runtime
 * that reads from it. Each input overwrites its file in that folder, while the runtime's fixed
 * seed and hand-driven clock keep real time out of the run.
 */
#include "fuzz_support.h"

#include "platform/log/log.h"
#include "platform/serialization/content_library.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fuzz {

namespace fs = std::filesystem;

// Only the first call's withScenes counts, since the static is built once. FuzzRuntime's
// constructor calls Get too, so a target that needs scenes must ask for them before making one.
Workspace& Workspace::Get(bool withScenes) {
  static Workspace workspace(withScenes);
  return workspace;
}

Workspace::Workspace(bool withScenes) {
  platform::log::SetConsoleEnabled(false);
  std::string pattern = (fs::temp_directory_path() / "shearball-fuzz-XXXXXX").string();
  // mkdtemp writes the real name into pattern, so base_ is taken from it afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  base_ = pattern;
  content_ = base_ / "content";
  data_ = base_ / "data";
  const fs::path source = SHEARBALL_CONTENT_DIR;
  fs::create_directories(content_);
  fs::copy(source / "templates", content_ / "templates", fs::copy_options::recursive);
  fs::copy(source / "data", content_ / "data", fs::copy_options::recursive);
  fs::create_directories(content_ / "scenes");
  if (withScenes) {
    fs::copy(source / "scenes", content_ / "scenes", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(source / "build_list.json", content_ / "build_list.json");
  }
}

Workspace::~Workspace() {
  std::error_code ec;
  // The error_code overload does not throw on a failed removal, which would end the process from a
  // destructor.
  fs::remove_all(base_, ec);
}

const fs::path& Workspace::FreshDataFolder() {
  std::error_code ec;
  // Removes what the previous input stored, so each one starts from an empty folder.
  fs::remove_all(data_, ec);
  fs::create_directories(data_);
  return data_;
}

void Workspace::WriteContent(std::string_view path, const uint8_t* data, size_t size) {
  const fs::path p = content_ / std::string(path);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

FuzzRuntime::FuzzRuntime(const fs::path* dataFolder, platform::RunMode mode) {
  platform::RuntimeOptions o;
  o.mode = mode;
  o.seed = 1;
  o.wallClock = &wall_;
  if (dataFolder) o.dataFolder = *dataFolder;
  runtime_ = std::make_unique<platform::Runtime>(o);
  platform::ContentLibrary::Of(*runtime_).SetRoot(Workspace::Get().ContentRoot());
}

void FuzzRuntime::Frames(int n) {
  for (int i = 0; i < n; ++i) {
    // Wall clock and game time advance by the same sixtieth of a second, so they stay in step.
    wall_.AdvanceSeconds(1.0 / 60.0);
    runtime_->Tick(1.0f / 60.0f);
  }
}

}  // namespace fuzz
