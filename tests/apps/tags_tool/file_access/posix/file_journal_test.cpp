// OpenTagFile and the journal of an edit stopped part-way, as a kill leaves
// it: undone before anything is read, by an editor and by a reader. The
// journal is read from another handle while its edit holds it, which POSIX
// allows and Windows does not.
#include "apps/tags_tool/file_access/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/file_lock.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "tests/apps/tags_tool/file_access/open_tag_file_fixture.h"
#include "tests/support/temp_folder.h"

namespace orvane::tags_tool {
namespace {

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
