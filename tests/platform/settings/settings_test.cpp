// Stored settings: values, types, keys, order, folders. The crash, damage and lost-file
// cases are in settings_recovery_test.cpp.

#include "platform/settings/settings.h"
#include "platform/settings/settings_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace platform::settings_test {
namespace {

using Value = Settings::Value;

// Gives an environment variable a value for one scope, or removes it when value is null, and puts
// the earlier state back on destruction. Unset and empty stay apart: old_ holds nothing only if
// the variable did not exist, and then the destructor unsets it instead of leaving an empty text.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The text from getenv may change or go away with the next setenv, so it is copied before the
    // variable is touched.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive this
  // object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

class ScopedCurrentPath {
 public:
  // The member initialiser reads the current folder before the body changes it. The setting
  // belongs to the whole process, so the former folder must still exist when the destructor goes
  // back to it.
  explicit ScopedCurrentPath(const fs::path& path) : old_(fs::current_path()) { fs::current_path(path); }
  ~ScopedCurrentPath() { fs::current_path(old_); }
  ScopedCurrentPath(const ScopedCurrentPath&) = delete;
  ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

 private:
  fs::path old_;
};

struct ValueCase {
  std::string key;
  Value value;
};

// Keys must stay unique, because a test compares the number of stored entries with the number of
// cases. The text with a NUL is built with its length, 3; from the bare literal it would stop at
// the NUL and be just "a".
std::vector<ValueCase> EdgeValues() {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  return {
      {"int zero", int32_t{0}},
      {"int minus one", int32_t{-1}},
      {"int min", std::numeric_limits<int32_t>::min()},
      {"int max", std::numeric_limits<int32_t>::max()},
      {"float tenth", 0.1f},
      {"float negative zero", -0.0f},
      {"float smallest normal", FLT_MIN},
      {"float smallest subnormal", std::numeric_limits<float>::denorm_min()},
      {"float max", FLT_MAX},
      {"float lowest", -FLT_MAX},
      {"float infinity", kInf},
      {"float minus infinity", -kInf},
      {"float nan", std::numeric_limits<float>::quiet_NaN()},
      {"string empty", std::string()},
      {"string plain", std::string("hello")},
      {"string unicode", std::string("h\u00e9llo \u4e16\u754c \U0001F3AE")},
      {"string with nul", std::string("a\0b", 3)},
      {"string quotes", std::string("it's \"quoted\"; DROP TABLE settings; --")},
      {"string one megabyte", std::string(1 << 20, 'x')},
  };
}

TEST_F(SettingsTest, ValuesRoundTripInMemoryAndAfterReopen) {
  const std::vector<ValueCase> cases = EdgeValues();
  {
    // The block destroys this store before the next one opens the same folder, so the second round
    // can only see what reached the disk.
    Settings s(Folder());
    for (const ValueCase& c : cases) {
      Store(s, c.key, c.value);
      EXPECT_TRUE(HoldsValue(s, c.key, c.value));
    }
  }
  Settings reopened(Folder());
  for (const ValueCase& c : cases) EXPECT_TRUE(HoldsValue(reopened, c.key, c.value)) << "after reopening";
  // Equal counts show that no two keys were merged and that the store lists no entry of its own.
  EXPECT_EQ(reopened.Entries().size(), cases.size());
}

TEST_F(SettingsTest, EmptyViewsAreEmptyTexts) {
  // A default string_view has no data pointer; it must still be an empty text, not NULL.
  {
    Settings s(Folder());
    s.SetString(std::string_view(), std::string_view());
    // HoldsValue passes "?" as the fallback when it expects an empty text, so a lost value cannot
    // pass for an empty one.
    EXPECT_TRUE(HoldsValue(s, "", std::string()));
  }
  Settings reopened(Folder());
  EXPECT_TRUE(HoldsValue(reopened, "", std::string()));
  // The entry under the empty key is a text, so asking for a float gives the fallback.
  EXPECT_EQ(reopened.GetFloat("", 1.0f), 1.0f);
}

TEST(InMemorySettings, ValuesRoundTrip) {
  Settings s;
  for (const ValueCase& c : EdgeValues()) {
    Store(s, c.key, c.value);
    EXPECT_TRUE(HoldsValue(s, c.key, c.value));
  }
  EXPECT_TRUE(s.Folder().empty());
  EXPECT_TRUE(s.FilePath().empty());
}

TEST(InMemorySettings, WritesNothingAnywhere) {
  TempFolder temp;
  // This folder must exist for the emptiness check at the end. The "xdg" folder is deliberately
  // not created, so its mere existence afterwards would reveal a write.
  const fs::path cwd = temp.Path() / "cwd";
  fs::create_directories(cwd);
  {
    // Both guards end with the block, before temp is destroyed, so the process has left the folder
    // by the time it is removed.
    ScopedCurrentPath inCwd(cwd);
    // The path is a temporary, which is enough here because setenv copies the text.
    ScopedEnv xdg("XDG_DATA_HOME", (temp.Path() / "xdg").c_str());
    Settings s;
    s.SetInt("a", 1);
    s.SetString("b", "two");
    s.DeleteKey("a");
    EXPECT_EQ(s.GetString("b"), "two");
  }
  EXPECT_TRUE(fs::is_empty(cwd));
  EXPECT_FALSE(fs::exists(temp.Path() / "xdg"));
}

TEST_F(SettingsTest, SettingAnotherTypeReplacesTheValue) {
  // Each step stores "key" with another type; the other getters must give their fallbacks.
  const Value steps[] = {int32_t{7}, 2.5f, std::string("seven"), int32_t{-3}, std::string(), 0.0f};
  Settings s(Folder());
  for (const Value& v : steps) {
    Store(s, "key", v);
    EXPECT_TRUE(HoldsValue(s, "key", v));
    // The fallbacks 99, 9.5 and "fb" equal none of the stored steps, so a getter that converted a
    // value of another type would be noticed.
    EXPECT_EQ(s.GetInt("key", 99), std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : 99);
    EXPECT_EQ(s.GetFloat("key", 9.5f), std::holds_alternative<float>(v) ? std::get<float>(v) : 9.5f);
    EXPECT_EQ(s.GetString("key", "fb"), std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "fb");
    EXPECT_TRUE(s.HasKey("key"));
    // This has to be an assertion that stops the test, since the next line indexes the first
    // entry.
    ASSERT_EQ(s.Entries().size(), 1u);
    EXPECT_EQ(s.Entries()[0].value, v);
  }
}

TEST_F(SettingsTest, TypeReplacementSurvivesReopen) {
  {
    Settings s(Folder());
    s.SetInt("a", 1);
    s.SetString("a", "now text");
    s.SetFloat("b", 1.5f);
    s.SetInt("b", 2);
  }
  Settings reopened(Folder());
  EXPECT_EQ(reopened.GetString("a"), "now text");
  // "a" was first the int 1 and is now a text, so the fallback -1 shows that the old int did not
  // survive beside it.
  EXPECT_EQ(reopened.GetInt("a", -1), -1);
  EXPECT_EQ(reopened.GetInt("b"), 2);
  EXPECT_EQ(reopened.GetFloat("b", -1.0f), -1.0f);
  // Four writes to two keys leave two entries: a new type replaces the entry and does not add one.
  EXPECT_EQ(reopened.Entries().size(), 2u);
}

TEST_F(SettingsTest, AbsentKeysGiveTheFallback) {
  Settings s(Folder());
  EXPECT_FALSE(s.HasKey("missing"));
  EXPECT_EQ(s.GetInt("missing"), 0);
  EXPECT_EQ(s.GetInt("missing", 42), 42);
  EXPECT_EQ(s.GetFloat("missing"), 0.0f);
  EXPECT_EQ(s.GetFloat("missing", 4.5f), 4.5f);
  EXPECT_EQ(s.GetString("missing"), "");
  EXPECT_EQ(s.GetString("missing", "fallback"), "fallback");
  // Close relatives of a stored key are other keys.
  s.SetInt("Level", 1);
  for (const char* other : {"level", "Level ", " Level", "Leve", "Level\n"}) EXPECT_FALSE(s.HasKey(other)) << other;
}

TEST_F(SettingsTest, DeleteKeyRemovesItDurably) {
  {
    Settings s(Folder());
    s.SetInt("keep", 1);
    s.SetString("drop", "x");
    s.DeleteKey("drop");
    EXPECT_FALSE(s.HasKey("drop"));
    EXPECT_EQ(s.GetString("drop", "gone"), "gone");
    // Deleting a key that is absent does nothing, whether it was never stored or, as in the next
    // line, is already deleted.
    EXPECT_NO_THROW(s.DeleteKey("never stored"));
    EXPECT_NO_THROW(s.DeleteKey("drop"));
    s.SetFloat("drop again", 1.0f);
    s.DeleteKey("drop again");
  }
  Settings reopened(Folder());
  EXPECT_TRUE(reopened.HasKey("keep"));
  EXPECT_FALSE(reopened.HasKey("drop"));
  EXPECT_FALSE(reopened.HasKey("drop again"));
  EXPECT_EQ(reopened.Entries().size(), 1u);
}

TEST_F(SettingsTest, RewritingAValueWritesOnlyWhenItsBitsChange) {
  Settings s(Folder());
  s.SetInt("level", 3);
  s.SetFloat("volume", 0.0f);
  // In SQLite's write-ahead mode each committed change is appended to this side file, so its size
  // tells whether a call wrote anything. The += joins the suffix to the file name itself, where /
  // would make a child path.
  const fs::path wal = fs::path(s.FilePath()) += "-wal";
  // The sizes are compared while the store is open, because SQLite normally removes the side file
  // when the last connection closes.
  const auto walSize = fs::file_size(wal);
  s.SetInt("level", 3);
  s.SetFloat("volume", 0.0f);
  s.DeleteKey("absent");
  EXPECT_EQ(fs::file_size(wal), walSize) << "an unchanged value was written again";

  // -0 equals 0 as a float but is another value: it must be stored.
  s.SetFloat("volume", -0.0f);
  EXPECT_GT(fs::file_size(wal), walSize);
  // A plain comparison would accept 0 for -0, so the sign bit is checked. The fallback 1.0 has
  // that bit clear, so a missing value fails too.
  EXPECT_TRUE(std::signbit(s.GetFloat("volume", 1.0f)));
}

TEST_F(SettingsTest, NegativeZeroReplacingZeroSurvivesReopen) {
  {
    Settings s(Folder());
    s.SetFloat("volume", 0.0f);
    s.SetFloat("volume", -0.0f);
    s.SetInt("count", 0);
    s.SetFloat("count", 0.0f);  // same bits as int 0, other type: must be stored
  }
  Settings reopened(Folder());
  EXPECT_TRUE(std::signbit(reopened.GetFloat("volume", 1.0f)));
  EXPECT_EQ(reopened.GetInt("count", -1), -1);
  EXPECT_TRUE(reopened.HasKey("count"));
}

TEST_F(SettingsTest, EntriesAreSortedByKeyBytes) {
  // Inserted out of order; byte order puts upper case before lower case and UTF-8
  // sequences (bytes >= 0x80) after ASCII.
  const std::vector<std::string> inserted = {"b", "\u00e9", "a", "B", "aa", "", "a b", "\U0001F3AE", "z", "A"};
  {
    Settings s(Folder());
    // Each value is the key's place in the inserted list, for example 0 for "b" and 5 for the
    // empty key, so the final loop can tell whether a value stayed with its key.
    for (size_t i = 0; i < inserted.size(); ++i) s.SetInt(inserted[i], static_cast<int32_t>(i));
  }
  std::vector<std::string> sorted = inserted;
  // std::string compares its characters as unsigned bytes, the order wanted here. A space (0x20)
  // sorts below "a" (0x61), which puts "a b" before "aa".
  std::sort(sorted.begin(), sorted.end());
  const std::vector<std::string> expected = {"", "A", "B", "a", "a b", "aa", "b", "z", "\u00e9", "\U0001F3AE"};
  // Checks the handwritten list against the byte sort first, so that a mistake in the list is not
  // blamed on the store.
  ASSERT_EQ(sorted, expected);

  Settings reopened(Folder());
  const std::vector<Settings::Entry> entries = reopened.Entries();
  std::vector<std::string> keys;
  for (const Settings::Entry& e : entries) keys.push_back(e.key);
  EXPECT_EQ(keys, expected);
  for (const Settings::Entry& e : entries) {
    const auto at = std::find(inserted.begin(), inserted.end(), e.key) - inserted.begin();
    EXPECT_EQ(e.value, Value(static_cast<int32_t>(at))) << e.key;
  }
}

TEST_F(SettingsTest, UnusualKeysAreUsedCharacterForCharacter) {
  // The two keys with a NUL carry their lengths, 10 and 9, and are alike up to the NUL. A store
  // that cut keys there would merge them and the entry count would fall short.
  const std::vector<std::string> keys = {
      "it's",
      "\"double\"",
      "'); DELETE FROM settings; --",
      "x'; DROP TABLE settings; --",
      "a;b;c",
      "?1",
      ":name",
      "%s %d {}",
      "back\\slash",
      "\u043a\u043b\u044e\u0447",
      "\u952e",
      "\U0001F3AE controller",
      "",
      " leading",
      "trailing ",
      "line\nbreak",
      "tab\there",
      std::string("nul\0inside", 10),
      std::string("nul\0other", 9),
      std::string(1000, 'k'),
  };
  {
    Settings s(Folder());
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i % 2 == 0) s.SetString(keys[i], keys[i]);  // the key text as a value too
      else s.SetInt(keys[i], static_cast<int32_t>(i));
    }
    EXPECT_EQ(s.Entries().size(), keys.size());
  }
  Settings reopened(Folder());
  EXPECT_EQ(reopened.Entries().size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const Value want = i % 2 == 0 ? Value(keys[i]) : Value(static_cast<int32_t>(i));
    EXPECT_TRUE(HoldsValue(reopened, keys[i], want)) << "key #" << i;
  }
  // The key reads like an SQL statement but must act as plain data: one of the 20 entries goes and
  // 19 stay.
  reopened.DeleteKey("'); DELETE FROM settings; --");
  EXPECT_EQ(reopened.Entries().size(), keys.size() - 1);
}

// ----------------------------------------------------------------------------- folders
TEST(SettingsDefaultFolder, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    const char* expected;  // nullptr: throws
  };
  // An absolute XDG_DATA_HOME wins and needs no HOME. When it is unset, empty or relative, HOME
  // decides, and an empty HOME counts as none, so the last two cases throw.
  const Case cases[] = {
      {"/xdg/data", "/home/p", "/xdg/data/shearball"},
      {nullptr, "/home/p", "/home/p/.local/share/shearball"},
      {"", "/home/p", "/home/p/.local/share/shearball"},
      {"relative/data", "/home/p", "/home/p/.local/share/shearball"},  // relative XDG paths are invalid
      {"/xdg/data", nullptr, "/xdg/data/shearball"},
      {nullptr, nullptr, nullptr},
      {nullptr, "", nullptr},
  };
  for (const Case& c : cases) {
    // Both guards are made anew for each case and undone at its end, so no case sees the variables
    // of the one before.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    SCOPED_TRACE(::testing::Message() << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)")
                                      << " HOME=" << (c.home ? c.home : "(unset)"));
    if (c.expected != nullptr) {
      EXPECT_EQ(Settings::DefaultFolder(), fs::path(c.expected));
    } else {
      EXPECT_THROW(Settings::DefaultFolder(), SettingsError);
    }
  }
}

TEST_F(SettingsTest, CreatesMissingParentFolders) {
  const fs::path deep = temp_.Path() / "a" / "b" / "c";
  {
    Settings s(deep);
    EXPECT_EQ(s.Folder(), deep);
    EXPECT_EQ(s.FilePath(), deep / Settings::kFileName);
    s.SetInt("x", 1);
  }
  EXPECT_TRUE(fs::is_regular_file(deep / Settings::kFileName));
  // Opens the store a second time, now with the folders in place, and finds the value written
  // before.
  EXPECT_EQ(Settings(deep).GetInt("x"), 1);
}

TEST_F(SettingsTest, OpenFailuresNameTheFolder) {
  struct Case {
    const char* name;
    fs::path folder;
    // A plain function pointer is enough because the lambdas capture nothing; each gets its folder
    // as the argument.
    void (*prepare)(const fs::path& folder);
  };
  const fs::path base = temp_.Path();
  const Case cases[] = {
      {"parent is a file", base / "file" / "data",
       [](const fs::path& f) { WriteBytes(f.parent_path(), "not a folder"); }},
      {"folder is a file", base / "plain", [](const fs::path& f) { WriteBytes(f, "not a folder"); }},
      {"database is a folder", base / "dir-db",
       [](const fs::path& f) { fs::create_directories(f / Settings::kFileName); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(c.folder);
    try {
      Settings s(c.folder);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "opened";
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.folder.string()), std::string::npos) << e.what();
    }
  }
  // Not being able to open is not damage: nothing was moved aside.
  EXPECT_TRUE(fs::is_directory(base / "dir-db" / Settings::kFileName));
  // The one entry is the folder that prepare made in the database's place; a renamed copy or a new
  // side file would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(base / "dir-db"), fs::directory_iterator()), 1);
}

TEST_F(SettingsTest, ReadOnlyFolderFailsToOpenAndNothingIsTouched) {
  struct Case {
    const char* name;
    bool withStore;
  };
  for (const Case c : {Case{"a folder holding a store", true}, Case{"an empty folder", false}}) {
    SCOPED_TRACE(c.name);
    const fs::path folder = temp_.Path() / (c.withStore ? "with store" : "empty");
    fs::create_directories(folder);
    std::string before;
    // The constructor runs this lambda while the folder can still be written. For root that is
    // after a tmpfs was mounted over it, so a store made any earlier would be hidden by the mount.
    UnwritableFolder readOnly(folder, [&] {
      if (!c.withStore) return;
      {
        Settings s(folder);
        s.SetInt("x", 1);
      }
      // Read after the inner block has closed the store, when SQLite has folded its side file into
      // the database, so these bytes are the whole store.
      before = ReadBytes(folder / Settings::kFileName);
    });
    // Without real write protection the open below would succeed, so the test stops here and gives
    // the reason.
    if (!readOnly.Why().empty()) GTEST_SKIP() << readOnly.Why();
    try {
      Settings s(folder);
      ADD_FAILURE() << "opened a store it cannot write";
    } catch (const SettingsError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("'" + folder.string() + "'"), std::string::npos) << message;
      EXPECT_NE(message.find("not writable"), std::string::npos) << message;
    }
    // These checks run while readOnly is alive. For root the store lives in the mounted tmpfs and
    // disappears when the guard unmounts it.
    if (c.withStore) {
      EXPECT_EQ(ReadBytes(folder / Settings::kFileName), before);
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    } else {
      EXPECT_TRUE(fs::is_empty(folder));
    }
  }
}

// SQLite opens a file it may not write read-only, silently; the store says so at once
// instead of failing at every write later.
TEST_F(SettingsTest, ReadOnlyFileInAWritableFolderFailsToOpen) {
  {
    Settings s(Folder());
    s.SetInt("x", 1);
  }
  const std::string before = ReadBytes(File());
  {
    // The guard ends with this block, which makes the file writable again; the last line of the
    // test needs that to open the store.
    UnwritableFile readOnly(File());
    if (!readOnly.Why().empty()) GTEST_SKIP() << readOnly.Why();
    try {
      Settings s(Folder());
      ADD_FAILURE() << "opened a store it cannot write";
    } catch (const SettingsError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("'" + Folder().string() + "'"), std::string::npos) << message;
      EXPECT_NE(message.find("cannot be written (it is read-only)"), std::string::npos) << message;
    }
  }
  EXPECT_EQ(ReadBytes(File()), before);
  EXPECT_EQ(Settings(Folder()).GetInt("x"), 1);
}

// An empty path given explicitly is an error, whereas the constructor without arguments makes a
// store in memory.
TEST(SettingsErrors, EmptyFolderPathIsRefused) { EXPECT_THROW(Settings(fs::path()), SettingsError); }

}  // namespace
}  // namespace platform::settings_test
