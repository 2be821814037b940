#pragma once
/// Stored settings: per-key integer, float and string entries that survive restarts.
///
/// Reads are served from memory. Every write is durable before it returns: a crash or a
/// `kill -9` right after a `Set...` call loses nothing. A file SQLite may only read (a
/// read-only file) fails the open; a file that is empty (0 bytes) or far too large (over
/// 64 MB) is reported in the log: the first starts empty, the second is moved aside. Backed by SQLite in a folder
/// (the per-user data folder by default); without a folder the store lives in memory
/// only (tests). A damaged database file is moved aside with an error line and the store
/// starts empty; nothing else is lost and nothing crashes. Main thread only.
///
/// In the browser build the folder lives in the page's memory file system, copied to and
/// from the browser's persistent storage (IndexedDB) by the page: every write that changes
/// the store asks for a copy, which the browser finishes a few milliseconds later. A tab
/// closed within those milliseconds loses that write; everything copied before survives.
///
/// One value per key: setting a key with another type replaces its value, and reading a
/// key that holds another type gives the fallback. Keys are used byte for byte (any UTF-8
/// text; quotes, SQL text, an empty key and embedded NULs are all plain keys).
///
/// If the database file disappears while the store is open (its folder was deleted), the
/// next write, or closing the store, notices it, logs one error, recreates the folder and
/// the file and writes every entry held in memory back into it.
///
/// Open one store per folder: each store answers reads from its own memory, so a second
/// store on the same folder would not see the first one's writes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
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
  /// Opens (or creates) the store in `folder`, creating the folder and its parents when
  /// needed, and loads every entry into memory. A damaged database file is moved aside
  /// (see `kDamagedSuffix`) with one error line in the log, and the store starts empty.
  /// Throws `SettingsError` naming the folder when it cannot be created, opened or written.
  explicit Settings(const std::filesystem::path& folder);
  /// Closes the database. If its file disappeared since the last write, it is recreated
  /// from memory first (errors are logged, never thrown).
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  /// `$XDG_DATA_HOME/shearball` when that variable holds an absolute path, else
  /// `$HOME/.local/share/shearball`. Throws `SettingsError` when neither is set.
  static std::filesystem::path DefaultFolder();
  /// The database file's name inside the folder.
  static constexpr const char* kFileName = "settings.db";
  /// A damaged file is renamed to `settings.db.damaged-<UTC time>` (e.g.
  /// `settings.db.damaged-20250314T101502Z`, with `-2`, `-3`... when that name is taken);
  /// its `-wal` and `-shm` files follow under the new name with the same suffixes.
  static constexpr const char* kDamagedSuffix = ".damaged-";

  /// Reads from memory; no I/O, no allocation (`GetString` allocates its result only).
  bool HasKey(std::string_view key) const;
  /// The value held under `key`, of whatever type; null when absent. Valid until the next
  /// write or delete.
  const Value* Find(std::string_view key) const;
  /// The stored value, or `fallback` when the key is absent or holds another type.
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;

  /// Stores the value under `key` (replacing a value of any type). Durable on return.
  /// Writing the value a key already holds (same type, same bits) costs only the check
  /// that the database file is still there.
  /// Throws `SettingsError` naming the key and the file when the write fails; memory then
  /// keeps the old value, so what the game reads is always what is stored.
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  /// Removes the key; nothing changes when it is absent. Durable on return; throws like
  /// the `Set...` calls.
  void DeleteKey(std::string_view key);

  /// Every entry, sorted by key (byte order, which for UTF-8 is code point order).
  std::vector<Entry> Entries() const;

  /// True the first time it is called for `key` on this store: a reader that finds a value
  /// it cannot use (another type, out of its range) says so once, not at every read.
  bool FirstReportFor(std::string_view key);

  /// Off (the default): a write that fails throws `SettingsError` and memory keeps the old
  /// value. On (the game): a write that fails logs one error line naming the file, memory
  /// takes the new value and play goes on; every later write tries the file again, and the
  /// first that gets through writes everything held in memory (with one warning line).
  /// Closing tries once more and logs an error line when it cannot.
  void SetMemoryFallback(bool on);
  /// Memory holds values that a failed write could not store.
  bool HoldsUnwrittenValues() const;

  /// The folder of the store; empty for an in-memory one.
  const std::filesystem::path& Folder() const;
  /// The database file (`Folder() / kFileName`); empty for an in-memory store.
  const std::filesystem::path& FilePath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A stored-settings failure; the message names the folder, file and key concerned.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
