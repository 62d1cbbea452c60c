// ID3v1 text on POSIX: Windows-1252 whatever the locale's character set (the
// usual UTF-8 included), as the blocks out there are written; the ANSI
// conversions, which name files, keep the locale's set.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/id3v1_code_page.h"
#include "platform/text_convert.h"
#include "tags/file_tags.h"
#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

using platform::kCodePageActive;
using platform::kCodePageUtf8;
using platform::ScopedAnsiCodePage;
using test_support::Audio;
using test_support::Bytes;
using test_support::Id3v1;
using test_support::Join;
using test_support::MemoryFile;

std::string Value(FileTags& tags, const char16_t* name) {
  const TagItem* item = tags.ItemNamed(name);
  return item ? std::string(reinterpret_cast<const char*>(item->value()), item->valueSize())
              : std::string("<none>");
}

// The plain C locale and a pinned UTF-8 both stand for a UTF-8 locale.
class Id3v1TextPosix : public ::testing::TestWithParam<uint32_t> {
 protected:
  ScopedAnsiCodePage pin{GetParam()};
};

TEST_P(Id3v1TextPosix, RegressionLatin1BlockLoadsAsItsCharacters) {
  MemoryFile file(Join({Audio(200), Id3v1({.title = "Caf\xE9", .artist = "\x80uro \xC6sir"})}));
  FileTags tags(&file, true);
  EXPECT_EQ("Caf\xC3\xA9", Value(tags, u"Title"));  // not "Caf\uFFFD", stored for good
  EXPECT_EQ("\xE2\x82\xACuro \xC3\x86sir", Value(tags, u"Artist"));
}

TEST_P(Id3v1TextPosix, RegressionBlockIsWrittenIn1252) {
  MemoryFile file(Audio(200));
  FileTags tags(&file, true);
  tags.PutText(u"Title", "Caf\xC3\xA9", true);
  tags.PutText(u"Artist", "\xE4\xB8\xAD \xE2\x82\xAC", true);  // a character 1252 lacks, the euro
  ASSERT_EQ(0, tags.Commit(true));
  // UTF-8 bytes here would read as "CafÃ©" everywhere else.
  EXPECT_EQ(Join({Audio(200), Id3v1({.title = "Caf\xE9", .artist = "? \x80"})}), file.bytes);
}

TEST_P(Id3v1TextPosix, FileNamesKeepTheLocalesSet) {
  EXPECT_EQ("caf\xC3\xA9", platform::WideToAnsi(u"caf\u00E9"));
  EXPECT_EQ("caf\xE9", platform::WideToId3v1Text(u"caf\u00E9"));
  EXPECT_EQ(u"caf\u00E9", platform::Id3v1TextToWide("caf\xE9"));
}

INSTANTIATE_TEST_SUITE_P(Locales, Id3v1TextPosix, ::testing::Values(kCodePageActive, kCodePageUtf8));

}  // namespace
}  // namespace orvane::tags
