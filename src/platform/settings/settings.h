#pragma once
/// Stored settings: per-key integer, float and string entries that survive restarts.
///
/// Reads are served from memory. Every write is durable before it returns: a crash or a
/// `kill -9` right after a `Set...` call loses nothing. Backed by SQLite in a folder
/// (the per-user data folder by default); without a folder the store lives in memory
/// only (tests). A damaged database file is moved aside with an error line and the store
/// starts empty; nothing else is lost and nothing crashes. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class Settings {
 public:
  using Value = std::variant<int32_t, float, std::string>;
  struct Entry {
    std::string key;
    Value value;
  };

  /// An in-memory store (nothing is written anywhere).
  Settings();
  /// Opens (or creates) the store in `folder`, creating the folder when needed.
  /// Throws `SettingsError` naming the folder when it cannot be created or opened.
  explicit Settings(const std::filesystem::path& folder);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  /// `$XDG_DATA_HOME/shearball`, else `~/.local/share/shearball`.
  static std::filesystem::path DefaultFolder();
  /// The database file's name inside the folder.
  static constexpr const char* kFileName = "settings.db";

  bool HasKey(std::string_view key) const;
  /// The stored value, or `fallback` when the key is absent or holds another type.
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;

  /// Stores the value under `key` (replacing a value of any type). Durable on return.
  /// Throws `SettingsError` naming the key when the write fails; memory then keeps the
  /// old value, so what the game reads is always what is stored.
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  /// Removes the key; nothing happens when it is absent.
  void DeleteKey(std::string_view key);

  /// Every entry, sorted by key.
  std::vector<Entry> Entries() const;

  /// The folder of the store; empty for an in-memory one.
  const std::filesystem::path& Folder() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
