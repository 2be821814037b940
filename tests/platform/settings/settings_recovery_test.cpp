// Stored settings under failure: a process killed with SIGKILL right after its writes
// returned, damaged database files, the folder deleted while the store is open, and
// writes that fail.

#include "platform/log/log.h"
#include "platform/settings/kill_child_protocol.h"
#include "platform/settings/settings.h"
#include "platform/settings/settings_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Puts a settings store through failures and checks both what the open store answers and what a
// second store reads back from the same folder. The usual path is to break something, use the
// store inside an inner scope so that its destructor closes the file, then reopen it and compare
// entries. The tests share the fixture's folder and file path, and a log capture counts messages,
// because a failure has to be reported the expected number of times and not once per write. Damage
// and deletion scenarios are tables of small functions run by one test body, while the kill and
// full-disk tests rely on a child process, a process-wide file size limit and a small mounted file
// system.
extern char** environ;

namespace platform::settings_test {
namespace {

using Value = Settings::Value;

// ----------------------------------------------------------------------------- kill -9

struct ChildRun {
  // Can hold more entries than the requested stop point, since reports already in the pipe when
  // the signal is sent are still read.
  std::vector<int> reported;  // write indices the child finished, in order
  bool killedBySigkill = false;
  std::string failure;  // why the child could not be run
};

// Starts the child, reads its reports, sends SIGKILL right after report `stopAfter`
// arrived, then collects the reports it made before dying.
ChildRun RunChildUntilKilled(const fs::path& folder, int round, size_t stopAfter) {
  // The result carries either a kill that happened as planned or a text in `failure`; callers
  // check `killedBySigkill` before they use `reported`.
  ChildRun run;
  int fds[2];
  if (pipe(fds) != 0) {
    run.failure = "pipe failed";
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The order matters: the write end is first duplicated onto the child's stdout, and only then
  // are both original descriptors closed in the child.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::string program = SHEARBALL_SETTINGS_KILL_CHILD;
  // The argument array needs writable char pointers, so the strings are kept in local variables
  // that outlive the spawn call.
  std::string folderArg = folder.string();
  std::string roundArg = std::to_string(round);
  char* argv[] = {program.data(), folderArg.data(), roundArg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its own copy of the write end. While it stayed open, the pipe would
  // never report end of file after the child's death and the read loop below would hang.
  close(fds[1]);
  // posix_spawn returns the error number directly. Without a child there is nothing to wait for,
  // so only the read end is left to close.
  if (spawned != 0) {
    close(fds[0]);
    run.failure = "cannot start " + program;
    return run;
  }
  // The stream takes over the descriptor, so the later fclose also closes the read end of the
  // pipe.
  FILE* in = fdopen(fds[0], "r");
  char* line = nullptr;
  size_t capacity = 0;
  bool killed = false;
  ssize_t length;
  // Reading goes on after the kill until end of file, which drains what the child had already
  // written. With `stopAfter` 3, the reports 0, 1 and 2 trigger the signal, and 3 or 4 may still
  // arrive and count as finished writes.
  while ((length = getline(&line, &capacity, in)) > 0) {
    if (line[length - 1] != '\n') break;  // cut off by the kill: not a finished report
    run.reported.push_back(std::atoi(line));
    if (!killed && run.reported.size() >= stopAfter) {
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  free(line);
  fclose(in);
  // Reached without a kill when the output ended before `stopAfter` reports. The signal makes sure
  // that waitpid below cannot block on a child that is still running; the pid is still valid
  // because the child has not been reaped yet.
  if (!killed) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Both halves are needed: the signal was sent at the stop point, and it is what ended the
  // process. A child that exited by itself, or that was only stopped by the fallback kill above,
  // counts as a failed run.
  run.killedBySigkill = killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (!run.killedBySigkill) run.failure = "the child ended before it was killed (see its stderr)";
  return run;
}

// Runs one child per stop point and checks the reports of all rounds so far after each kill, so a
// later recovery that lost older data would show up too.
TEST_F(SettingsTest, EveryWriteThatReturnedSurvivesSigkill) {
  // One folder for all rounds: each round also reopens a file whose last writer was killed.
  const size_t stopPoints[] = {1, 2, 3, 8, 25, 64, 150, 400};
  std::vector<std::pair<int, int>> reported;  // (round, write) over all rounds so far
  for (int round = 0; round < static_cast<int>(std::size(stopPoints)); ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round << ", killed after report " << stopPoints[round]);
    const ChildRun run = RunChildUntilKilled(Folder(), round, stopPoints[round]);
    ASSERT_TRUE(run.killedBySigkill) << run.failure;
    // At least, not exactly: the child keeps writing between its report and the arrival of the
    // signal.
    ASSERT_GE(run.reported.size(), stopPoints[round]);
    for (int i : run.reported) reported.emplace_back(round, i);

    log::LogCapture capture;
    Settings s(Folder());
    // A log left by the killed writer is a normal state to recover from, so opening must not treat
    // it as damage.
    EXPECT_EQ(capture.CountLevel(log::Level::Error), 0) << "the killed writer left a damaged file";
    for (const auto& [r, i] : reported) {
      ASSERT_TRUE(HoldsValue(s, KillChildKey(r, i), KillChildValue(r, i))) << "round " << r << " write " << i;
    }
    // The counter was set after the reported key, so it is at least the last report.
    EXPECT_GE(s.GetInt(KillChildCounterKey(round), -1), run.reported.back());
  }
}

// ----------------------------------------------------------------------------- damaged files

void ExecSql(const fs::path& file, const std::string& sql) {
  // Opening a path that does not exist creates the database, which the cases with another
  // program's file rely on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in: " << sql;
  // The message is allocated by SQLite and must be released by it; null, as after success, is
  // accepted.
  sqlite3_free(error);
  sqlite3_close(db);
}

// A real settings file of several pages, closed cleanly (no -wal left).
void WriteRealStore(const fs::path& folder) {
  // Each key gets a 40-letter value, for example i = 27 gives key-027 with forty times 'b'. The
  // damage cases depend on the resulting size: one of them overwrites the whole second page.
  Settings s(folder);
  for (int i = 0; i < 300; ++i) {
    s.SetString(fmt::format("key-{:03}", i), std::string(40, static_cast<char>('a' + i % 26)));
  }
}

// Replaces bytes in place, so the file keeps its length and only the content is damaged. The range
// check stops the helper if the file is shorter than the case expects.
void Overwrite(const fs::path& file, size_t offset, size_t count, char byte) {
  std::string bytes = ReadBytes(file);
  ASSERT_LE(offset + count, bytes.size());
  bytes.replace(offset, count, count, byte);
  WriteBytes(file, bytes);
}

// One way to spoil the store. The function gets a folder that exists and holds no settings file
// yet, and must leave one behind, since the test reads its bytes right afterwards.
struct DamageCase {
  const char* name;
  void (*damage)(const fs::path& folder);
};

const DamageCase kDamageCases[] = {
    {"garbage bytes",
     [](const fs::path& folder) {
       std::string bytes(10000, '\0');
       uint32_t x = 12345;
       // A generator with a fixed seed, so every run tests the same bytes. The unsigned
       // multiplication wraps at 32 bits, and the top byte of each state is used.
       for (char& b : bytes) b = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
       WriteBytes(folder / Settings::kFileName, bytes);
     }},
    {"a text file",
     [](const fs::path& folder) { WriteBytes(folder / Settings::kFileName, "volume=3\nlevel=7\n"); }},
    // Found by the settings fuzzer: it opened, read, and then refused every write.
    {"a header that allows reading only (write version 3)",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       std::string bytes = ReadBytes(folder / Settings::kFileName);
       // Offset 18 of the SQLite header is the write version. The read version next to it stays as
       // it was, which is why SQLite still opens the file for reading.
       bytes[18] = 3;
       WriteBytes(folder / Settings::kFileName, bytes);
     }},
    {"zeroed header",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       // The SQLite header is the first 100 bytes; the rest of the first page and the table data
       // stay intact.
       Overwrite(folder / Settings::kFileName, 0, 100, '\0');
     }},
    {"zeroed header with a log left behind",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       const fs::path file = folder / Settings::kFileName;
       // Commit into the log and close without a checkpoint, as a crash would leave it.
       sqlite3* db = nullptr;
       ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
       const char* update = "UPDATE settings SET value = 'changed' WHERE key = 'key-001'";
       ASSERT_EQ(sqlite3_exec(db, update, nullptr, nullptr, nullptr), SQLITE_OK);
       // Must come before the close: the last connection would otherwise copy the log into the
       // database and delete the -wal file, leaving nothing for this case to test.
       sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
       sqlite3_close(db);
       ASSERT_TRUE(fs::exists(fs::path(file) += "-wal"));
       // Done last, because SQLite could not have opened the file for the update with its header
       // gone.
       Overwrite(file, 0, 100, '\0');
     }},
    {"truncated to a page and a half",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       // 6144 is 4096 + 2048, so the second page is cut in half.
       fs::resize_file(folder / Settings::kFileName, 6144);
     }},
    {"truncated to one page",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       fs::resize_file(folder / Settings::kFileName, 4096);
     }},
    {"truncated inside the header",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       // Shorter than the 100-byte header, so not even that can be read in full.
       fs::resize_file(folder / Settings::kFileName, 60);
     }},
    {"corrupt table page",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       // Fills the second page and leaves the first one, with the header, whole. Checking the
       // header alone would therefore miss this damage.
       Overwrite(folder / Settings::kFileName, 4096, 4096, '\xa5');
     }},
    {"broken list of free pages",  // only a later write would trip over it: found at open
     [](const fs::path& folder) {
       WriteRealStore(folder);
       const fs::path file = folder / Settings::kFileName;
       std::string bytes = ReadBytes(file);
       const char freelist[8] = {0, 0, 0x0f, 0x00, 0, 0, 0, 1};  // one free page, number 3840 of about 6
       // Offsets 32 to 39 of the header are two big-endian 32-bit numbers: the first page of the
       // free list, here 0x0f00 = 3840, and the number of free pages, here 1. The explicit length
       // is needed because the data contains zero bytes.
       bytes.replace(32, 8, freelist, 8);
       WriteBytes(file, bytes);
     }},
    {"another program's database",
     [](const fs::path& folder) {
       ExecSql(folder / Settings::kFileName,
               "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ann', 10);");
     }},
    {"another program's table named settings",
     [](const fs::path& folder) {
       // A valid database whose table and column names match ours, so the names alone must not be
       // enough to accept a file.
       ExecSql(folder / Settings::kFileName,
               "CREATE TABLE settings(key TEXT PRIMARY KEY, value); INSERT INTO settings VALUES('a', 1);");
     }},
    {"newer schema version",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       // The rows stay readable and unchanged; only the version number differs, and that alone
       // must keep the store from using the file.
       ExecSql(folder / Settings::kFileName, "PRAGMA user_version = 2");
     }},
    {"our header, other table layout",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       ExecSql(folder / Settings::kFileName, "DROP TABLE settings; CREATE TABLE settings(name TEXT, v);");
     }},
    {"an entry holding a blob",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       // One unusable row among 300 good ones: the test still expects the whole file to be set
       // aside and no entries to be loaded.
       ExecSql(folder / Settings::kFileName, "INSERT INTO settings VALUES('blob', x'00ff')");
     }},
    {"an integer beyond 32 bits",
     [](const fs::path& folder) {
       WriteRealStore(folder);
       // 5000000000 is above 2147483647, the largest value an int32_t entry can hold, so it must
       // be refused and not cut down.
       ExecSql(folder / Settings::kFileName, "INSERT INTO settings VALUES('big', 5000000000)");
     }},
};

// Lists the files set aside, without the -wal and -shm files that may travel with them, so the
// result has one path per damaged database. Sorted because directory order is unspecified.
std::vector<fs::path> MovedAside(const fs::path& folder) {
  std::vector<fs::path> out;
  const std::string prefix = std::string(Settings::kFileName) + Settings::kDamagedSuffix;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    const bool sidecar = name.ends_with("-wal") || name.ends_with("-shm");
    if (name.starts_with(prefix) && !sidecar) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Keeps a missing file (nullopt) apart from an empty one (an empty string).
std::optional<std::string> BytesIfPresent(const fs::path& p) {
  return fs::exists(p) ? std::optional<std::string>(ReadBytes(p)) : std::nullopt;
}

TEST_F(SettingsTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.name);
    // Also clears the file set aside by the previous case, so the count of one below belongs to
    // this case alone.
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    WriteBytes(Folder() / "other.txt", "not ours");
    c.damage(Folder());
    // Read before any store opens the folder: these bytes are the reference for the check that the
    // file was moved and not altered.
    const std::string damagedBytes = ReadBytes(File());
    const std::optional<std::string> walBytes = BytesIfPresent(fs::path(File()) += "-wal");

    {
      log::LogCapture capture;
      Settings s(Folder());
      EXPECT_TRUE(s.Entries().empty());

      const std::vector<fs::path> moved = MovedAside(Folder());
      ASSERT_EQ(moved.size(), 1u);
      EXPECT_EQ(ReadBytes(moved[0]), damagedBytes) << "the damaged file was changed";
      if (walBytes) {
        // The log can hold commits that the main file lacks, so the copy is only complete with a
        // -wal file of matching name and equal bytes.
        EXPECT_EQ(BytesIfPresent(fs::path(moved[0]) += "-wal"), walBytes) << "its log was not moved along";
      }

      // One error for the whole incident; the checks below then need that line to name both the
      // old and the new path.
      ASSERT_EQ(capture.CountLevel(log::Level::Error), 1) << ::testing::PrintToString(capture.Texts());
      const std::string line = capture.Lines()[0].text;
      EXPECT_EQ(line.find('\n'), std::string::npos) << "not one line: " << line;
      EXPECT_NE(line.find("damaged"), std::string::npos) << line;
      EXPECT_NE(line.find("'" + File().string() + "'"), std::string::npos) << line;
      EXPECT_NE(line.find("'" + moved[0].string() + "'"), std::string::npos) << line;

      // The replacement store must be a working one, which the reopening below confirms from the
      // file.
      s.SetInt("after", 7);
      s.SetString("again", "yes");
    }
    log::LogCapture reopenCapture;
    Settings reopened(Folder());
    EXPECT_EQ(reopenCapture.CountLevel(log::Level::Error), 0) << ::testing::PrintToString(reopenCapture.Texts());
    EXPECT_EQ(reopened.GetInt("after"), 7);
    EXPECT_EQ(reopened.GetString("again"), "yes");
    // Exactly the two new entries: nothing from the damaged file has slipped in.
    EXPECT_EQ(reopened.Entries().size(), 2u);
    EXPECT_EQ(ReadBytes(Folder() / "other.txt"), "not ours");
    // Still one, so the second opening accepted the new file and moved nothing.
    EXPECT_EQ(MovedAside(Folder()).size(), 1u);
  }
}

// The first store leaves a fresh database behind, which is then overwritten with the second
// damaged content. A reused name would replace the first copy and lose its data.
TEST_F(SettingsTest, EachDamagedFileIsKeptUnderItsOwnName) {
  fs::create_directories(Folder());
  const std::string first = "first damaged file", second = "second damaged file";
  WriteBytes(File(), first);
  { Settings s(Folder()); }
  WriteBytes(File(), second);  // usually within the same second: needs a new name
  { Settings s(Folder()); }
  const std::vector<fs::path> moved = MovedAside(Folder());
  ASSERT_EQ(moved.size(), 2u);
  std::vector<std::string> contents = {ReadBytes(moved[0]), ReadBytes(moved[1])};
  // Contents are compared as a sorted set, since the test does not settle which of the two names
  // sorts first.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{first, second}));
}

// A file of zero bytes is also what SQLite takes for a new database, so there is nothing to
// preserve: a warning, no error and no file set aside.
TEST_F(SettingsTest, EmptyFileIsANewStoreNotDamageAndIsSaidOnce) {
  fs::create_directories(Folder());
  WriteBytes(File(), "");
  log::LogCapture capture;
  {
    Settings s(Folder());
    s.SetInt("x", 1);
  }
  EXPECT_EQ(capture.CountLevel(log::Level::Error), 0);
  EXPECT_EQ(capture.Count(log::Level::Warning, "settings: the database file '" + File().string() +
                                                   "' was empty (0 bytes); started with empty settings"),
            1)
      << ::testing::PrintToString(capture.Texts());
  EXPECT_TRUE(MovedAside(Folder()).empty());
  EXPECT_EQ(Settings(Folder()).GetInt("x"), 1);
}

// ----------------------------------------------------------------------------- folder deleted

struct DeletionCase {
  const char* name;
  // What the game does first after the folder is gone; updates `expected` to match.
  void (*act)(Settings& s, std::map<std::string, Value>& expected);
  // False only for the case that closes at once. There the file has to come back when the store is
  // destroyed, so its existence is not checked while the store is open.
  bool writesAfterwards;
};

const DeletionCase kDeletionCases[] = {
    {"stores a new key",
     [](Settings& s, std::map<std::string, Value>& e) {
       s.SetInt("new", 5);
       e["new"] = int32_t{5};
     },
     true},
    {"changes a value",
     [](Settings& s, std::map<std::string, Value>& e) {
       s.SetString("name", "changed");
       e["name"] = std::string("changed");
     },
     true},
    {"stores the value a key already holds",
     [](Settings& s, std::map<std::string, Value>&) { s.SetInt("level", 3); }, true},
    {"deletes a key",
     [](Settings& s, std::map<std::string, Value>& e) {
       s.DeleteKey("level");
       e.erase("level");
     },
     true},
    {"only closes the store", [](Settings&, std::map<std::string, Value>&) {}, false},
};

// Makes the comparison independent of entry order. Values compare with their type, so an int 3 and
// a float 3.0 are different.
std::map<std::string, Value> AsMap(const std::vector<Settings::Entry>& entries) {
  std::map<std::string, Value> out;
  for (const Settings::Entry& e : entries) out.emplace(e.key, e.value);
  return out;
}

TEST_F(SettingsTest, FolderDeletedWhileOpenIsRecreatedWithEverythingInMemory) {
  for (const DeletionCase& c : kDeletionCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Folder());
    std::map<std::string, Value> expected = {
        {"level", int32_t{3}}, {"volume", 0.75f}, {"name", std::string("player")}};
    log::LogCapture capture;
    {
      Settings s(Folder());
      // Stored before the folder is removed, so these entries are in memory and have to be written
      // again to a new file.
      for (const auto& [key, value] : expected) Store(s, key, value);
      // On POSIX the deleted files stay usable through descriptors that are already open, so
      // writing to them could seem to succeed while nothing remains on disk.
      fs::remove_all(Folder());
      EXPECT_EQ(s.GetInt("level"), 3) << "reads come from memory";

      c.act(s, expected);
      if (c.writesAfterwards) {
        EXPECT_TRUE(fs::exists(File())) << "the first write did not recreate the file";
        s.SetInt("later", 1);
        s.SetFloat("later float", 2.5f);
        expected["later"] = int32_t{1};
        expected["later float"] = 2.5f;
      }
      EXPECT_EQ(AsMap(s.Entries()), expected);
    }
    const std::vector<std::string> errors = capture.Texts();
    // Counted after the store has closed, so the case without writes is covered too, and the two
    // later writes must not add a second error.
    ASSERT_EQ(capture.CountLevel(log::Level::Error), 1) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("disappeared"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("'" + File().string() + "'"), std::string::npos) << errors[0];

    log::LogCapture reopenCapture;
    Settings reopened(Folder());
    EXPECT_EQ(reopenCapture.CountLevel(log::Level::Error), 0);
    // Compares everything, not just the new key: the recreated file must also hold the entries
    // written before the deletion.
    EXPECT_EQ(AsMap(reopened.Entries()), expected);
  }
}

TEST_F(SettingsTest, FolderThatCannotBeRecreatedFailsTheWriteUntilItCanBe) {
  log::LogCapture capture;
  {
    Settings s(Folder());
    s.SetInt("level", 3);
    fs::remove_all(Folder());
    // A regular file at the folder's path keeps the directory from being created, for root as
    // well.
    WriteBytes(Folder(), "a file where the folder was");

    // Two attempts, to show that every failed write throws while the log mentions the cause only
    // once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        s.SetInt("coins", 10 + attempt);
        ADD_FAILURE() << "the write went nowhere but did not fail";
      } catch (const SettingsError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("'coins'"), std::string::npos) << message;
        EXPECT_NE(message.find(File().string()), std::string::npos) << message;
      }
      EXPECT_FALSE(s.HasKey("coins")) << "memory took a value that is not stored";
      EXPECT_EQ(s.GetInt("level"), 3);
    }
    EXPECT_EQ(capture.CountContaining("cannot be recreated"), 1) << ::testing::PrintToString(capture.Texts());

    // Clears the way, so the next write must recreate the folder and succeed on the same open
    // store.
    fs::remove(Folder());
    s.SetInt("coins", 12);
    EXPECT_EQ(capture.CountContaining("recreated it"), 1) << ::testing::PrintToString(capture.Texts());
  }
  Settings reopened(Folder());
  // This value was stored before the folder vanished, so it can only have come from the store's
  // memory.
  EXPECT_EQ(reopened.GetInt("level"), 3);
  EXPECT_EQ(reopened.GetInt("coins"), 12);
}

// ----------------------------------------------------------------------------- failed writes

// Makes writes past the current end of every file fail with EFBIG, as a full disk would
// fail them; works for root too (unlike permissions).
class FileSizeLimit {
 public:
  // The limit is a single byte offset that applies to every regular file this process writes, so
  // pass the size of the file that must not grow and keep the scope short.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);  // fail the write instead of killing us
    rlimit limit = old_;
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
    // limit again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is lifted before the old signal handler returns; in the reverse order a write in
  // between could end the process.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }
  // A copy would restore the limit a second time, possibly in the middle of another scope.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(SettingsTest, FailedWriteThrowsAndKeepsTheOldValue) {
  {
    Settings s(Folder());
    s.SetInt("level", 1);
    s.SetString("name", "old");
    const fs::path wal = fs::path(File()) += "-wal";
    std::string message;
    {
      // Commits are appended to the -wal file, so a limit equal to its present size leaves no room
      // for another one. It needs the earlier writes to have created that file.
      FileSizeLimit full(fs::file_size(wal));
      try {
        s.SetInt("level", 2);
        ADD_FAILURE() << "the write did not fail";
      } catch (const SettingsError& e) {
        message = e.what();
      }
      EXPECT_THROW(s.SetString("name", "new"), SettingsError);
      EXPECT_THROW(s.DeleteKey("name"), SettingsError);
    }
    EXPECT_NE(message.find("'level'"), std::string::npos) << message;
    EXPECT_NE(message.find(File().string()), std::string::npos) << message;
    // Memory must agree with the file: a value whose write threw is not visible to readers either.
    EXPECT_EQ(s.GetInt("level"), 1);
    EXPECT_EQ(s.GetString("name"), "old");

    s.SetInt("level", 3);  // the store works again once there is room
  }
  Settings reopened(Folder());
  EXPECT_EQ(reopened.GetInt("level"), 3);
  EXPECT_EQ(reopened.GetString("name"), "old");
}

}  // namespace
}  // namespace platform::settings_test

namespace platform::settings_test {
namespace {

// The game's store: a full disk mid-game neither throws into the game nor loops on errors.
TEST_F(SettingsTest, UnderTheMemoryFallbackAFailedWriteKeepsPlayingFromMemoryAndIsSaidOnce) {
  log::LogCapture capture;
  {
    Settings s(Folder());
    s.SetMemoryFallback(true);
    s.SetInt("level", 1);
    s.SetString("name", "old");
    const fs::path wal = fs::path(File()) += "-wal";
    {
      FileSizeLimit full(fs::file_size(wal));
      // 48 failing writes, none of which may throw; together with the two calls after them they
      // must produce a single error.
      for (int i = 2; i < 50; ++i) s.SetInt("level", i);
      s.SetString("name", "new");
      // This key was never stored, so the delete changes no value and must pass quietly as well.
      s.DeleteKey("gone");
      EXPECT_EQ(s.GetInt("level"), 49) << "memory took the values";
      EXPECT_EQ(s.GetString("name"), "new");
      EXPECT_TRUE(s.HoldsUnwrittenValues());
    }
    ASSERT_EQ(capture.CountLevel(log::Level::Error), 1) << ::testing::PrintToString(capture.Texts());
    EXPECT_EQ(capture.CountContaining("settings: cannot write '" + File().string() + "'"), 1);

    // The first write with room triggers the catch-up. The expected 3 entries are level, name and
    // this new one.
    s.SetInt("coins", 5);  // room again: everything held in memory goes into the file
    EXPECT_FALSE(s.HoldsUnwrittenValues());
    EXPECT_EQ(capture.Count(log::Level::Warning, "settings: '" + File().string() +
                                                     "' can be written again; stored the 3 entries kept in memory"),
              1)
        << ::testing::PrintToString(capture.Texts());
  }
  Settings reopened(Folder());
  EXPECT_EQ(reopened.GetInt("level"), 49);
  EXPECT_EQ(reopened.GetString("name"), "new");
  EXPECT_EQ(reopened.GetInt("coins"), 5);
}

TEST_F(SettingsTest, ClosingWithValuesThatNeverReachedTheFileSaysSo) {
  log::LogCapture capture;
  {
    std::optional<FileSizeLimit> full;  // outlives the store: still full when it closes
    Settings s(Folder());
    s.SetMemoryFallback(true);
    s.SetInt("level", 1);
    // Set only after the first write, so that level 1 is in the file and the -wal file exists to
    // be measured.
    full.emplace(fs::file_size(fs::path(File()) += "-wal"));
    s.SetInt("level", 2);
    // Drops the error from the failed write, leaving only what the closing store logs.
    capture.Clear();
  }
  EXPECT_EQ(capture.CountContaining("settings: closing with 1 entry that could not be written to '" + File().string() +
                                    "'"),
            1)
      << ::testing::PrintToString(capture.Texts());
  // The temporary store opens after the limit is gone and finds 1, as the 2 existed only in
  // memory.
  EXPECT_EQ(Settings(Folder()).GetInt("level"), 1) << "the file keeps what was stored";
}

// Root ignores modes and the size limit above is per process: a small file system that is
// really full shows the same, where it can be made.
TEST_F(SettingsTest, AReallyFullDiskUnderTheMemoryFallbackIsSaidOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; the size limit tests cover this";
  // The folder has to exist before it can serve as a mount point.
  fs::create_directories(Folder());
  if (mount("tmpfs", Folder().c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "mounting a small tmpfs failed: " << std::strerror(errno);
  log::LogCapture capture;
  {
    Settings s(Folder());
    s.SetMemoryFallback(true);
    const std::string chunk(1000, 'x');
    // 200 values of 1000 bytes cannot fit into 65536 bytes, so writes must start to fail on the
    // way, without throwing.
    for (int i = 0; i < 200; ++i) s.SetString("key " + std::to_string(i), chunk);  // 200 KB into 64 KB
    EXPECT_EQ(s.GetString("key 199"), chunk);
    EXPECT_TRUE(s.HoldsUnwrittenValues());
  }
  // From here on the checks are EXPECT, not ASSERT: an early return would skip the unmount at the
  // end.
  EXPECT_EQ(capture.CountContaining("settings: cannot write '" + File().string() + "'"), 1)
      << ::testing::PrintToString(capture.Texts());
  // 200 covers keys 0 to 199, the whole content of memory.
  EXPECT_EQ(capture.CountContaining("settings: closing with 200 entries"), 1);
  // Runs after the store has closed its files. MNT_DETACH takes the mount out of the tree at once,
  // even if something still has it in use.
  umount2(Folder().c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace platform::settings_test
