// OpenTagFile: the editors' lock that makes two programs changing one file's
// tags take turns, and the message when another holds it too long. The
// journal of an edit stopped part-way is in posix/file_journal_test.cpp.
#include "apps/tags_tool/file_access/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_lock.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "tests/apps/tags_tool/file_access/open_tag_file_fixture.h"
#include "tests/support/temp_folder.h"

namespace orvane::tags_tool {
namespace {

// OpenTagFile takes the lock with no wait. A second handle then tries the mode in each row, also
// with no wait. kBusy means it was held off, and kLocked means it was granted, so an editor holds
// exclusively and a reader holds a shared lock.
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
    // An empty string from OpenTagFile means it opened and locked the file.
    ASSERT_EQ(OpenTagFile(&file, path_, row.forWriting, 0), "");
    platform::HandleFile other;
    ASSERT_EQ(other.Open(platform::Utf8NameToWide(path_).c_str()), 0);
    EXPECT_EQ(other.Lock(row.other, 0), row.expected);
    // Both handles are closed before the next row, so the next lock starts with no one holding it.
    file.Close();
    other.Close();
  }
}

// The other handle locks first, and OpenTagFile gives up after 50 ms. A reader's message leaves
// out "nothing was changed" because a reader changes nothing. Reader against reader is not a row,
// since shared locks do not block each other.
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
    // After a refusal the handle is closed, so nothing of the file is read.
    EXPECT_EQ(file.Size(), -1);  // closed again
  }
}

}  // namespace
}  // namespace orvane::tags_tool
