#pragma once
/// Helpers shared by the settings tests: a temporary folder per test and file bytes.

#include "platform/settings/settings.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace platform::settings_test {

namespace fs = std::filesystem;

/// A new empty folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "shearball-settings-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder: " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

/// Each test stores into `Folder()`, a folder that does not exist yet inside its own
/// temporary folder (so creating it is part of every test).
class SettingsTest : public ::testing::Test {
 protected:
  fs::path Folder() const { return temp_.Path() / "data"; }
  fs::path File() const { return Folder() / Settings::kFileName; }

  TempFolder temp_;
};

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

/// Stores `value` through the setter of its own type.
inline void Store(Settings& s, const std::string& key, const Settings::Value& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) s.SetInt(key, *i);
  if (const auto* f = std::get_if<float>(&value)) s.SetFloat(key, *f);
  if (const auto* t = std::get_if<std::string>(&value)) s.SetString(key, *t);
}

/// Reads `key` back through the getter of the value's own type. Floats compare bitwise
/// (so -0 is told from 0), except that any NaN matches a NaN: SQLite keeps no NaN payload.
inline ::testing::AssertionResult HoldsValue(const Settings& s, const std::string& key, const Settings::Value& want) {
  if (!s.HasKey(key)) return ::testing::AssertionFailure() << "key '" << key << "' is missing";
  if (const auto* i = std::get_if<int32_t>(&want)) {
    const int32_t got = s.GetInt(key, *i == -7 ? -8 : -7);
    if (got == *i) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "key '" << key << "': int " << got << ", want " << *i;
  }
  if (const auto* f = std::get_if<float>(&want)) {
    const float fallback = std::isnan(*f) ? 1.0f : std::nanf("");
    const float got = s.GetFloat(key, fallback);
    const bool same = std::isnan(*f) ? std::isnan(got) : std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(*f);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "key '" << key << "': float " << got << ", want " << *f;
  }
  const std::string& text = std::get<std::string>(want);
  const std::string got = s.GetString(key, text + "?");
  if (got == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "key '" << key << "': string '" << got << "', want '" << text << "'";
}

/// Makes `folder` (which must exist) a place this process cannot write, by a means that holds
/// for root too: for an ordinary user, its mode; for root, a small tmpfs mounted over it and
/// remounted read-only (`prepare` runs while it is still writable). `Why()` is empty when it
/// worked, else why nothing could (the test then skips with that reason).
class UnwritableFolder {
 public:
  UnwritableFolder(const fs::path& folder, const std::function<void()>& prepare) : folder_(folder) {
    if (geteuid() != 0) {
      prepare();
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      chmodded_ = true;
      return;
    }
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1m") != 0) {
      why_ = std::string("root writes into read-only folders, and mounting a read-only tmpfs failed: ") +
             std::strerror(errno);
      return;
    }
    mounted_ = true;
    prepare();
    if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0) {
      why_ = std::string("remounting the tmpfs read-only failed: ") + std::strerror(errno);
    }
  }
  ~UnwritableFolder() {
    if (chmodded_) fs::permissions(folder_, fs::perms::owner_all);
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  const std::string& Why() const { return why_; }

 private:
  fs::path folder_;
  bool chmodded_ = false;
  bool mounted_ = false;
  std::string why_;
};

/// Makes the file `path` one this process cannot write although its folder stays writable:
/// for an ordinary user by its mode, for root by the file system's immutable flag.
class UnwritableFile {
 public:
  explicit UnwritableFile(const fs::path& path) : path_(path) {
    if (geteuid() != 0) {
      fs::permissions(path_, fs::perms::owner_read);
      chmodded_ = true;
      return;
    }
    if (!SetImmutable(true, why_)) why_ = "root writes read-only files, and the immutable flag failed: " + why_;
    else immutable_ = true;
  }
  ~UnwritableFile() {
    std::string ignored;
    if (immutable_) SetImmutable(false, ignored);
    if (chmodded_) fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  }
  UnwritableFile(const UnwritableFile&) = delete;
  UnwritableFile& operator=(const UnwritableFile&) = delete;

  const std::string& Why() const { return why_; }

 private:
  bool SetImmutable(bool on, std::string& why) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why = std::strerror(errno);
      return false;
    }
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!ok) why = std::strerror(errno);
    ::close(fd);
    return ok;
  }

  fs::path path_;
  bool chmodded_ = false;
  bool immutable_ = false;
  std::string why_;
};

}  // namespace platform::settings_test
