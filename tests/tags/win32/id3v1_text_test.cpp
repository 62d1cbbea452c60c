// ID3v1 text on Windows: the ANSI code page, in which programs there write
// it. A field is cut between characters, never inside one that takes two
// bytes or more.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "tags/file_tags.h"
#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

using platform::ScopedAnsiCodePage;
using test_support::Audio;
using test_support::Id3v1;
using test_support::Join;
using test_support::MemoryFile;

TEST(Id3v1TextWin32, TheAnsiCodePage) {
  const ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  MemoryFile file(Join({Audio(200), Id3v1({.title = "Caf\xE9"})}));
  FileTags tags(&file, true);
  ASSERT_EQ(0, tags.Commit(true));
  EXPECT_EQ(Join({Audio(200), Id3v1({.title = "Caf\xE9"})}), file.bytes);
}

TEST(Id3v1TextWin32, RegressionFieldIsNotCutInsideACharacter) {
  struct Row {
    uint32_t codePage;
    std::string title;  // UTF-8, put as text
    std::string field;  // what the 30-byte field holds
    const char* why;
  };
  const Row rows[] = {
      {platform::kCodePageUtf8, std::string(29, 'a') + "\xC3\xA9", std::string(29, 'a'),
       "UTF-8: 29 letters and a two-byte character, which does not fit whole"},
      {platform::kCodePageUtf8, std::string(28, 'a') + "\xC3\xA9", std::string(28, 'a') + "\xC3\xA9",
       "UTF-8: 28 letters and a two-byte character, which fits"},
      {932, std::string(29, 'a') + "\xE6\x97\xA5", std::string(29, 'a'),
       "Shift-JIS: a two-byte character that does not fit whole"},
      {932, std::string(28, 'a') + "\xE6\x97\xA5", std::string(28, 'a') + "\x93\xFA",
       "Shift-JIS: a two-byte character that fits"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const ScopedAnsiCodePage pin(row.codePage);
    MemoryFile file(Audio(200));
    FileTags tags(&file, true);
    tags.PutText(u"Title", row.title.c_str(), true);
    ASSERT_EQ(0, tags.Commit(true));
    EXPECT_EQ(Join({Audio(200), Id3v1({.title = row.field})}), file.bytes);
  }
}

}  // namespace
}  // namespace orvane::tags
