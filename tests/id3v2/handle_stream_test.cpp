#include "id3v2/handle_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvane::id3v2 {
namespace {

// n bytes 0, 1, 2, ... (mod 251), so that a byte moved to the wrong place shows.
std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = test_support::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A tag that grows or shrinks in front of the audio moves every byte behind
// it; files larger than one move's chunk show the seams between chunks.
TEST(HandleStream, InsertAndRemoveMoveTheRestOfTheFileWhole) {
  test_support::TempFolder folder("orvane-handle-stream-");
  const size_t kBig = 3 * 1024 * 1024 + 7;
  struct Row {
    size_t size;
    unsigned long start;
    unsigned long replace;  // bytes replaced; kRemove for removeBlock
    size_t inserted;
    const char* why;
  };
  constexpr unsigned long kRemove = ~0ul;
  const Row rows[] = {
      {1000, 0, 0, 300, "a new tag in front of a small file"},
      {kBig, 0, 0, 4096, "a new tag in front of a file of several chunks"},
      {kBig, 10, 2000, 5000, "a tag that grows"},
      {kBig, 0, 5000, 1200, "a tag that shrinks"},
      {kBig, 100, 300, 300, "a tag rewritten in place"},
      {kBig, 0, kRemove, 4100, "a tag removed"},
      {500, 500, 0, 20, "bytes added at the very end"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::filesystem::path path = folder.path() / "song.mp3";
    const std::string before = Pattern(row.size);
    WriteBytes(path, before);
    std::string expected;
    {
      HandleStream stream(platform::ToUtf8(path));
      ASSERT_TRUE(stream.isOpen());
      if (row.replace == kRemove) {
        stream.removeBlock(row.start, static_cast<unsigned long>(row.inserted));
        expected = before.substr(0, row.start) + before.substr(row.start + row.inserted);
      } else {
        const std::string tag(row.inserted, '\xA5');
        stream.insert(TagLib::ByteVector(tag.data(), static_cast<unsigned int>(tag.size())),
                      row.start, row.replace);
        expected = before.substr(0, row.start) + tag + before.substr(row.start + row.replace);
      }
      EXPECT_FALSE(stream.failed());
      EXPECT_EQ(static_cast<long>(expected.size()), stream.length());
    }
    const std::string after = ReadBytes(path);
    ASSERT_EQ(expected.size(), after.size());
    EXPECT_TRUE(after == expected) << "the bytes differ";
  }
}

TEST(HandleStream, ReadsSeeksAndTruncates) {
  test_support::TempFolder folder("orvane-handle-stream-");
  const std::filesystem::path path = folder.path() / "a.mp3";
  WriteBytes(path, Pattern(100));
  HandleStream stream(platform::ToUtf8(path));
  ASSERT_TRUE(stream.isOpen());
  EXPECT_FALSE(stream.readOnly());
  stream.seek(-10, TagLib::IOStream::End);
  EXPECT_EQ(90, stream.tell());
  const TagLib::ByteVector tail = stream.readBlock(50);  // only 10 are there
  EXPECT_EQ(std::string(tail.data(), tail.size()), Pattern(100).substr(90));
  stream.truncate(40);
  EXPECT_EQ(40, stream.length());
  EXPECT_FALSE(stream.failed());
  EXPECT_EQ(ReadBytes(path), Pattern(40));
}

// A file that can be read but not written: a save through the stream must
// not pass for done.
TEST(HandleStream, AWriteToAReadOnlyFileIsAFailure) {
  test_support::TempFolder folder("orvane-handle-stream-");
  const std::filesystem::path path = folder.path() / "ro.mp3";
  WriteBytes(path, Pattern(64));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  // The super-user writes through any permission: nothing to show there.
  if (platform::HandleFile probe(platform::NameCalls::kFull);
      probe.Open(platform::Utf8NameToWide(platform::ToUtf8(path)).c_str()) == 0 && probe.readOnly() == 0) {
    GTEST_SKIP() << "this user writes to read-only files";
  }
  HandleStream stream(platform::ToUtf8(path));
  ASSERT_TRUE(stream.isOpen());
  EXPECT_TRUE(stream.readOnly());
  stream.insert(TagLib::ByteVector("tag", 3), 0, 0);
  EXPECT_TRUE(stream.failed());
  EXPECT_EQ(ReadBytes(path), Pattern(64));
}

// A tag that would carry the file past the 2 GiB that HandleFile counts in
// cannot grow: the edit fails before any byte is written, where the new tag
// once went over the start of the audio after the move had been refused.
TEST(HandleStream, AGrowPastTwoGibWritesNothing) {
  test_support::TempFolder folder("orvane-handle-stream-");
  const std::filesystem::path path = folder.path() / "near2g.mp3";
  const std::string head = Pattern(65536);
  WriteBytes(path, head);
  // Sparse: only the pattern at its start takes room on the disk.
  const uintmax_t kNearLimit = 0x7FFFFFFFu - 100;
  std::error_code error;
  std::filesystem::resize_file(path, kNearLimit, error);
  if (error) GTEST_SKIP() << "this file system holds no file of 2 GiB: " << error.message();
  {
    HandleStream stream(platform::ToUtf8(path));
    ASSERT_TRUE(stream.isOpen());
    const std::string tag(4096, '\xA5');
    stream.insert(TagLib::ByteVector(tag.data(), static_cast<unsigned int>(tag.size())), 0, 1000);
    EXPECT_TRUE(stream.failed());
  }
  EXPECT_EQ(kNearLimit, std::filesystem::file_size(path));
  std::ifstream in(path, std::ios::binary);
  std::string start(head.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  EXPECT_TRUE(start == head) << "the start of the audio was overwritten";
}

TEST(HandleStream, AMissingFileIsNotOpen) {
  test_support::TempFolder folder("orvane-handle-stream-");
  HandleStream stream(platform::ToUtf8(folder.path() / "missing.mp3"));
  EXPECT_FALSE(stream.isOpen());
  EXPECT_EQ(0u, stream.readBlock(10).size());
}

}  // namespace
}  // namespace orvane::id3v2
