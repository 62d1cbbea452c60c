// The registry calls on POSIX over the per-user .reg file: Win32 results and
// size rules, the file's place, rewrites that keep the rest and never replace
// a file that does not parse.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "win32compat/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSub[] = "Software\\Orvane";

// Reads in binary mode, so the tests compare the file's exact bytes, line endings included.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the parent folders first, so a test can plant a store before any registry call has made
// the orvane folder. The unnamed stream is closed at the end of the statement, so the text is on
// disk before the next call.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Restores an environment variable when the test ends.
class SavedVariable {
 public:
  // Fixture members are built before SetUp runs, so this captures the value from before the test
  // changed it.
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = getenv(name)) value_ = value;
  }
  // A variable that had a value gets it back with overwrite set to 1. A variable that was absent
  // is removed, so one test's setting cannot carry into the next test.
  ~SavedVariable() {
    if (value_) {
      setenv(name_, value_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object. The fixture passes string
  // literals and a library constant.
  const char* name_;
  // Empty means the variable was unset, which is kept apart from a variable that was set to an
  // empty string.
  std::optional<std::string> value_;
};

// Each test gets a fresh temporary folder as XDG_CONFIG_HOME, so the per-user store resolves
// inside it and no test touches a real store.
class RegistryPosixTest : public ::testing::Test {
 protected:
  // store_ is where the tests expect the library to put the store for this XDG_CONFIG_HOME;
  // StoreLivesUnderXdgConfigHomeElseHome checks that rule on its own.
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    store_ = dir_ / "orvane" / "registry.reg";
  }

  // Creates or opens kSub under the current user. It uses EXPECT rather than ASSERT because ASSERT
  // cannot return from a function that returns a value. On failure the test goes on with whatever
  // the call left in key, which starts as nullptr.
  static HKEY Create(REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSub, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                              nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
  }

  // The tests change XDG_CONFIG_HOME, HOME and the override variable, and each of these three is
  // restored at teardown.
  SavedVariable xdg_{"XDG_CONFIG_HOME"};
  SavedVariable home_{"HOME"};
  // RegOverridePredefKey records its mapping in this variable, so restoring it keeps a mapping
  // from reaching later tests.
  SavedVariable mapped_{orvane::win32compat::kRegistryOverrideVariable};
  orvane::test_support::TempFolder temp_{"orvane-registry-"};
  // Initialized from temp_, which is declared above it, so the folder already exists when dir_
  // takes its path.
  const fs::path dir_ = temp_.path();
  fs::path store_;
};

TEST_F(RegistryPosixTest, RoundTripThroughTheFile) {
  HKEY key = nullptr;
  // Before any file exists, opening fails with ERROR_FILE_NOT_FOUND and leaves the output handle
  // null.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSub, 0, KEY_QUERY_VALUE, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  EXPECT_FALSE(fs::exists(store_));  // reading creates nothing

  DWORD disposition = 0;
  // Creating the key writes the file at once: the header line, a blank line, and a section for the
  // key even though it has no values yet.
  key = Create(KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(ReadText(store_),
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvane]\n");
  // The DWORD is little-endian 0x19, which the file shows as eight hex digits, dword:00000019.
  const uint8_t value[4] = {0x19, 0, 0, 0};
  EXPECT_EQ(RegSetValueExA(key, "encoder_mp3", 0, REG_DWORD, value, 4), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(ReadText(store_),
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvane]\n"
            "\"encoder_mp3\"=dword:00000019\n");

  // A second create of the same path reports that it opened the existing key.
  key = Create(KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  // Mixed letter case opens the same key, so key names compare without regard to case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\ORVANE", 0, KEY_QUERY_VALUE, &key),
            ERROR_SUCCESS);
  uint8_t data[4] = {};
  DWORD type = 0;
  // The size is in and out: the buffer's capacity going in, the value's length coming back.
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExA(key, "encoder_mp3", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data[0], 0x19);
  // A value name that is not in the key gives ERROR_FILE_NOT_FOUND even though the key exists.
  EXPECT_EQ(RegQueryValueExA(key, "other", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // A key above one that exists exists as well.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryPosixTest, QueryFollowsTheBufferSizeRules) {
  HKEY key = Create();
  const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A REG_QWORD value of eight bytes, longer than the first buffer size tried below.
  ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_QWORD, eight, 8), ERROR_SUCCESS);

  // The test runs with two fill bytes so that a buffer the call wrote zeros into cannot pass by
  // matching the fill.
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(fill));
    uint8_t data[12];
    std::memset(data, fill, sizeof data);
    DWORD type = 0;
    // A capacity of 4 against an 8-byte value gives ERROR_MORE_DATA. The required size and the
    // type are still reported, but no byte of the data is copied, not even a partial copy.
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);  // what it would take
    EXPECT_EQ(type, REG_QWORD);
    for (uint8_t b : data) EXPECT_EQ(b, fill);  // untouched

    // With 12 bytes of room the call succeeds, size shrinks to 8, and bytes 8 to 11 keep the fill.
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::memcmp(data, eight, 8), 0);
    for (size_t i = 8; i < sizeof data; ++i) EXPECT_EQ(data[i], fill);  // nothing past the value
  }
  DWORD size = 0;
  // A null data pointer with a size pointer is a size-only query, and it succeeds.
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);  // the size alone
  uint8_t data[8];
  // Data without a size pointer is refused, because the call cannot know the buffer's capacity.
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
  DWORD reserved = 0;
  size = sizeof data;
  // The reserved argument must be null; a pointer to zero is still refused.
  EXPECT_EQ(RegQueryValueExA(key, "v", &reserved, nullptr, data, &size), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryPosixTest, RewriteKeepsEveryOtherKeyAndValue) {
  // The text mixes another key, a string value, a hex(2) value continued onto a second line, a
  // comment line and blank lines. All of it must come back byte for byte.
  const std::string before =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\n"
      "\"name\"=\"string value\"\n"
      "\"blob\"=hex(2):25,00,50,00,\\\n"
      "  00,00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Orvane]\n"
      "\"encoder_mp3\"=dword:00000019\n"
      "\"mine\"=hex:01\n"
      "\n"
      "; kept as well\n";
  WriteText(store_, before);
  HKEY key = Create();
  const uint8_t value[4] = {3, 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(key, "encoder_mp3", 0, REG_DWORD, value, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string expected = before;
  // 14 is the length of "dword:00000019". After this one replacement the expected text must equal
  // the file exactly, so only the changed value's line may differ.
  expected.replace(expected.find("dword:00000019"), 14, "dword:00000003");
  EXPECT_EQ(ReadText(store_), expected);
}

// Regression guard: a store we cannot read must survive every write.
TEST_F(RegistryPosixTest, UnparsableFileIsNeverOverwritten) {
  // The junk has a value line that looks valid but no header, so it does not parse. Both open and
  // create return ERROR_BADDB and leave it as it was.
  const std::string junk = "this is not a registry export\n\"encoder_mp3\"=dword:00000001\n";
  WriteText(store_, junk);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSub, 0, KEY_QUERY_VALUE, &key), ERROR_BADDB);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSub, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BADDB);
  EXPECT_EQ(ReadText(store_), junk);

  // Broken between opening the key and setting the value.
  WriteText(store_, "Windows Registry Editor Version 5.00\n");
  // Create succeeds against a store that holds only the header. The store is then replaced by junk
  // while the key stays open, so RegSetValueExA must read the file again at write time and refuse,
  // rather than write from what it saw when the key was opened.
  key = Create();
  WriteText(store_, junk);
  const uint8_t value[4] = {3, 0, 0, 0};
  EXPECT_EQ(RegSetValueExA(key, "encoder_mp3", 0, REG_DWORD, value, 4), ERROR_BADDB);
  RegCloseKey(key);
  EXPECT_EQ(ReadText(store_), junk);
  // No temporary file was left: only the store and the writers' lock file.
  for (const auto& entry : fs::directory_iterator(store_.parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "registry.reg" || name == "registry.reg.lock") << name;
  }
}

TEST_F(RegistryPosixTest, RewriteReplacesFileWholeByRename) {
  WriteText(store_, "Windows Registry Editor Version 5.00\n");
  // Mode 0640, which differs from the 0600 used for new stores, so the check below can tell
  // whether the old mode was carried over.
  fs::permissions(store_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct stat before {};
  ASSERT_EQ(stat(store_.c_str(), &before), 0);
  // Held open, the old file keeps its inode (and its text) through the rewrite.
  std::ifstream old(store_, std::ios::binary);

  HKEY key = Create();
  const uint8_t value[4] = {7, 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(key, "encoder_mp3", 0, REG_DWORD, value, 4), ERROR_SUCCESS);
  RegCloseKey(key);

  struct stat after {};
  ASSERT_EQ(stat(store_.c_str(), &after), 0);
  // A different inode shows that a new file took the store's name.
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one
  std::ostringstream oldText;
  oldText << old.rdbuf();
  // The stream opened before the write still reads the old text, so the old file was neither
  // truncated nor rewritten in place.
  EXPECT_EQ(oldText.str(), "Windows Registry Editor Version 5.00\n");  // not written in place
  EXPECT_EQ(after.st_mode & 0777, 0640u);  // with the old one's permissions
  // No temporary file stays behind; the writers' lock file does.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(store_.parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted because directory_iterator lists entries in no set order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryPosixTest, NewStoreAndItsFolderAreTheUsersAlone) {
  // With umask 0, the modes checked below are exactly what the code asks for when it makes the
  // folder, store and lock file.
  const mode_t saved = umask(0);  // nothing taken away: the modes are the code's own
  HKEY key = Create();
  umask(saved);
  ASSERT_NE(key, nullptr);
  const uint8_t value[4] = {3, 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(key, "encoder_mp3", 0, REG_DWORD, value, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  struct Row {
    fs::path path;
    mode_t mode;
  };
  // The folder must be 0700, and both the store and its lock file 0600.
  for (const Row& row : {Row{store_.parent_path(), 0700}, Row{store_, 0600},
                         Row{store_.string() + ".lock", 0600}}) {
    struct stat info {};
    ASSERT_EQ(stat(row.path.c_str(), &info), 0) << row.path;
    EXPECT_EQ(info.st_mode & 0777, row.mode) << row.path;
  }
}

// Two programs storing at once: each rewrite reads the file, changes one
// value and renames a new file over it, so without a lock one program's
// rewrite can carry the other's old value back.
TEST_F(RegistryPosixTest, TwoProcessesStoringInALoopLoseNoUpdate) {
  // Each child writes its own value name 150 times. The final value of each must be 150.
  constexpr int kRounds = 150;
  const char* const names[] = {"first", "second"};
  std::vector<pid_t> children;
  // Children call _exit inside the if block and never reach push_back or the next loop pass, so
  // only the parent forks, once for each name.
  for (const char* name : names) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (uint32_t round = 1; round <= kRounds; ++round) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kSub, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
          ++failures;
          continue;
        }
        // Every round also rewrites the other program's value as it read it.
        uint8_t bytes[4];
        // The round's bytes are copied in host order and read back the same way at the end, so the
        // check does not depend on byte order.
        std::memcpy(bytes, &round, 4);
        if (RegSetValueExA(key, name, 0, REG_DWORD, bytes, 4) != ERROR_SUCCESS) ++failures;
        RegCloseKey(key);
      }
      // _exit skips the destructors and exit handlers the child inherited from the parent,
      // including the fixture's, which would otherwise restore variables and remove the folder the
      // parent still uses.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // A child exits 0 only if all of its creates and sets succeeded.
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY key = Create();
  for (const char* name : names) {
    uint32_t value = 0;
    DWORD size = 4;
    ASSERT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS)
        << name << " was lost";
    // Each child's last write is 150. If an unlocked rewrite by the other child carried back an
    // older value such as 149, or dropped the name, this check or the one above fails.
    EXPECT_EQ(value, static_cast<uint32_t>(kRounds)) << name;
  }
  RegCloseKey(key);
}

TEST_F(RegistryPosixTest, WriteFailsWhereNoFolderCanBeMade) {
  // With a plain file as the config home, the orvane folder cannot be made under it. Create must
  // fail with ERROR_ACCESS_DENIED, return no key, and leave the file alone.
  WriteText(dir_ / "a-file", "x");
  setenv("XDG_CONFIG_HOME", (dir_ / "a-file").c_str(), 1);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSub, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(ReadText(dir_ / "a-file"), "x");
}

TEST_F(RegistryPosixTest, StoreLivesUnderXdgConfigHomeElseHome) {
  struct Row {
    const char* what;
    std::optional<std::string> xdg;
    fs::path expected;
  } rows[] = {
      {"XDG_CONFIG_HOME", (dir_ / "xdg").string(), dir_ / "xdg/orvane/registry.reg"},
      {"unset", std::nullopt, dir_ / "home/.config/orvane/registry.reg"},
      {"empty", std::string(), dir_ / "home/.config/orvane/registry.reg"},
      {"relative, ignored", std::string("relative/dir"), dir_ / "home/.config/orvane/registry.reg"},
  };
  // All rows but the first must fall back to HOME/.config: XDG_CONFIG_HOME unset, empty, or
  // relative.
  setenv("HOME", (dir_ / "home").c_str(), 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.xdg) {
      setenv("XDG_CONFIG_HOME", row.xdg->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    HKEY key = Create();
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(row.expected));
    // Three rows share one expected path, so the file is removed each time; otherwise a later row
    // could pass on an earlier row's file.
    fs::remove(row.expected);
  }
}

TEST_F(RegistryPosixTest, AccessRightsAndArguments) {
  HKEY key = Create();
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSub, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  const uint8_t value[4] = {1, 0, 0, 0};
  // A key opened only for queries cannot set values.
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, value, 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSub, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  DWORD size = 4;
  uint8_t data[4];
  // A key opened only for setting cannot query values.
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, data, &size), ERROR_ACCESS_DENIED);
  // A line break in a name could end the line early: refused.
  EXPECT_EQ(RegSetValueExA(key, "a\nb", 0, REG_DWORD, value, 4), ERROR_INVALID_PARAMETER);
  // A null data pointer with a nonzero size is refused.
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);

  // A leading backslash, an empty component, a trailing backslash and a line break are each
  // refused, by open and by create alike.
  for (const char* bad : {"\\Software", "Software\\\\Orvane", "Software\\", "Soft\nware"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, bad, 0, KEY_QUERY_VALUE, &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, bad, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
  }
  // Only the non-volatile option is accepted; the option value 1 is refused.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSub, 0, nullptr, 1 /* volatile */, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  // Closing a null handle fails, but closing the predefined current-user root succeeds.
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  const HKEY machine = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});  // HKEY_LOCAL_MACHINE
  // Only the current-user root is served; another predefined root gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegOpenKeyExA(machine, kSub, 0, KEY_QUERY_VALUE, &key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryPosixTest, SubkeyOfOpenedKey) {
  HKEY key = Create();
  HKEY sub = nullptr;
  // A path relative to an opened key is joined to that key's full path.
  ASSERT_EQ(RegCreateKeyExA(key, "Inner", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  const uint8_t value[4] = {5, 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(sub, "v", 0, REG_DWORD, value, 4), ERROR_SUCCESS);
  RegCloseKey(sub);
  RegCloseKey(key);
  // The subkey gets a section of its own under its full path, followed by its value.
  EXPECT_NE(ReadText(store_).find("[HKEY_CURRENT_USER\\Software\\Orvane\\Inner]\n\"v\"=dword:00000005\n"),
            std::string::npos);
}

TEST_F(RegistryPosixTest, AnApplicationKeyIsAStoreOfItsOwn) {
  const fs::path own = dir_ / "run" / "registry.reg";
  HKEY root = nullptr;
  ASSERT_EQ(RegLoadAppKeyA(own.c_str(), &root, KEY_ALL_ACCESS, 0, 0), ERROR_SUCCESS);
  // Loading names the file but does not create it; the file appears only at the first write.
  EXPECT_FALSE(fs::exists(own));  // made at the first write
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, kSub, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const uint8_t value[4] = {21, 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(key, "encoder_mp3", 0, REG_DWORD, value, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  RegCloseKey(root);
  // Named as the user's store names its keys, and the user's store untouched.
  EXPECT_NE(ReadText(own).find("[HKEY_CURRENT_USER\\Software\\Orvane]\n\"encoder_mp3\"=dword:00000015\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(store_));

  const struct {
    const char* file;
    LONG rc;
  } refused[] = {
      {"relative.reg", ERROR_INVALID_PARAMETER},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : refused) {
    // The handle is seeded with a non-null value, so the check below proves that a refused load
    // sets it to null.
    HKEY none = reinterpret_cast<HKEY>(uintptr_t{1});
    EXPECT_EQ(RegLoadAppKeyA(c.file, &none, KEY_ALL_ACCESS, 0, 0), c.rc);
    EXPECT_EQ(none, nullptr);
  }
  WriteText(dir_ / "bad.reg", "not a registry export\n");
  // An existing file that does not parse is refused at load time with ERROR_BADDB, so loading
  // reads the file right away.
  EXPECT_EQ(RegLoadAppKeyA((dir_ / "bad.reg").c_str(), &root, KEY_ALL_ACCESS, 0, 0), ERROR_BADDB);
}

TEST_F(RegistryPosixTest, OverridingTheCurrentUserSendsItsCallsToTheLoadedStore) {
  const uint8_t user[4] = {4, 0, 0, 0};
  HKEY userKey = Create();
  ASSERT_EQ(RegSetValueExA(userKey, "encoder_mp3", 0, REG_DWORD, user, 4), ERROR_SUCCESS);
  // A snapshot of the user's store, taken before the mapping, used at the end to show that the
  // user's value is still in it.
  const std::string userText = ReadText(store_);

  const fs::path own = dir_ / "run.reg";
  HKEY root = nullptr;
  ASSERT_EQ(RegLoadAppKeyA(own.c_str(), &root, KEY_ALL_ACCESS, 0, 0), ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, root), ERROR_SUCCESS);
  // The root's handle is closed right after the mapping is set, and the mapping still holds for
  // the calls below.
  RegCloseKey(root);
  // The mapping is process-wide through the environment: a module with its
  // own copy of these calls sees it too.
  EXPECT_STREQ(getenv(orvane::win32compat::kRegistryOverrideVariable), own.c_str());
  HKEY key = nullptr;
  // With the mapping set, the current user means the empty loaded store, so kSub is not found.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSub, 0, KEY_QUERY_VALUE, &key), ERROR_FILE_NOT_FOUND);
  HKEY mapped = Create();
  const uint8_t run[4] = {21, 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(mapped, "encoder_mp3", 0, REG_DWORD, run, 4), ERROR_SUCCESS);
  RegCloseKey(mapped);
  // A key opened before keeps its store.
  ASSERT_EQ(RegSetValueExA(userKey, "other", 0, REG_DWORD, run, 4), ERROR_SUCCESS);
  RegCloseKey(userKey);
  EXPECT_NE(ReadText(own).find("dword:00000015"), std::string::npos);
  EXPECT_EQ(ReadText(own).find("other"), std::string::npos);

  // Passing null removes the mapping and unsets the variable, and the user's store serves the
  // current user again.
  ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(getenv(orvane::win32compat::kRegistryOverrideVariable), nullptr);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSub, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  uint8_t data[4] = {};
  DWORD size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(key, "encoder_mp3", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(data[0], 4);
  RegCloseKey(key);
  // The user's store ended with "\"encoder_mp3\"=dword:00000004\n", so its last 20 characters,
  // "mp3\"=dword:00000004\n", must still be there after "other" was added.
  EXPECT_NE(ReadText(store_).find(userText.substr(userText.size() - 20)), std::string::npos);
}

TEST_F(RegistryPosixTest, OnlyTheRootOfALoadedStoreCanStandForTheCurrentUser) {
  HKEY userKey = Create();
  HKEY root = nullptr;
  ASSERT_EQ(RegLoadAppKeyA((dir_ / "run.reg").c_str(), &root, KEY_ALL_ACCESS, 0, 0), ERROR_SUCCESS);
  HKEY sub = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  const HKEY machine = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});
  const struct {
    // Each pair is refused, and the variable stays unset after each attempt.
    HKEY key, with;
  } refused[] = {
      {HKEY_CURRENT_USER, userKey},            // a key of the user's store
      {HKEY_CURRENT_USER, sub},                // not the loaded store's root
      {HKEY_CURRENT_USER, HKEY_CURRENT_USER},  // itself
      {machine, root},                         // another root
  };
  for (const auto& c : refused) {
    EXPECT_EQ(RegOverridePredefKey(c.key, c.with), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(getenv(orvane::win32compat::kRegistryOverrideVariable), nullptr);
  }
  RegCloseKey(sub);
  RegCloseKey(root);
  RegCloseKey(userKey);
}

// A store kept elsewhere and linked into place (dotfiles, say) is written
// where the link leads; the link stays a link, and its target gets the value.
TEST_F(RegistryPosixTest, ALinkedStoreIsWrittenThroughToItsTarget) {
  struct Row {
    std::vector<std::pair<std::string, std::string>> links;  // name in dir_ -> what it holds
    std::string target;  // the file in dir_ that the store's links lead to
    bool targetExists;
    const char* why;
  };
  // A leading '%' in a link's target stands for dir_, which makes the link absolute. Other targets
  // are relative to the link's own folder.
  const Row rows[] = {
      {{{"orvane/registry.reg", "%/kept/store.reg"}}, "kept/store.reg", true, "an absolute link"},
      {{{"orvane/registry.reg", "../kept/store.reg"}}, "kept/store.reg", true, "a relative link"},
      {{{"orvane/registry.reg", "../middle.reg"}, {"middle.reg", "kept/store.reg"}}, "kept/store.reg",
       true, "a link to a link"},
      {{{"orvane/registry.reg", "../kept/new.reg"}}, "kept/new.reg", false, "a link to no file yet"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Each row starts from an empty dir_, so links and files from the previous row are gone.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "orvane");
    fs::create_directories(dir_ / "kept");
    if (row.targetExists) WriteText(dir_ / row.target, "Windows Registry Editor Version 5.00\n");
    for (const auto& [name, holds] : row.links) {
      std::string to = holds;
      if (to[0] == '%') to = dir_.string() + to.substr(1);
      fs::create_symlink(to, dir_ / name);
    }
    HKEY key = Create();
    const uint8_t value[4] = {9, 0, 0, 0};
    ASSERT_EQ(RegSetValueExA(key, "encoder_mp3", 0, REG_DWORD, value, 4), ERROR_SUCCESS);
    RegCloseKey(key);
    // The value must land in the link's final target, while the store's path stays a link.
    EXPECT_TRUE(fs::is_symlink(store_)) << "the link was replaced by a plain file";
    EXPECT_NE(ReadText(dir_ / row.target).find("\"encoder_mp3\"=dword:00000009"), std::string::npos)
        << ReadText(dir_ / row.target);
    // The lock file sits beside the target, not beside the link.
    EXPECT_TRUE(fs::exists(dir_ / (row.target + ".lock")));  // the writers' lock beside the file
    key = nullptr;
    // Reading also goes through the link and finds the value that was written.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSub, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    uint32_t read = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "encoder_mp3", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(read, 9u);
    RegCloseKey(key);
  }
}

// The call in a child process, so that a call that blocks cannot hang the
// test: its result, or -1 when it had not returned after a few seconds.
template <typename Call>
long ResultInChild(Call call) {
  // Returns -2 when fork fails. The child passes its result back as an exit status, which holds
  // only 8 bits, so only results that fit in 0 to 255 survive the trip.
  const pid_t pid = fork();
  if (pid < 0) return -2;
  if (pid == 0) _exit(static_cast<int>(call()) & 0xFF);
  // 500 polls 10 ms apart is about five seconds. A child ended by a signal gives -3.
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    usleep(10000);
  }
  // A child still blocked is killed and reaped, so no process is left behind.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// A FIFO (or a folder) where the store should be: it is no store that can be
// read, opening it must not wait for a writer, and a change is refused
// rather than put in its place.
TEST_F(RegistryPosixTest, ASpecialFileInTheStoresPlaceIsNeitherReadNorReplaced) {
  struct Row {
    std::string kind;
    bool throughLink;
    const char* why;
  };
  const Row rows[] = {
      {"fifo", false, "a FIFO"},
      {"fifo", true, "a link to a FIFO"},
      {"folder", false, "a folder"},
  };
  const uint8_t value[4] = {3, 0, 0, 0};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "orvane");
    // The special file is either the store path itself or a file elsewhere that the store path
    // links to.
    const fs::path special = row.throughLink ? dir_ / "elsewhere" : store_;
    if (row.kind == "fifo") {
      ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
    } else {
      fs::create_directories(special);
    }
    if (row.throughLink) fs::create_symlink(special, store_);
    HKEY key = nullptr;
    // The call runs in the child, so anything it writes to key is lost to the parent. That is why
    // key is set again by Create below.
    EXPECT_EQ(ResultInChild([&] { return RegOpenKeyExA(HKEY_CURRENT_USER, kSub, 0, KEY_QUERY_VALUE, &key); }),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(ResultInChild([&] {
                return RegCreateKeyExA(HKEY_CURRENT_USER, kSub, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
              }),
              ERROR_ACCESS_DENIED);
    // A key opened while the store was a file, set after the special file
    // took its place.
    const fs::path moved = dir_ / "moved";
    // The special file is moved aside and a real store put in its place, so the key can be opened.
    // The special file is then put back, so the set meets it only at write time.
    fs::rename(special, moved);
    WriteText(special, "Windows Registry Editor Version 5.00\n");
    key = Create();
    fs::remove(special);
    fs::rename(moved, special);
    EXPECT_EQ(ResultInChild([&] { return RegSetValueExA(key, "encoder_mp3", 0, REG_DWORD, value, 4); }),
              ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    struct stat info {};
    // lstat checks the special file itself; through a link, special is the link's target. It must
    // still be a FIFO or a folder after the refused set.
    ASSERT_EQ(lstat(special.c_str(), &info), 0);
    EXPECT_EQ(row.kind == "fifo" ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode), true) << "it was replaced";
    if (row.throughLink) {
      EXPECT_TRUE(fs::is_symlink(store_));
    }
  }
}

}  // namespace
