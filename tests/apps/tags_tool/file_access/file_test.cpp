// OpenTagFile: the editors' lock that makes two programs changing one file's
// tags take turns, and the message when another holds it too long; the
// journal of an edit that was stopped part-way, undone before anything is
// read, and the journal of an edit, gone once FinishEdit has run.
#include "apps/tags_tool/file_access/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/file_lock.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "tests/support/temp_folder.h"

namespace orvane::tags_tool {
namespace {

class OpenTagFileLock : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(path_, std::ios::binary) << std::string(100, 'a'); }

  // Another program's handle on the file, holding the lock in mode.
  void HoldLock(platform::HandleFile* other, platform::FileLockMode mode) const {
    ASSERT_EQ(other->Open(platform::Utf8NameToWide(path_).c_str()), 0);
    ASSERT_EQ(other->Lock(mode, 0), platform::FileLockResult::kLocked);
  }

  test_support::TempFolder temp_{"orvane_tags_file_"};
  const std::string path_ = (temp_.path() / "song.mp3").string();
};

TEST_F(OpenTagFileLock, HeldFromTheOpenUntilTheFileCloses) {
  struct Row {
    bool forWriting;
    platform::FileLockMode other;
    platform::FileLockResult expected;
    const char* why;
  };
  const Row rows[] = {
      {true, platform::FileLockMode::kExclusive, platform::FileLockResult::kBusy, "an editor holds off editors"},
      {true, platform::FileLockMode::kShared, platform::FileLockResult::kBusy, "an editor holds off readers"},
      {false, platform::FileLockMode::kExclusive, platform::FileLockResult::kBusy, "a reader holds off editors"},
      {false, platform::FileLockMode::kShared, platform::FileLockResult::kLocked, "readers read together"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    platform::HandleFile file(platform::NameCalls::kFull);
    ASSERT_EQ(OpenTagFile(&file, path_, row.forWriting, 0), "");
    platform::HandleFile other;
    ASSERT_EQ(other.Open(platform::Utf8NameToWide(path_).c_str()), 0);
    EXPECT_EQ(other.Lock(row.other, 0), row.expected);
    file.Close();
    other.Close();
  }
}

TEST_F(OpenTagFileLock, AnotherHolderBeyondTheWaitIsNamedAndNothingIsRead) {
  struct Row {
    bool forWriting;
    platform::FileLockMode held;
    std::string expected;
    const char* why;
  };
  const Row rows[] = {
      {true, platform::FileLockMode::kExclusive,
       "cannot change the tags of '" + path_ +
           "': another program has held them for longer than 50 ms; nothing was changed",
       "an editor waits for an editor"},
      {true, platform::FileLockMode::kShared,
       "cannot change the tags of '" + path_ +
           "': another program has held them for longer than 50 ms; nothing was changed",
       "an editor waits for a reader"},
      {false, platform::FileLockMode::kExclusive,
       "cannot read the tags of '" + path_ + "': another program has held them for longer than 50 ms",
       "a reader waits for an editor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    platform::HandleFile other;
    HoldLock(&other, row.held);
    platform::HandleFile file(platform::NameCalls::kFull);
    EXPECT_EQ(OpenTagFile(&file, path_, row.forWriting, 50), row.expected);
    EXPECT_EQ(file.Size(), -1);  // closed again
  }
}

std::string Contents(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::string();
  std::string bytes(static_cast<size_t>(size), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(OpenTagFileLock, AnEditStoppedPartWayIsUndoneBeforeAnyRead) {
  const std::string journal = path_ + ".orvane-journal";
  struct Row {
    bool forWriting;
    const char* why;
  };
  const Row rows[] = {
      {true, "an editor undoes it under its own lock, then starts its own journal"},
      {false, "a reader takes the editors' lock to undo it, then reads under its shared one"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string old = Contents(path_);
    std::string left;
    std::string leftJournal;
    {
      // An edit that cuts the end and writes new bytes, stopped before its
      // commit: what it left is kept, as a kill would leave it.
      platform::HandleFile edit(platform::NameCalls::kFull);
      ASSERT_EQ(OpenTagFile(&edit, path_, true, 0), "");
      edit.Seek(90, platform::kSeekBegin);
      ASSERT_EQ(edit.Truncate(), 0);
      int32_t put = 0;
      ASSERT_EQ(edit.Write("a new tag", 9, &put), 0);
      left = Contents(path_);
      leftJournal = Contents(journal);
      ASSERT_EQ(FinishEdit(edit, path_), "");
      EXPECT_FALSE(std::filesystem::exists(journal));
      EXPECT_EQ(Contents(path_), left);
    }
    ASSERT_NE(left, old);
    Put(path_, left);
    Put(journal, leftJournal);
    platform::HandleFile file(platform::NameCalls::kFull);
    ASSERT_EQ(OpenTagFile(&file, path_, row.forWriting, 0), "");
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(Contents(path_), old);
    platform::HandleFile other;
    ASSERT_EQ(other.Open(platform::Utf8NameToWide(path_).c_str()), 0);
    EXPECT_EQ(other.Lock(platform::FileLockMode::kShared, 0),
              row.forWriting ? platform::FileLockResult::kBusy : platform::FileLockResult::kLocked);
  }
}

}  // namespace
}  // namespace orvane::tags_tool
