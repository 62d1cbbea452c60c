// The undo journal of an edit (platform/journal/undo_journal.h, HandleFile's
// journal): an edit closed without its commit is undone, and a change whose
// old bytes cannot be saved is not made. What a kill leaves, read and
// replayed from another handle, is in posix/undo_journal_test.cpp: Windows
// lets no other handle read the journal while its edit holds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/handle_file.h"
#include "platform/journal/undo_journal.h"
#include "tests/platform/temp_dir.h"

namespace orvane::platform {
namespace {

using test_support::Pattern;
using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileBytes;

TEST(UndoJournal, AnEditClosedWithoutItsCommitIsUndone) {
  // A failed edit returns without its commit: the file must be as it was.
  struct Row {
    std::function<void(HandleFile&)> changes;
    const char* why;
  };
  const Row rows[] = {
      {[](HandleFile&) {}, "nothing changed"},
      {[](HandleFile& f) {
         int32_t put = 0;
         f.Seek(10, kSeekBegin);
         f.Write("xyz", 3, &put);
       },
       "bytes overwritten in place"},
      {[](HandleFile& f) {
         f.Seek(30, kSeekBegin);
         f.Truncate();
       },
       "the file cut short"},
      {[](HandleFile& f) {
         int32_t put = 0;
         f.Seek(0, kSeekEnd);
         f.Write("a longer tail", 13, &put);
         f.Seek(0, kSeekBegin);
         f.Write("AB", 2, &put);
       },
       "grown at the end and changed at the front"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempDir dir;
    WriteFileBytes(dir.Path("song.mp3"), Pattern(50));
    {
      HandleFile file(NameCalls::kFull);
      ASSERT_EQ(file.Open(dir.Wide("song.mp3").c_str()), 0);
      ASSERT_EQ(file.StartJournal(), 0);
      row.changes(file);
    }
    EXPECT_EQ(ReadFileBytes(dir.Path("song.mp3")), Pattern(50));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("song.mp3.orvane-journal")));
  }
}

TEST(UndoJournal, NoJournalNoReplay) {
  TempDir dir;
  WriteFileBytes(dir.Path("song.mp3"), Pattern(50));
  HandleFile file(NameCalls::kFull);
  ASSERT_EQ(file.Open(dir.Wide("song.mp3").c_str()), 0);
  EXPECT_FALSE(file.JournalBeside());
  EXPECT_EQ(file.ReplayJournal(), JournalReplay::kNone);
  file.Close();
  EXPECT_EQ(ReadFileBytes(dir.Path("song.mp3")), Pattern(50));
}

TEST(UndoJournal, AChangeWhoseOldBytesCannotBeSavedIsNotMade) {
  TempDir dir;
  WriteFileBytes(dir.Path("song.mp3"), Pattern(50));
  // The journal's name is taken (as a full disk leaves no room for it).
  std::filesystem::create_directory(dir.Path("song.mp3.orvane-journal"));
  HandleFile file(NameCalls::kFull);
  ASSERT_EQ(file.Open(dir.Wide("song.mp3").c_str()), 0);
  ASSERT_EQ(file.StartJournal(), 0);
  int32_t put = 7;
  file.Seek(40, kSeekBegin);
  EXPECT_EQ(file.Write("abc", 3, &put), kWriteShort);
  EXPECT_EQ(put, 0);
  EXPECT_EQ(file.Truncate(), -1);
  EXPECT_EQ(file.CommitJournal(), 0);
  file.Close();
  EXPECT_EQ(ReadFileBytes(dir.Path("song.mp3")), Pattern(50));
}

}  // namespace
}  // namespace orvane::platform
