// The run's own quality store on POSIX: the plug-in's lookup finds the run's
// row while it lives, the user's store is neither read nor written, and
// nothing is left behind.
#include "apps/encode/process/run_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "apps/encode/command_line/quality.h"
#include "tests/support/temp_folder.h"
#include "win32compat/registry.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points XDG_CONFIG_HOME and TMPDIR into the test's own folder. The user store the run must leave
// alone and the temporary the run makes then both land where the test can see them. TearDown puts
// back the saved XDG value or removes it.
class RunStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* xdg = getenv("XDG_CONFIG_HOME")) savedXdg_ = xdg;
    setenv("XDG_CONFIG_HOME", (config_.path() / "config").c_str(), 1);
    setenv("TMPDIR", (config_.path() / "tmp").c_str(), 1);
    // The temporary folder must exist, since a missing one is the error case of the last test.
    fs::create_directories(config_.path() / "tmp");
    userStore_ = config_.path() / "config" / "orvane" / "registry.reg";
  }
  void TearDown() override {
    if (savedXdg_) {
      setenv("XDG_CONFIG_HOME", savedXdg_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    unsetenv("TMPDIR");
  }

  test_support::TempFolder config_{"orvane-run-store-"};
  std::optional<std::string> savedXdg_;
  fs::path userStore_;
};

// A user store holding row 4 is written first. While the run store lives, the lookup reads row 21,
// the override variable is set and an entry starting with orvane-encode- sits in TMPDIR. Once it
// is destroyed, all three are undone and the user store keeps the same bytes.
TEST_F(RunStoreTest, TheRunsRowIsInForceAndTheUsersStoreStaysByteForByte) {
  ASSERT_TRUE(StoreQualityRow(4));
  const std::string before = ReadText(userStore_);
  {
    std::string error;
    const auto store = RunQualityStore::Create(21, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(StoredQualityRow(), 21);  // what the plug-in's Open reads now
    EXPECT_NE(getenv(win32compat::kRegistryOverrideVariable), nullptr);
    // rfind with a start of 0 is a starts-with test on the first entry of the temporary folder.
    EXPECT_EQ(fs::directory_iterator(config_.path() / "tmp")->path().filename().string().rfind(
                  "orvane-encode-", 0),
              0u);
  }
  EXPECT_EQ(StoredQualityRow(), 4);
  EXPECT_EQ(ReadText(userStore_), before);
  EXPECT_EQ(getenv(win32compat::kRegistryOverrideVariable), nullptr);
  EXPECT_TRUE(fs::is_empty(config_.path() / "tmp"));
}

TEST_F(RunStoreTest, WithNoUserStoreNoneIsMade) {
  {
    std::string error;
    const auto store = RunQualityStore::Create(0, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(StoredQualityRow(), 0);
  }
  // With nothing stored the lookup gives 25, so the run's row 0 is seen only while the store
  // lives, and no user store file is made.
  EXPECT_EQ(StoredQualityRow(), 25);
  EXPECT_FALSE(fs::exists(userStore_));
}

TEST_F(RunStoreTest, AnUnusableTemporaryFolderIsReported) {
  setenv("TMPDIR", (config_.path() / "no-such-folder").c_str(), 1);
  std::string error;
  // Create returns null with an error naming the folder, and leaves no override variable behind.
  EXPECT_EQ(RunQualityStore::Create(3, &error), nullptr);
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
  EXPECT_EQ(getenv(win32compat::kRegistryOverrideVariable), nullptr);
}

}  // namespace
}  // namespace orvane::encode
