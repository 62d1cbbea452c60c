// The undo journal of an edit, as a kill leaves it: the journal read from
// another handle while its edit is open, what a kill leaves replayed to the
// old file, a torn journal discarded, a record whose checksum fails
// refused, a journal of another file not applied (a file renamed over the
// open one, which POSIX allows and Windows does not).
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

constexpr int32_t kOldSize = 100;
constexpr int32_t kCutAt = 60;  // the first change: the file ends here
constexpr int32_t kFrontBytes = 10;  // the second: these bytes at the start

// What one edit leaves: the file after each change, and the journal as it
// stood before the commit removed it.
struct Edit {
  std::string old;
  std::string afterCut;   // the first change made, the second not
  std::string afterBoth;  // both made, the tail extended too
  std::string journal;
};

Edit MakeEdit(const TempDir& dir) {
  Edit edit;
  edit.old = Pattern(kOldSize);
  WriteFileBytes(dir.Path("song.mp3"), edit.old);
  HandleFile file(NameCalls::kFull);
  EXPECT_EQ(file.Open(dir.Wide("song.mp3").c_str()), 0);
  EXPECT_EQ(file.StartJournal(), 0);
  file.Seek(kCutAt, kSeekBegin);
  EXPECT_EQ(file.Truncate(), 0);
  int32_t put = 0;
  EXPECT_EQ(file.Write("new tail bytes", 14, &put), 0);
  edit.afterCut = ReadFileBytes(dir.Path("song.mp3"));
  file.Seek(0, kSeekBegin);
  EXPECT_EQ(file.Write("0123456789", kFrontBytes, &put), 0);
  edit.afterBoth = ReadFileBytes(dir.Path("song.mp3"));
  edit.journal = ReadFileBytes(dir.Path("song.mp3.orvane-journal"));
  EXPECT_EQ(file.CommitJournal(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("song.mp3.orvane-journal")));
  EXPECT_EQ(ReadFileBytes(dir.Path("song.mp3")), edit.afterBoth);
  return edit;
}

// Where the journal's parts start: the header, the cut's record (the old
// bytes from kCutAt to the old end), the front's record.
constexpr size_t kCutRecordAt = kJournalHeaderBytes;
constexpr size_t kFrontRecordAt =
    kCutRecordAt + kJournalRecordHeadBytes + (kOldSize - kCutAt) + kJournalRecordTailBytes;

TEST(UndoJournal, HoldsTheHeaderAndOneRecordPerChangeOfOldBytes) {
  TempDir dir;
  const Edit edit = MakeEdit(dir);
  // The appended bytes need no record: the cut's already holds what they
  // cover, and the replay ends the file at its old size.
  EXPECT_EQ(edit.journal.size(),
            kFrontRecordAt + kJournalRecordHeadBytes + kFrontBytes + kJournalRecordTailBytes);
  JournalHeader header;
  ASSERT_TRUE(ParseJournalHeader(reinterpret_cast<const uint8_t*>(edit.journal.data()), &header));
  EXPECT_EQ(header.size, kOldSize);
}

TEST(UndoJournal, ReplayOfWhatAKillLeft) {
  enum class FileState { kOld, kAfterCut, kAfterBoth, kReplaced };
  struct Row {
    FileState file;
    std::function<std::string(std::string)> journal;  // from the edit's whole journal
    JournalReplay expected;
    bool old;  // the file is the old one afterwards (else: as it was left)
    const char* why;
    bool journalStays = false;
  };
  const auto whole = [](std::string j) { return j; };
  // Flips the bits of one byte of the journal, where it has that byte.
  const auto flip = [](size_t at) {
    return [at](std::string j) {
      if (at < j.size()) j[at] = static_cast<char>(j[at] ^ 0x55);
      return j;
    };
  };
  const Row rows[] = {
      {FileState::kAfterBoth, whole, JournalReplay::kReplayed, true,
       "killed after both changes: both undone, the old size back"},
      {FileState::kAfterCut, [](std::string j) { return j.substr(0, kFrontRecordAt + 5); },
       JournalReplay::kReplayed, true,
       "killed while the second record was written: the first undoes the one change made"},
      {FileState::kAfterCut, [](std::string j) { return j.substr(0, kFrontRecordAt); },
       JournalReplay::kReplayed, true, "killed before the second record: the same"},
      {FileState::kOld, [](std::string j) { return j.substr(0, 20); }, JournalReplay::kDiscarded,
       false, "killed inside the header: the file was not touched, the journal goes"},
      {FileState::kOld, [](std::string) { return std::string(); }, JournalReplay::kDiscarded, false,
       "killed as the journal was made, empty"},
      {FileState::kOld, flip(9),  // the header's identity, under its checksum
       JournalReplay::kDiscarded, false, "a header whose checksum fails is refused whole"},
      {FileState::kAfterCut, flip(kFrontRecordAt + kJournalRecordHeadBytes),  // an old byte
       JournalReplay::kDamaged, false,
       "a record whole in the journal whose checksum fails: the journal is refused, no byte "
       "of it reaches the file",
       true},
      {FileState::kAfterBoth, flip(kCutRecordAt + kJournalRecordHeadBytes + 3),
       JournalReplay::kDamaged, false,
       "a damaged first record: not even the whole record behind it goes back", true},
      {FileState::kReplaced, whole, JournalReplay::kStale, false,
       "another file was renamed over the name: the journal is not its own"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempDir dir;
    const Edit edit = MakeEdit(dir);
    const std::string left = row.file == FileState::kOld        ? edit.old
                             : row.file == FileState::kAfterCut ? edit.afterCut
                                                                : edit.afterBoth;
    if (row.file == FileState::kReplaced) {
      // A new file (a new identity) with the edited bytes: written beside and
      // renamed over, as orvane-encode replaces its output.
      WriteFileBytes(dir.Path("other.mp3"), left);
      std::filesystem::rename(dir.Path("other.mp3"), dir.Path("song.mp3"));
    } else {
      WriteFileBytes(dir.Path("song.mp3"), left);
    }
    WriteFileBytes(dir.Path("song.mp3.orvane-journal"), row.journal(edit.journal));
    HandleFile file(NameCalls::kFull);
    ASSERT_EQ(file.Open(dir.Wide("song.mp3").c_str()), 0);
    EXPECT_TRUE(file.JournalBeside());
    EXPECT_EQ(file.ReplayJournal(), row.expected);
    EXPECT_EQ(file.JournalBeside(), row.journalStays);
    EXPECT_EQ(file.Size(), static_cast<int32_t>((row.old ? edit.old : left).size()));
    file.Close();
    EXPECT_EQ(ReadFileBytes(dir.Path("song.mp3")), row.old ? edit.old : left);
  }
}

TEST(UndoJournal, ARenameOverTheFileEndsItsJournal) {
  // After HandleStream's rewrite the handle moves on to the new file, whole
  // and flushed: the old file's journal must not undo anything of it.
  TempDir dir;
  WriteFileBytes(dir.Path("song.mp3"), Pattern(50));
  HandleFile file(NameCalls::kFull);
  ASSERT_EQ(file.Open(dir.Wide("song.mp3").c_str()), 0);
  ASSERT_EQ(file.StartJournal(), 0);
  int32_t put = 0;
  ASSERT_EQ(file.Write("abc", 3, &put), 0);
  EXPECT_TRUE(file.JournalBeside());
  HandleFile beside(NameCalls::kFull);
  ASSERT_EQ(beside.Create(dir.Wide("song.mp3.new").c_str()), 0);
  ASSERT_EQ(beside.Write("the new file", 12, &put), 0);
  std::filesystem::rename(dir.Path("song.mp3.new"), dir.Path("song.mp3"));
  file.Swap(beside);
  EXPECT_FALSE(file.JournalBeside());
  // A change of the new file is journalled anew, against its own bytes.
  file.Seek(0, kSeekBegin);
  ASSERT_EQ(file.Write("THE", 3, &put), 0);
  EXPECT_TRUE(file.JournalBeside());
  EXPECT_EQ(file.ReplayJournal(), JournalReplay::kReplayed);
  file.Close();
  EXPECT_EQ(ReadFileBytes(dir.Path("song.mp3")), "the new file");
}

}  // namespace
}  // namespace orvane::platform
