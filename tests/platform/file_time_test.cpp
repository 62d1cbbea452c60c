#include "platform/file_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/utf8_path.h"
#include "tests/platform/temp_dir.h"

namespace orvane::platform {
namespace {

using test_support::TempDir;

// Two files written a moment apart, within the same second: the later one is
// later. (A clock of whole seconds would give them the same time, and
// --skip-existing would then encode a just-made output again.)
TEST(LastWriteTime, TellsFilesWrittenWithinOneSecondApart) {
  TempDir dir;
  const struct {
    const char* first;
    const char* second;
    const char* why;
  } rows[] = {
      {"input.wav", "input.mp3", "plain names"},
      {"\xF0\x9F\x8E\xB5 in.wav", "\xE6\x97\xA5\xE6\x9C\xAC.mp3", "an emoji and Japanese, by UTF-16 names on Windows"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    test_support::WriteFileBytes(FromUtf8(ToUtf8(dir.root()) + "/" + row.first), "a");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    test_support::WriteFileBytes(FromUtf8(ToUtf8(dir.root()) + "/" + row.second), "b");
    const auto first = LastWriteTime(ToUtf8(dir.root()) + "/" + row.first);
    const auto second = LastWriteTime(ToUtf8(dir.root()) + "/" + row.second);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_GT(*second, *first);
    EXPECT_LT(*second - *first, std::chrono::seconds(30));
  }
}

TEST(LastWriteTime, NoneForAMissingFile) {
  TempDir dir;
  EXPECT_FALSE(LastWriteTime(ToUtf8(dir.root()) + "/missing.wav").has_value());
}

}  // namespace
}  // namespace orvane::platform
