// HandleFile on both platforms: opening, reading to the end, writing, seeking
// with the three origins, truncating, names, and the limits of 32-bit
// positions.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"
#include "tests/platform/temp_dir.h"

namespace orvane::platform {
namespace {

using test_support::Pattern;
using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileBytes;

constexpr int64_t kTwoGiB = int64_t{1} << 31;

std::u16string NameOf(HandleFile& file) {
  std::vector<char16_t> buffer(kMaxNameUnits, 0xFFFF);
  EXPECT_EQ(file.Name(buffer.data()), 0);
  return std::u16string(buffer.data());
}

TEST(HandleFile, ClosedObjectFailsEveryOperationQuietly) {
  TempDir dir;
  HandleFile file;
  EXPECT_EQ(file.Open(dir.Wide("missing.bin").c_str()), -1);
  EXPECT_EQ(file.Size(), -1);
  EXPECT_EQ(file.Tell(), -1);
  unsigned char buffer[8] = {};
  int32_t done = 77;
  EXPECT_EQ(file.Read(buffer, 8, &done), kReadFailed);
  EXPECT_EQ(done, 0);
  done = 77;
  EXPECT_EQ(file.Write(buffer, 8, &done), kWriteShort);
  EXPECT_EQ(done, 0);
  done = 77;
  EXPECT_EQ(file.Write(buffer, 0, &done), kWriteShort);  // no handle: even nothing fails
  EXPECT_EQ(done, 0);
  EXPECT_EQ(file.Truncate(), -1);
  EXPECT_EQ(file.Seek(0, kSeekBegin), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.Delete(), -1);  // no name was ever stored
}

TEST(HandleFile, NameOfANewObjectIsEmpty) {
  HandleFile file;
  std::vector<char16_t> buffer(kMaxNameUnits, 0xFFFF);
  EXPECT_EQ(file.Name(buffer.data()), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0xFFFF);  // only the terminator is copied
}

TEST(HandleFile, CreateWritesAndEmptiesAnExistingFile) {
  TempDir dir;
  WriteFileBytes(dir.Path("a.bin"), Pattern(300));
  HandleFile file;
  ASSERT_EQ(file.Create(dir.Wide("a.bin").c_str()), 0);
  EXPECT_EQ(file.readOnly(), 0);
  EXPECT_EQ(file.Size(), 0);
  EXPECT_EQ(file.Tell(), 0);
  const std::string data = Pattern(100);
  int32_t written = -1;
  EXPECT_EQ(file.Write(data.data(), 100, &written), 0);
  EXPECT_EQ(written, 100);
  EXPECT_EQ(file.Size(), 100);
  EXPECT_EQ(file.Tell(), 100);
  EXPECT_EQ(NameOf(file), dir.Wide("a.bin"));
  ASSERT_EQ(file.Open(dir.Wide("a.bin").c_str()), 0);  // closes and reopens
  EXPECT_EQ(ReadFileBytes(dir.Path("a.bin")), data);
}

TEST(HandleFile, CreateInAMissingFolderFailsAndKeepsTheOldName) {
  TempDir dir;
  HandleFile file;
  ASSERT_EQ(file.Create(dir.Wide("first.bin").c_str()), 0);
  EXPECT_EQ(file.Create(dir.Wide("no-such-folder/x.bin").c_str()), -1);
  EXPECT_EQ(file.Size(), -1);  // closed
  EXPECT_EQ(NameOf(file), dir.Wide("first.bin"));
  EXPECT_EQ(file.Open(dir.Wide("missing.bin").c_str()), -1);
  EXPECT_EQ(NameOf(file), dir.Wide("first.bin"));
  // Delete acts on the name of the last success.
  EXPECT_EQ(file.Delete(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("first.bin")));
  EXPECT_EQ(file.Delete(), -1);  // already gone
}

TEST(HandleFile, CreateNewMakesOnlyWhatIsNotThere) {
  TempDir dir;
  WriteFileBytes(dir.Path("taken.bin"), Pattern(300));
  std::filesystem::create_directory(dir.Path("folder"));
  for (const NameCalls names : {NameCalls::kCodePage, NameCalls::kFull}) {
    SCOPED_TRACE(names == NameCalls::kFull ? "full names" : "code-page names");
    HandleFile file(names);
    EXPECT_EQ(file.CreateNew(dir.Wide("taken.bin").c_str()), -1);
    EXPECT_EQ(file.Size(), -1) << "closed";
    EXPECT_EQ(ReadFileBytes(dir.Path("taken.bin")), Pattern(300)) << "a file there stays whole";
    EXPECT_EQ(file.CreateNew(dir.Wide("folder").c_str()), -1);
    EXPECT_EQ(file.CreateNew(dir.Wide("no-such-folder/x.bin").c_str()), -1);

    const std::u16string name = dir.Wide(names == NameCalls::kFull ? "full.bin" : "page.bin");
    ASSERT_EQ(file.CreateNew(name.c_str()), 0);
    EXPECT_EQ(file.readOnly(), 0);
    EXPECT_EQ(file.Size(), 0);
    EXPECT_EQ(NameOf(file), name);
    const std::string data = Pattern(100);
    int32_t written = -1;
    EXPECT_EQ(file.Write(data.data(), 100, &written), 0);
    EXPECT_EQ(file.Flush(), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Flush(), -1) << "no file open";
    HandleFile again(names);
    EXPECT_EQ(again.CreateNew(name.c_str()), -1) << "the file made is there now";
    ASSERT_EQ(again.Open(name.c_str()), 0);
    EXPECT_EQ(again.Size(), 100);
  }
}

TEST(HandleFile, OpenReadsToTheEndWithoutFailing) {
  TempDir dir;
  const std::string data = Pattern(100);
  WriteFileBytes(dir.Path("r.bin"), data);
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("r.bin").c_str()), 0);
  EXPECT_EQ(file.readOnly(), 0);
  EXPECT_EQ(file.Size(), 100);
  ASSERT_EQ(file.Seek(-20, kSeekEnd), 0);

  for (const unsigned char fill : {static_cast<unsigned char>(0x00), static_cast<unsigned char>(0xFF)}) {
    ASSERT_EQ(file.Seek(80, kSeekBegin), 0);
    unsigned char buffer[40];
    std::memset(buffer, fill, sizeof buffer);
    int32_t got = -1;
    EXPECT_EQ(file.Read(buffer, 32, &got), 0);
    EXPECT_EQ(got, 20);  // a short read at the end is no failure
    EXPECT_EQ(std::memcmp(buffer, data.data() + 80, 20), 0);
    for (size_t i = 20; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], fill) << i;
    got = -1;
    EXPECT_EQ(file.Read(buffer, 32, &got), 0);
    EXPECT_EQ(got, 0);
  }
}

TEST(HandleFile, ReadOfNothingReadsNothing) {
  TempDir dir;
  WriteFileBytes(dir.Path("r.bin"), Pattern(10));
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("r.bin").c_str()), 0);
  unsigned char buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  for (const int32_t count : {0, -1, INT32_MIN}) {
    int32_t got = -1;
    EXPECT_EQ(file.Read(buffer, count, &got), 0) << count;
    EXPECT_EQ(got, 0) << count;
  }
  EXPECT_EQ(buffer[0], 0xAA);
  EXPECT_EQ(file.Tell(), 0);
}

// A negative count would be a huge unsigned size to the system call.
TEST(HandleFile, WriteWithANegativeCountWritesNothing) {
  TempDir dir;
  HandleFile file;
  ASSERT_EQ(file.Create(dir.Wide("w.bin").c_str()), 0);
  const char data[4] = {1, 2, 3, 4};
  for (const int32_t count : {-1, INT32_MIN}) {
    int32_t written = 77;
    EXPECT_EQ(file.Write(data, count, &written), kWriteShort);
    EXPECT_EQ(written, 0);
  }
  int32_t written = 77;
  EXPECT_EQ(file.Write(data, 0, &written), 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(file.Size(), 0);
}

TEST(HandleFile, SeekByOriginAndFailedSeeksStayPut) {
  struct Row {
    int32_t distance;
    int32_t origin;
    int32_t expected;  // position after the seek, starting from 50 in 100 bytes
    const char* why;
  };
  const Row cases[] = {
      {10, kSeekBegin, 10, "from the start"},
      {0, kSeekBegin, 0, "to the start"},
      {-5, kSeekCurrent, 45, "back from here"},
      {25, kSeekCurrent, 75, "on from here"},
      {0, kSeekEnd, 100, "to the end"},
      {-30, kSeekEnd, 70, "back from the end"},
      {10, kSeekEnd, 110, "past the end is allowed, as on Windows"},
      {-128, kSeekEnd, 50, "back from the end to before the start: no move"},
      {-1, kSeekBegin, 50, "a negative position: no move"},
      {-51, kSeekCurrent, 50, "back from here to before the start: no move"},
      {0, 3, 50, "no such origin"},
      {INT32_MAX, kSeekBegin, INT32_MAX, "the last position 32 bits can express"},
      {INT32_MAX, kSeekCurrent, 50, "50 + INT32_MAX does not fit: no move"},
      {INT32_MAX, kSeekEnd, 50, "neither does 100 + INT32_MAX"},
      {INT32_MIN, kSeekCurrent, 50, "INT32_MIN from here: no move"},
  };
  TempDir dir;
  WriteFileBytes(dir.Path("s.bin"), Pattern(100));
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("s.bin").c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(file.Seek(50, kSeekBegin), 0);
    EXPECT_EQ(file.Seek(c.distance, c.origin), 0);
    EXPECT_EQ(file.Tell(), c.expected);
  }
  EXPECT_EQ(file.Size(), 100);  // no seek grew the file
}

TEST(HandleFile, SeekFromTheEndThenTruncateCutsTheTail) {
  TempDir dir;
  const std::string data = Pattern(300);
  WriteFileBytes(dir.Path("t.bin"), data);
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("t.bin").c_str()), 0);
  ASSERT_EQ(file.Seek(-128, kSeekEnd), 0);
  EXPECT_EQ(file.Truncate(), 0);
  EXPECT_EQ(file.Size(), 172);
  EXPECT_EQ(file.Tell(), 172);
  file.Close();
  EXPECT_EQ(ReadFileBytes(dir.Path("t.bin")), data.substr(0, 172));
}

TEST(HandleFile, AppendAtTheEndAndReadBack) {
  TempDir dir;
  WriteFileBytes(dir.Path("x.bin"), "head");
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("x.bin").c_str()), 0);
  ASSERT_EQ(file.Seek(0, kSeekEnd), 0);
  int32_t written = 0;
  EXPECT_EQ(file.Write("tail", 4, &written), 0);
  EXPECT_EQ(written, 4);
  ASSERT_EQ(file.Seek(0, kSeekBegin), 0);
  char buffer[8] = {};
  int32_t got = 0;
  EXPECT_EQ(file.Read(buffer, 8, &got), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "headtail");
}

// Reads near the end are served from one read of the tail; they must see
// every write and truncation made through the object since, and reads that
// start before the tail, or are larger than it, must read the file itself.
TEST(HandleFile, ReadsNearTheEndFollowWritesAndTruncation) {
  TempDir dir;
  constexpr int32_t kSize = 20000;
  std::string want = Pattern(kSize);
  WriteFileBytes(dir.Path("x.bin"), want);
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("x.bin").c_str()), 0);
  // count bytes from offset (kSeekBegin), or what the read returned.
  const auto read = [&file](int32_t offset, int32_t count) {
    std::string bytes(static_cast<size_t>(count), '\xEE');
    int32_t got = -1;
    EXPECT_EQ(file.Seek(offset, kSeekBegin), 0);
    EXPECT_EQ(file.Read(bytes.data(), count, &got), 0);
    EXPECT_EQ(file.Tell(), offset + got);
    bytes.resize(static_cast<size_t>(got));
    return bytes;
  };
  const int32_t tailStart = kSize - HandleFile::kTailBytes;
  struct Step {
    const char* why;
    int32_t offset, count;
  };
  for (const Step& step : {
           Step{"the footer's place", kSize - 32, 32},
           Step{"across the tail's start", tailStart - 10, 20},
           Step{"larger than the tail", 0, kSize},
           Step{"running past the end", kSize - 5, 32},
       }) {
    SCOPED_TRACE(step.why);
    EXPECT_EQ(read(step.offset, step.count),
              want.substr(static_cast<size_t>(step.offset), static_cast<size_t>(step.count)));
  }
  EXPECT_EQ(read(kSize + 5, 8), "");  // beyond the end: nothing, and no failure

  // A write into the tail, after the tail was read.
  ASSERT_EQ(file.Seek(kSize - 100, kSeekBegin), 0);
  int32_t written = 0;
  ASSERT_EQ(file.Write("ABCD", 4, &written), 0);
  want.replace(kSize - 100, 4, "ABCD");
  EXPECT_EQ(read(kSize - 104, 12), want.substr(kSize - 104, 12));
  // A truncation inside the tail, after it was read again.
  ASSERT_EQ(file.Seek(kSize - 50, kSeekBegin), 0);
  ASSERT_EQ(file.Truncate(), 0);
  want.resize(kSize - 50);
  EXPECT_EQ(file.Size(), kSize - 50);
  EXPECT_EQ(read(kSize - 60, 32), want.substr(kSize - 60));
  // A write that lengthens the file, read back at once.
  ASSERT_EQ(file.Seek(0, kSeekEnd), 0);
  ASSERT_EQ(file.Write("tail!", 5, &written), 0);
  want += "tail!";
  EXPECT_EQ(read(static_cast<int32_t>(want.size()) - 8, 8), want.substr(want.size() - 8));
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadFileBytes(dir.Path("x.bin")), want);
}

TEST(HandleFile, OpenOnAnOpenObjectSwitchesFiles) {
  TempDir dir;
  WriteFileBytes(dir.Path("one.bin"), Pattern(10));
  WriteFileBytes(dir.Path("two.bin"), Pattern(20));
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("one.bin").c_str()), 0);
  ASSERT_EQ(file.Seek(5, kSeekBegin), 0);
  ASSERT_EQ(file.Open(dir.Wide("two.bin").c_str()), 0);
  EXPECT_EQ(file.Size(), 20);
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(NameOf(file), dir.Wide("two.bin"));
}

TEST(HandleFile, DeleteClosesAndRemovesTheFile) {
  TempDir dir;
  WriteFileBytes(dir.Path("d.bin"), Pattern(10));
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("d.bin").c_str()), 0);
  EXPECT_EQ(file.Delete(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("d.bin")));
  EXPECT_EQ(file.Size(), -1);
}

TEST(HandleFile, AFolderIsNoFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("sub"));
  HandleFile file;
  EXPECT_EQ(file.Open(dir.Wide("sub").c_str()), -1);
  EXPECT_EQ(file.Create(dir.Wide("sub").c_str()), -1);
}

// The stored name has room for kMaxNameUnits - 1 units and a terminator (259
// on Windows, whose ANSI calls take no more; every path the system takes on
// POSIX). A longer name is refused before anything is opened or copied.
TEST(HandleFile, NamesLongerThanTheFieldAreRefused) {
  TempDir dir;
  // Build a real path of exactly 259 units out of nested folders.
  std::filesystem::path folder = dir.root();
  const size_t rootLength = folder.u16string().size();
  ASSERT_LT(rootLength, 200u);
  size_t remaining = static_cast<size_t>(kMaxNameUnits - 1) - rootLength - 1;  // minus one separator
  while (remaining > 70) {
    folder /= std::string(50, 'd');
    remaining -= 51;
  }
  std::filesystem::create_directories(folder);
  const std::u16string longest = (folder / std::string(remaining, 'f')).u16string();
  ASSERT_EQ(longest.size(), static_cast<size_t>(kMaxNameUnits - 1));

  HandleFile file;
  ASSERT_EQ(file.Create(longest.c_str()), 0);
  std::vector<char16_t> buffer(kMaxNameUnits + 10, 0xFFFF);
  EXPECT_EQ(file.Name(buffer.data()), 0);
  EXPECT_EQ(std::u16string(buffer.data()), longest);
  for (size_t i = kMaxNameUnits; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xFFFF) << i;
  ASSERT_EQ(file.Open(longest.c_str()), 0);

  const std::u16string tooLong = longest + u"x";  // kMaxNameUnits units
  EXPECT_EQ(file.Open(tooLong.c_str()), -1);
  EXPECT_EQ(file.Create(tooLong.c_str()), -1);
  EXPECT_EQ(NameOf(file), longest);

  // A name with no terminator within the field's size is refused after
  // reading only that much (AddressSanitizer would see more).
  auto unterminated = std::make_unique<char16_t[]>(kMaxNameUnits);
  for (int32_t i = 0; i < kMaxNameUnits; ++i) unterminated[i] = u'a';
  EXPECT_EQ(file.Open(unterminated.get()), -1);
  EXPECT_EQ(file.Create(unterminated.get()), -1);
  EXPECT_EQ(file.Open(nullptr), -1);
  EXPECT_EQ(NameOf(file), longest);
}

// Sizes and positions of 2 GiB or more do not fit 32 bits: Size and Tell say
// -1 rather than a wrapped value, and seeks that cannot be expressed are not
// made, so no caller cuts such a file at a wrong offset. The files are sparse.
TEST(HandleFile, FilesOf2GiBOrMoreReportNoSizeOrPosition) {
  struct Row {
    int64_t size;
    int32_t expected;   // what Size says
    bool seekEndMoves;  // whether 128 bytes before the end is a 32-bit position
    const char* why;
  };
  const Row cases[] = {
      {kTwoGiB - 1, INT32_MAX, true, "the largest size that fits"},
      {kTwoGiB, -1, true, "too big, but 128 before its end still fits"},
      {3 * (kTwoGiB / 2), -1, false, "3 GiB: its low 32 bits would read negative"},
      {2 * kTwoGiB + 100, -1, false, "4 GiB + 100: its low 32 bits would read 100"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto path = dir.Path("big.bin");
    WriteFileBytes(path, "ABCD");
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<uintmax_t>(c.size), error);
    if (error) GTEST_SKIP() << "no sparse file of " << c.size << " bytes here: " << error.message();

    HandleFile file;
    ASSERT_EQ(file.Open(dir.Wide("big.bin").c_str()), 0);
    EXPECT_EQ(file.Size(), c.expected);
    // In such a file no position is reported, not even 0.
    EXPECT_EQ(file.Tell(), c.expected < 0 ? -1 : 0);
    EXPECT_EQ(file.Seek(-128, kSeekEnd), 0);
    EXPECT_EQ(file.Tell(), c.expected < 0 ? -1 : c.expected - 128);
    // Where the seek could not be made, reading goes on from the start.
    char head[4] = {};
    int32_t got = 0;
    EXPECT_EQ(file.Read(head, 4, &got), 0);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(head, 4), c.seekEndMoves ? std::string(4, '\0') : "ABCD");
    file.Close();
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), c.size);
    std::filesystem::remove(path);
  }
}

// Two objects on one file stand for two programs: the lock of one holds the
// other off, whichever modes they ask for, until the first closes.
TEST(HandleFileLock, ModesExcludeAsReadersAndEditorsShould) {
  struct Row {
    FileLockMode held;
    FileLockMode asked;
    FileLockResult expected;
    const char* why;
  };
  const Row rows[] = {
      {FileLockMode::kExclusive, FileLockMode::kExclusive, FileLockResult::kBusy, "two editors"},
      {FileLockMode::kExclusive, FileLockMode::kShared, FileLockResult::kBusy, "a reader while an editor edits"},
      {FileLockMode::kShared, FileLockMode::kExclusive, FileLockResult::kBusy, "an editor while a reader reads"},
      {FileLockMode::kShared, FileLockMode::kShared, FileLockResult::kLocked, "two readers"},
  };
  TempDir dir;
  WriteFileBytes(dir.Path("a.bin"), Pattern(100));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    HandleFile first;
    HandleFile second;
    ASSERT_EQ(first.Open(dir.Wide("a.bin").c_str()), 0);
    ASSERT_EQ(second.Open(dir.Wide("a.bin").c_str()), 0);
    ASSERT_EQ(first.Lock(row.held, 0), FileLockResult::kLocked);
    EXPECT_EQ(second.Lock(row.asked, 0), row.expected);
    if (row.expected == FileLockResult::kBusy) {
      EXPECT_EQ(second.Lock(row.asked, 30), FileLockResult::kBusy);  // a short wait ends too
      first.Close();
      EXPECT_EQ(second.Lock(row.asked, 0), FileLockResult::kLocked);
    }
  }
}

TEST(HandleFileLock, AWaitingLockIsTakenWhenTheHolderCloses) {
  TempDir dir;
  WriteFileBytes(dir.Path("a.bin"), Pattern(100));
  HandleFile holder;
  HandleFile waiter;
  ASSERT_EQ(holder.Open(dir.Wide("a.bin").c_str()), 0);
  ASSERT_EQ(waiter.Open(dir.Wide("a.bin").c_str()), 0);
  ASSERT_EQ(holder.Lock(FileLockMode::kExclusive, 0), FileLockResult::kLocked);
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Close();
  });
  // Without a limit: the lock is taken once the holder lets go.
  EXPECT_EQ(waiter.Lock(FileLockMode::kExclusive, -1), FileLockResult::kLocked);
  release.join();
}

TEST(HandleFileLock, NoFileOrASecondLockFails) {
  TempDir dir;
  WriteFileBytes(dir.Path("a.bin"), Pattern(100));
  HandleFile file;
  EXPECT_EQ(file.Lock(FileLockMode::kExclusive, 0), FileLockResult::kFailed);  // nothing open
  ASSERT_EQ(file.Open(dir.Wide("a.bin").c_str()), 0);
  EXPECT_EQ(file.Lock(FileLockMode::kExclusive, 0), FileLockResult::kLocked);
  EXPECT_EQ(file.Lock(FileLockMode::kShared, 0), FileLockResult::kFailed);  // already held
  // A new open starts without the lock, and may take it again.
  ASSERT_EQ(file.Open(dir.Wide("a.bin").c_str()), 0);
  EXPECT_EQ(file.Lock(FileLockMode::kExclusive, 0), FileLockResult::kLocked);
}

// The lock binds only those who ask for it: a program that reads and writes
// the file without locking is not stopped (a player playing it, say).
TEST(HandleFileLock, IsAdvisory) {
  TempDir dir;
  WriteFileBytes(dir.Path("a.bin"), Pattern(100));
  HandleFile editor;
  HandleFile other;
  ASSERT_EQ(editor.Open(dir.Wide("a.bin").c_str()), 0);
  ASSERT_EQ(editor.Lock(FileLockMode::kExclusive, 0), FileLockResult::kLocked);
  ASSERT_EQ(other.Open(dir.Wide("a.bin").c_str()), 0);
  std::string bytes(100, '\xFF');
  int32_t done = 0;
  EXPECT_EQ(other.Read(bytes.data(), 100, &done), 0);
  EXPECT_EQ(done, 100);
  EXPECT_EQ(bytes, Pattern(100));
  other.Seek(0, kSeekEnd);
  EXPECT_EQ(other.Write("xyz", 3, &done), 0);
  EXPECT_EQ(done, 3);
}

// What the object kept of the file before it held the lock may be stale: the
// holder it waited for may have changed the file meanwhile.
TEST(HandleFileLock, SizeAndTailAreReadAgainOnceLocked) {
  TempDir dir;
  const std::string before = Pattern(100);
  WriteFileBytes(dir.Path("a.bin"), before);
  HandleFile waiter;
  ASSERT_EQ(waiter.Open(dir.Wide("a.bin").c_str()), 0);
  ASSERT_EQ(waiter.Size(), 100);
  char tail[4] = {};
  int32_t done = 0;
  waiter.Seek(-4, kSeekEnd);
  ASSERT_EQ(waiter.Read(tail, 4, &done), 0);  // loads the tail
  {
    HandleFile editor;
    ASSERT_EQ(editor.Open(dir.Wide("a.bin").c_str()), 0);
    ASSERT_EQ(editor.Lock(FileLockMode::kExclusive, 0), FileLockResult::kLocked);
    editor.Seek(0, kSeekEnd);
    ASSERT_EQ(editor.Write("TAIL", 4, &done), 0);
  }
  ASSERT_EQ(waiter.Lock(FileLockMode::kExclusive, 0), FileLockResult::kLocked);
  EXPECT_EQ(waiter.Size(), 104);
  waiter.Seek(-4, kSeekEnd);
  ASSERT_EQ(waiter.Read(tail, 4, &done), 0);
  EXPECT_EQ(std::string(tail, 4), "TAIL");
}

// The programs' files: any name the system holds, outside the ANSI code page
// too (on Windows the UTF-16 calls), created, reopened, read and deleted.
TEST(HandleFileFullNames, NamesBeyondTheCodePageRoundTrip) {
  TempDir dir;
  const struct {
    const char* utf8;
    const char* why;
  } rows[] = {
      {"song\xF0\x9F\x98\x80.mp3", "an emoji, beyond the basic plane"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.mp3", "Japanese"},
      {"caf\xC3\xA9.mp3", "a character that code page 1252 has"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string utf8Path = ToUtf8(dir.root()) + "/" + row.utf8;
    const std::u16string wide = Utf8NameToWide(utf8Path);
    HandleFile file(NameCalls::kFull);
    ASSERT_EQ(file.Create(wide.c_str()), 0);
    int32_t done = 0;
    ASSERT_EQ(file.Write("bytes", 5, &done), 0);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadFileBytes(FromUtf8(utf8Path)), "bytes");
    ASSERT_EQ(file.Open(wide.c_str()), 0);
    char back[5] = {};
    ASSERT_EQ(file.Read(back, 5, &done), 0);
    EXPECT_EQ(std::string(back, 5), "bytes");
    EXPECT_EQ(file.Delete(), 0);
    EXPECT_FALSE(std::filesystem::exists(FromUtf8(utf8Path)));
  }
}

}  // namespace
}  // namespace orvane::platform
