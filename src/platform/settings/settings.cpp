#include "platform/settings/settings.h"

#include "platform/log/log.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

// [SECTION] Schema and constants
// [SECTION] Errors: what the open and write paths throw internally
// [SECTION] Connection: opening, validating and loading a database file
// [SECTION] Settings::Impl: memory, writes, damage and lost-file recovery
// [SECTION] Settings: the public calls

namespace platform {
namespace fs = std::filesystem;

namespace {

// -----------------------------------------------------------------------------
// [SECTION] Schema and constants
// -----------------------------------------------------------------------------

// Marks the file as ours in the SQLite header ("SHBL"), so a database of any other
// program found under our name is recognised as foreign instead of being misread.
constexpr int64_t kApplicationId = 0x5348424C;
constexpr int64_t kSchemaVersion = 1;
// Only a second copy of the game on the same folder can hold the write lock.
constexpr int kBusyTimeoutMs = 2000;
constexpr int kAutoCheckpointPages = 100;
// A store of the game's keys is a few KB; even thousands of items stay far below this.
constexpr uintmax_t kMaxFileBytes = uintmax_t{64} << 20;

// `value` has no declared type, so SQLite keeps each value's storage class: INTEGER for
// integers, REAL for floats (as the exact double of the float), TEXT for strings. SQLite
// cannot store NaN and turns it into NULL, so NULL reads back as a NaN float.
constexpr const char* kCreateTable = "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsertSql =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kSelectSql = "SELECT key, value FROM settings";

using EntryMap = std::map<std::string, Settings::Value, std::less<>>;
// A value to store, without copying a string that may not need storing.
using ValueView = std::variant<int32_t, float, std::string_view>;

bool SameValue(const Settings::Value& held, const ValueView& next) {
  if (held.index() != next.index()) return false;
  switch (held.index()) {
    case 0: return std::get<0>(held) == std::get<0>(next);
    // Bitwise, so -0 replaces 0 and a NaN is recognised as unchanged.
    case 1: return std::bit_cast<uint32_t>(std::get<1>(held)) == std::bit_cast<uint32_t>(std::get<1>(next));
    default: return std::get<2>(held) == std::get<2>(next);
  }
}

ValueView View(const Settings::Value& v) {
  switch (v.index()) {
    case 0: return std::get<0>(v);
    case 1: return std::get<1>(v);
    default: return std::string_view(std::get<2>(v));
  }
}

Settings::Value Materialize(const ValueView& v) {
  switch (v.index()) {
    case 0: return std::get<0>(v);
    case 1: return std::get<1>(v);
    default: return std::string(std::get<2>(v));
  }
}

// In a browser the file system lives in memory: the page copies it to the browser's
// persistent storage (IndexedDB) when asked, one copy at a time (web/pre.js). Elsewhere
// the commit itself was durable.
void PersistStorage() {
#ifdef __EMSCRIPTEN__
  EM_ASM({
    if (Module.shearballPersist) Module.shearballPersist();
  });
#endif
}

fs::path WithSuffix(fs::path p, const char* suffix) {
  p += suffix;
  return p;
}

// -----------------------------------------------------------------------------
// [SECTION] Errors
// -----------------------------------------------------------------------------

// The store cannot be opened or written; the text says why. The public calls turn it
// into a `SettingsError` that names the folder or the key.
class StoreFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file is not a usable settings database: it is moved aside, never repaired.
class DamagedFile : public StoreFailure {
 public:
  using StoreFailure::StoreFailure;
};

bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite's message, plus the operating system's reason for I/O failures.
std::string Describe(sqlite3* db, int rc) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = rc & 0xff;
  const bool io = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL ||
                  primary == SQLITE_READONLY || primary == SQLITE_PERM;
  if (io && db != nullptr) {
    if (const int sys = sqlite3_system_errno(db); sys != 0) {
      text += fmt::format(" ({})", std::system_category().message(sys));
    }
  }
  return text;
}

// `doing` is followed by the database's file name, e.g. "cannot read '/x/settings.db': ...".
[[noreturn]] void Fail(sqlite3* db, int rc, std::string_view doing) {
  if (IsDamage(rc)) throw DamagedFile(Describe(db, rc));
  const char* name = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
  if (name != nullptr && *name != '\0') throw StoreFailure(fmt::format("{} '{}': {}", doing, name, Describe(db, rc)));
  throw StoreFailure(fmt::format("{}: {}", doing, Describe(db, rc)));
}

// The log takes one line per message: line breaks in keys and SQLite texts are shown
// escaped.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// `PRAGMA quick_check` lists problems one per line under a "*** in database main ***"
// heading; the first two say enough.
std::string SummarizeCheck(std::string_view check) {
  std::vector<std::string_view> problems;
  size_t start = 0;
  while (start <= check.size()) {
    const size_t end = std::min(check.find('\n', start), check.size());
    const std::string_view line = check.substr(start, end - start);
    if (!line.empty() && !line.starts_with("***")) problems.push_back(line);
    start = end + 1;
  }
  std::string out;
  for (size_t i = 0; i < problems.size() && i < 2; ++i) out += fmt::format("{}{}", i > 0 ? "; " : "", problems[i]);
  if (problems.size() > 2) out += fmt::format("; and {} more", problems.size() - 2);
  return out;
}

// -----------------------------------------------------------------------------
// [SECTION] Connection
// -----------------------------------------------------------------------------

class Statement {
 public:
  Statement(sqlite3* db, const char* sql, unsigned flags = 0) {
    const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &stmt_, nullptr);
    // A statement of ours that does not compile means the tables are not ours.
    if ((rc & 0xff) == SQLITE_ERROR) throw DamagedFile(fmt::format("wrong table layout: {}", sqlite3_errmsg(db)));
    if (rc != SQLITE_OK) Fail(db, rc, "cannot read");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* Get() const { return stmt_; }
  sqlite3_stmt* Release() { return std::exchange(stmt_, nullptr); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const std::string& sql, std::string_view doing) {
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(db, rc, doing);
}

int64_t QueryInt(sqlite3* db, const char* sql) {
  Statement s(db, sql);
  const int rc = sqlite3_step(s.Get());
  if (rc != SQLITE_ROW) Fail(db, rc, "cannot read");
  return sqlite3_column_int64(s.Get(), 0);
}

std::string QueryText(sqlite3* db, const char* sql) {
  Statement s(db, sql);
  const int rc = sqlite3_step(s.Get());
  if (rc != SQLITE_ROW) Fail(db, rc, "cannot read");
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
  return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s.Get(), 0))) : std::string();
}

void BindText(sqlite3_stmt* s, int index, std::string_view text) {
  // A null pointer would bind SQL NULL: an empty key or string must stay an empty text.
  const char* data = text.data() != nullptr ? text.data() : "";
  const int rc = sqlite3_bind_text64(s, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc != SQLITE_OK) throw StoreFailure(sqlite3_errstr(rc));
}

void BindValue(sqlite3_stmt* s, int index, const ValueView& value) {
  int rc = SQLITE_OK;
  switch (value.index()) {
    case 0: rc = sqlite3_bind_int(s, index, std::get<0>(value)); break;
    case 1: {
      const float f = std::get<1>(value);
      rc = std::isnan(f) ? sqlite3_bind_null(s, index) : sqlite3_bind_double(s, index, static_cast<double>(f));
      break;
    }
    default: BindText(s, index, std::get<2>(value)); return;
  }
  if (rc != SQLITE_OK) throw StoreFailure(sqlite3_errstr(rc));
}

// An open database with its statements kept prepared for the whole session.
class Connection {
 public:
  Connection() = default;
  Connection(Connection&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)),
        upsert_(std::exchange(other.upsert_, nullptr)),
        erase_(std::exchange(other.erase_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Close(/*checkpoint=*/false);
      db_ = std::exchange(other.db_, nullptr);
      upsert_ = std::exchange(other.upsert_, nullptr);
      erase_ = std::exchange(other.erase_, nullptr);
    }
    return *this;
  }
  ~Connection() { Close(/*checkpoint=*/false); }

  /// Opens `file` (creating an empty store when it is new), checks that it is ours and
  /// whole, and loads every entry into `loaded`. Throws `DamagedFile` or `StoreFailure`.
  static Connection Open(const fs::path& file, EntryMap& loaded);

  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* Db() const { return db_; }
  sqlite3_stmt* Upsert() const { return upsert_; }
  sqlite3_stmt* Erase() const { return erase_; }

  /// Without a checkpoint the `-wal` file is left exactly as it is: required for a damaged
  /// file (moved aside unchanged) and for a file deleted under us (closing would otherwise
  /// unlink whatever `settings.db-wal` now stands at that path).
  void Close(bool checkpoint) {
    if (db_ == nullptr) return;
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = erase_ = nullptr;
    if (!checkpoint) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

 private:
  /// True for a new file (nothing committed yet); throws `DamagedFile` for one not ours or not whole.
  bool Validate();
  void Load(EntryMap& loaded);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
};

Connection Connection::Open(const fs::path& file, EntryMap& loaded) {
  // Everything is loaded into memory: a file far beyond what a store grows to is not ours.
  std::error_code sizeError;
  if (const uintmax_t bytes = fs::file_size(file, sizeError); !sizeError && bytes > kMaxFileBytes) {
    throw DamagedFile(fmt::format("the file is {} MB, far more than a settings store holds", bytes >> 20));
  }
  Connection c;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  const int rc = sqlite3_open_v2(file.c_str(), &c.db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    if (IsDamage(rc)) throw DamagedFile(Describe(c.db_, rc));
    throw StoreFailure(fmt::format("cannot open '{}': {}", file.string(), Describe(c.db_, rc)));
  }
  sqlite3_busy_timeout(c.db_, kBusyTimeoutMs);
  // SQLite opens a file it may not write read-only, without a word; every later write would
  // fail. Better to say so now.
  if (sqlite3_db_readonly(c.db_, "main") == 1) {
    throw StoreFailure(fmt::format("the database file '{}' cannot be written (it is read-only)", file.string()));
  }

  const bool fresh = c.Validate();

  const std::string mode = QueryText(c.db_, "PRAGMA journal_mode = WAL");
  if (mode != "wal") {
    throw StoreFailure(fmt::format("cannot switch '{}' to write-ahead logging (journal mode stays '{}')",
                                   file.string(), mode));
  }
  // FULL syncs the log on every commit: what a write returned is on disk, power loss included.
  Exec(c.db_, "PRAGMA synchronous = FULL", "cannot set up");
  // Checkpoint every 100 pages instead of SQLite's 1000: the log stays under ~400 KB for a
  // store of a few KB, and commits measured 15-25 % faster that way (bench/platform/settings).
  Exec(c.db_, fmt::format("PRAGMA wal_autocheckpoint = {}", kAutoCheckpointPages), "cannot set up");
  if (fresh) {
    const std::string create = fmt::format("BEGIN; {}; PRAGMA application_id = {}; PRAGMA user_version = {}; COMMIT;",
                                           kCreateTable, kApplicationId, kSchemaVersion);
    const int createRc = sqlite3_exec(c.db_, create.c_str(), nullptr, nullptr, nullptr);
    if (createRc != SQLITE_OK) {
      const std::string why = Describe(c.db_, createRc);
      sqlite3_exec(c.db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw StoreFailure(fmt::format("cannot create the database in '{}': {}", file.string(), why));
    }
  }

  c.upsert_ = Statement(c.db_, kUpsertSql, SQLITE_PREPARE_PERSISTENT).Release();
  c.erase_ = Statement(c.db_, kDeleteSql, SQLITE_PREPARE_PERSISTENT).Release();
  // SQLite may open a file for writing and still refuse every write: a header that asks for
  // a newer file format to write it. A change that is rolled back finds out now, writing
  // nothing to the disk.
  const int probe = sqlite3_exec(c.db_, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO settings(key, value) VALUES('', 0)",
                                 nullptr, nullptr, nullptr);
  const std::string probeError = probe != SQLITE_OK ? Describe(c.db_, probe) : std::string();
  sqlite3_exec(c.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if ((probe & 0xff) == SQLITE_READONLY) throw DamagedFile(fmt::format("it can be read but not written ({})", probeError));
  if (IsDamage(probe)) throw DamagedFile(probeError);
  if (probe != SQLITE_OK) throw StoreFailure(fmt::format("cannot write '{}': {}", file.string(), probeError));

  c.Load(loaded);
  return c;
}

bool Connection::Validate() {
  // The first read of page 1 is where garbage and zeroed headers show up (SQLITE_NOTADB).
  const int64_t objects = QueryInt(db_, "SELECT count(*) FROM sqlite_schema");
  const int64_t applicationId = QueryInt(db_, "PRAGMA application_id");
  const int64_t version = QueryInt(db_, "PRAGMA user_version");
  // A new file, or one that was being created when the game stopped (nothing committed).
  if (objects == 0 && applicationId == 0 && version == 0) return true;
  if (applicationId != kApplicationId) {
    throw DamagedFile(fmt::format("not a settings database: application id {:#x}, {} schema objects",
                                  applicationId, objects));
  }
  if (version != kSchemaVersion) {
    throw DamagedFile(fmt::format("schema version {}, this game reads version {}", version, kSchemaVersion));
  }
  // Reads every page, which finds damage a later write would trip over (a broken free
  // list) while the file can still be set aside. Cheap for a file of a few pages: a whole
  // open of 1000 entries takes under a millisecond (bench/platform/settings).
  const std::string check = QueryText(db_, "PRAGMA quick_check");
  if (check != "ok") throw DamagedFile(fmt::format("integrity check failed: {}", SummarizeCheck(check)));
  return false;
}

void Connection::Load(EntryMap& loaded) {
  Statement s(db_, kSelectSql);
  int rc;
  while ((rc = sqlite3_step(s.Get())) == SQLITE_ROW) {
    sqlite3_stmt* row = s.Get();
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) throw DamagedFile("an entry's key is not text");
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    std::string key(keyText != nullptr ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(row, 0)));
    Settings::Value value;
    switch (sqlite3_column_type(row, 1)) {
      case SQLITE_INTEGER: {
        const int64_t v = sqlite3_column_int64(row, 1);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
          throw DamagedFile(fmt::format("entry '{}' holds {}, outside the 32-bit integer range", key, v));
        }
        value = static_cast<int32_t>(v);
        break;
      }
      case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(row, 1);
        if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) {
          throw DamagedFile(fmt::format("entry '{}' holds {}, outside the float range", key, v));
        }
        value = static_cast<float>(v);
        break;
      }
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        value = std::string(text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 1)));
        break;
      }
      case SQLITE_NULL: value = std::numeric_limits<float>::quiet_NaN(); break;
      default: throw DamagedFile(fmt::format("entry '{}' holds a blob", key));
    }
    loaded.insert_or_assign(std::move(key), std::move(value));
  }
  if (rc != SQLITE_DONE) Fail(db_, rc, "cannot read the entries of");
}

void CreateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw StoreFailure(fmt::format("cannot create the folder: {}", ec.message()));
  if (!fs::is_directory(folder, ec)) throw StoreFailure("it exists but is not a folder");
  // SQLite would report a read-only folder only as "unable to open database file".
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw StoreFailure(fmt::format("the folder is not writable ({})", std::system_category().message(errno)));
  }
}

}  // namespace

// -----------------------------------------------------------------------------
// [SECTION] Settings::Impl
// -----------------------------------------------------------------------------

struct Settings::Impl {
  fs::path folder;  // empty: in-memory store
  fs::path file;
  EntryMap entries;
  Connection conn;  // closed only after a lost file could not be recreated
  bool lossReported = false;
  /// Writes that fail keep their values in memory (see `SetMemoryFallback`).
  bool memoryFallback = false;
  /// Memory holds values the file does not: a failed write under `memoryFallback`.
  bool unwritten = false;
  std::set<std::string, std::less<>> reported;  // keys whose stored value was reported

  bool Persistent() const { return !folder.empty(); }

  const Value* Find(std::string_view key) const {
    const auto it = entries.find(key);
    return it != entries.end() ? &it->second : nullptr;
  }

  /// Opens `file` into `conn`; a damaged file is moved aside and replaced by a fresh one.
  /// `refilling`: the caller writes memory into the new file (the lost-file recovery).
  void OpenStore(EntryMap& loaded, bool refilling);
  fs::path MoveAside() const;
  /// True when the open file is no longer at its path (deleted, renamed, replaced).
  bool FileMoved() const;
  /// Recreates the folder and the file and writes all of `entries` into it.
  void Recover();
  void RewriteAll(const EntryMap& all);
  void Commit(std::string_view key, const ValueView* value);
  /// Stores (`value` set) or deletes (`value` null) one key: database first, memory after.
  void Write(std::string_view key, const ValueView* value);
  /// After a failed write under `memoryFallback`: writes memory, with this write applied,
  /// into the file. Throws `StoreFailure` when it cannot.
  void WriteBackMemory(std::string_view key, const ValueView* value);
};

void Settings::Impl::OpenStore(EntryMap& loaded, bool refilling) {
  try {
    std::error_code ec;
    const bool emptyFile = fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 && !ec;
    conn = Connection::Open(file, loaded);
    // A store this game made holds its table from the first open: an empty file was cut
    // short by something else (or by a crash on the very first start). A log beside it may
    // still hold the entries; only a store that comes up empty is worth a word.
    if (emptyFile && loaded.empty() && !refilling) {
      log::Warning(OneLine(fmt::format("settings: the database file '{}' was empty (0 bytes); started with empty settings",
                                       file.string())));
    }
    return;
  } catch (const DamagedFile& damaged) {
    // The connection is closed by now (unwinding), so the files can be renamed.
    loaded.clear();
    const fs::path movedTo = MoveAside();
    log::Error(OneLine(fmt::format("settings: the database file '{}' is damaged ({}); moved it to '{}' and {}",
                                   file.string(), damaged.what(), movedTo.string(),
                                   refilling ? "writing the settings kept in memory into a new file"
                                             : "started with empty settings")));
  }
  try {
    conn = Connection::Open(file, loaded);
  } catch (const DamagedFile& damaged) {
    throw StoreFailure(fmt::format("a new '{}' is unusable too: {}", file.string(), damaged.what()));
  }
}

fs::path Settings::Impl::MoveAside() const {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(now));
  fs::path target;
  for (int n = 1;; ++n) {
    std::string name = std::string(kFileName) + kDamagedSuffix + stamp;
    if (n > 1) name += fmt::format("-{}", n);
    target = folder / name;
    std::error_code ec;
    if (!fs::exists(target, ec) && !fs::exists(WithSuffix(target, "-wal"), ec) &&
        !fs::exists(WithSuffix(target, "-shm"), ec)) {
      break;
    }
  }
  const auto move = [&](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      throw StoreFailure(fmt::format("the database file '{}' is damaged and cannot be moved to '{}': {}",
                                     from.string(), to.string(), ec.message()));
    }
  };
  move(file, target);
  // A log left behind would be replayed into the fresh file, so it must go along.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ec;
    const fs::path from = WithSuffix(file, suffix);
    if (fs::exists(from, ec)) move(from, WithSuffix(target, suffix));
  }
  return target;
}

bool Settings::Impl::FileMoved() const {
  int moved = 0;
  // One stat of the path compared with the open file's inode (the unix VFS).
  if (sqlite3_file_control(conn.Db(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK) return moved != 0;
  std::error_code ec;
  return !fs::exists(file, ec);
}

void Settings::Impl::Recover() {
  conn.Close(/*checkpoint=*/false);
  try {
    CreateFolder(folder);
    EntryMap ignored;  // memory is what the game has read, so memory wins
    OpenStore(ignored, /*refilling=*/true);
    RewriteAll(entries);
  } catch (const StoreFailure& e) {
    conn.Close(/*checkpoint=*/false);
    if (!lossReported) {
      log::Error(OneLine(fmt::format(
          "settings: the database file '{}' disappeared while the game was running and cannot be recreated: {}",
          file.string(), e.what())));
      lossReported = true;
    }
    throw StoreFailure(fmt::format("the file disappeared and cannot be recreated: {}", e.what()));
  }
  log::Error(OneLine(fmt::format(
      "settings: the database file '{}' disappeared while the game was running; recreated it and wrote back the {} "
      "{} kept in memory",
      file.string(), entries.size(), entries.size() == 1 ? "entry" : "entries")));
  lossReported = false;
  unwritten = false;  // memory went into the new file whole
}

void Settings::Impl::RewriteAll(const EntryMap& all) {
  Exec(conn.Db(), "BEGIN IMMEDIATE", "cannot write");
  try {
    Exec(conn.Db(), "DELETE FROM settings", "cannot write");
    for (const auto& [key, value] : all) {
      const ValueView view = View(value);
      Commit(key, &view);
    }
    Exec(conn.Db(), "COMMIT", "cannot write");
  } catch (const StoreFailure&) {
    sqlite3_exec(conn.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void Settings::Impl::Commit(std::string_view key, const ValueView* value) {
  sqlite3_stmt* s = value != nullptr ? conn.Upsert() : conn.Erase();
  int rc = SQLITE_OK;
  std::string error;
  try {
    BindText(s, 1, key);
    if (value != nullptr) BindValue(s, 2, *value);
    rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) error = Describe(conn.Db(), rc);  // before reset clears it
  } catch (const StoreFailure& e) {
    rc = SQLITE_ERROR;
    error = e.what();
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);  // the bound texts point into the caller's memory
  if (rc != SQLITE_DONE) throw StoreFailure(error);
}

void Settings::Impl::WriteBackMemory(std::string_view key, const ValueView* value) {
  // This write got through: memory, with this write applied, goes into the file whole.
  EntryMap all = entries;
  if (value == nullptr) {
    all.erase(std::string(key));
  } else {
    all.insert_or_assign(std::string(key), Materialize(*value));
  }
  RewriteAll(all);
  unwritten = false;
  log::Warning(OneLine(fmt::format("settings: '{}' can be written again; stored the {} {} kept in memory",
                                   file.string(), all.size(), all.size() == 1 ? "entry" : "entries")));
}

void Settings::Impl::Write(std::string_view key, const ValueView* value) {
  const auto it = entries.find(key);
  const bool unchanged = value != nullptr ? it != entries.end() && SameValue(it->second, *value) : it == entries.end();
  if (Persistent()) {
    try {
      if (!conn || FileMoved()) Recover();
      if (unchanged) return;
      Commit(key, value);
      // The folder may have gone between the check and the commit; then the row went
      // into the orphaned file and must be written again into a new one.
      if (FileMoved()) {
        Recover();
        Commit(key, value);
      }
      if (unwritten) WriteBackMemory(key, value);
      PersistStorage();
    } catch (const StoreFailure& e) {
      if (!memoryFallback) {
        if (value != nullptr) {
          throw SettingsError(fmt::format("cannot store setting '{}' in '{}': {}", key, file.string(), e.what()));
        }
        throw SettingsError(fmt::format("cannot remove setting '{}' from '{}': {}", key, file.string(), e.what()));
      }
      // The game goes on with what it has; the player hears of it once, not at every write.
      if (!unwritten && !lossReported) {
        log::Error(OneLine(fmt::format(
            "settings: cannot write '{}' ({}); the game goes on with its settings in memory, and what changes from "
            "now on is lost when it ends unless a later write gets through",
            file.string(), e.what())));
      }
      unwritten = true;
    }
  } else if (unchanged) {
    return;
  }
  // Stored: memory follows (`it` is still valid: nothing above changes `entries`).
  if (value == nullptr) {
    entries.erase(it);
  } else if (it == entries.end()) {
    entries.emplace(std::string(key), Materialize(*value));
  } else if (value->index() == 2 && it->second.index() == 2) {
    std::get<2>(it->second).assign(std::get<2>(*value));  // reuses the string's capacity
  } else {
    it->second = Materialize(*value);
  }
}

// -----------------------------------------------------------------------------
// [SECTION] Settings
// -----------------------------------------------------------------------------

Settings::Settings() : impl_(std::make_unique<Impl>()) {}

Settings::Settings(const fs::path& folder) : impl_(std::make_unique<Impl>()) {
  if (folder.empty()) throw SettingsError("cannot open the settings: no folder given (the path is empty)");
  impl_->folder = folder;
  impl_->file = folder / kFileName;
  try {
    CreateFolder(folder);
    impl_->OpenStore(impl_->entries, /*refilling=*/false);
  } catch (const StoreFailure& e) {
    throw SettingsError(fmt::format("cannot open the settings folder '{}': {}", folder.string(), e.what()));
  }
}

Settings::~Settings() {
  Impl& s = *impl_;
  if (!s.Persistent()) return;
  // Last chance for entries whose file was deleted since the last write, or that a failed
  // write left in memory only.
  if (s.unwritten && s.conn && !s.FileMoved()) {
    try {
      s.RewriteAll(s.entries);
      s.unwritten = false;
    } catch (const std::exception& e) {
      log::Error(OneLine(fmt::format("settings: closing with {} {} that could not be written to '{}': {}",
                                     s.entries.size(), s.entries.size() == 1 ? "entry" : "entries", s.file.string(),
                                     e.what())));
    }
  } else if (!s.conn || s.FileMoved()) {
    try {
      s.Recover();
    } catch (const std::exception&) {
      log::Error(OneLine(fmt::format("settings: closing with {} {} that could not be written back to '{}'",
                                     s.entries.size(), s.entries.size() == 1 ? "entry" : "entries", s.file.string())));
    }
  }
  s.conn.Close(/*checkpoint=*/true);
}

fs::path Settings::DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / "shearball";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "shearball";
  }
  throw SettingsError("no per-user data folder: neither XDG_DATA_HOME nor HOME is set; pass a data folder");
}

bool Settings::HasKey(std::string_view key) const { return impl_->Find(key) != nullptr; }

const Settings::Value* Settings::Find(std::string_view key) const { return impl_->Find(key); }

bool Settings::FirstReportFor(std::string_view key) {
  if (impl_->reported.count(key) > 0) return false;
  impl_->reported.emplace(key);
  return true;
}

void Settings::SetMemoryFallback(bool on) { impl_->memoryFallback = on; }

bool Settings::HoldsUnwrittenValues() const { return impl_->unwritten; }

int32_t Settings::GetInt(std::string_view key, int32_t fallback) const {
  const Value* v = impl_->Find(key);
  const int32_t* i = v != nullptr ? std::get_if<int32_t>(v) : nullptr;
  return i != nullptr ? *i : fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) const {
  const Value* v = impl_->Find(key);
  const float* f = v != nullptr ? std::get_if<float>(v) : nullptr;
  return f != nullptr ? *f : fallback;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
  const Value* v = impl_->Find(key);
  const std::string* s = v != nullptr ? std::get_if<std::string>(v) : nullptr;
  return s != nullptr ? *s : std::string(fallback);
}

void Settings::SetInt(std::string_view key, int32_t value) {
  const ValueView v = value;
  impl_->Write(key, &v);
}

void Settings::SetFloat(std::string_view key, float value) {
  const ValueView v = value;
  impl_->Write(key, &v);
}

void Settings::SetString(std::string_view key, std::string_view value) {
  const ValueView v = value;
  impl_->Write(key, &v);
}

void Settings::DeleteKey(std::string_view key) { impl_->Write(key, nullptr); }

std::vector<Settings::Entry> Settings::Entries() const {
  std::vector<Entry> out;
  out.reserve(impl_->entries.size());
  for (const auto& [key, value] : impl_->entries) out.push_back({key, value});
  return out;
}

const fs::path& Settings::Folder() const { return impl_->folder; }
const fs::path& Settings::FilePath() const { return impl_->file; }

}  // namespace platform
