// The stream's rewrite on a disk that fills up: RLIMIT_FSIZE stands in for
// the full disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "id3v2/handle_stream.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"
#include "tests/support/file_bytes.h"
#include "tests/support/posix/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace orvane::id3v2 {
namespace {

std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

std::string ReadAll(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = test_support::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A grow, a shrink and a removal that the disk cannot take (no room for a
// file of the new size, or for any byte at all) fail and leave the file
// byte for byte as it was, with nothing beside it. Moving the audio in place
// left part of it written twice.
TEST(HandleStreamFullDisk, AFailedRewriteLeavesTheFileAsItWas) {
  test_support::TempFolder folder("orvane-handle-stream-");
  const size_t kSize = 3 * 1024 * 1024 + 7;
  struct Row {
    uint64_t limit;
    unsigned long replace;  // bytes replaced at the start; kRemove: removeBlock
    size_t inserted;
    const char* why;
  };
  constexpr unsigned long kRemove = ~0ul;
  const Row rows[] = {
      {kSize, 1000, 5000, "a grow that the file's own size holds but not the new one"},
      {kSize + 100, 0, 4096, "a new tag, with room for less than it"},
      {1024 * 1024, 5000, 1000, "a shrink where the new file stops at one chunk"},
      {0, kRemove, 4096, "a removal where no byte can be written"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::filesystem::path path = folder.path() / "song.mp3";
    const std::string before = Pattern(kSize);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(before.data(), static_cast<std::streamsize>(before.size()));
    }
    bool failed = false;
    {
      test_support::FileSizeLimit limit(row.limit);
      if (!limit.active()) GTEST_SKIP() << "RLIMIT_FSIZE cannot be set here";
      HandleStream stream(platform::ToUtf8(path));
      ASSERT_TRUE(stream.isOpen());
      if (row.replace == kRemove) {
        stream.removeBlock(0, static_cast<unsigned long>(row.inserted));
      } else {
        const std::string tag(row.inserted, '\xA5');
        stream.insert(TagLib::ByteVector(tag.data(), static_cast<unsigned int>(tag.size())), 0,
                      row.replace);
      }
      failed = stream.failed();
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(ReadAll(path) == before) << "the file changed";
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(1u, entries) << "the rewrite's file was left beside it";
  }
}

}  // namespace
}  // namespace orvane::id3v2
