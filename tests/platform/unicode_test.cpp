// The full UTF-8/UTF-16 codec: four-byte sequences and surrogate pairs both
// ways, what a malformed byte or a lone surrogate becomes, and the chained
// ANSI conversions that are built on it.
#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/text_convert.h"
#include "tests/platform/hex.h"

namespace orvane::platform {
namespace {

using test_support::Hex;

TEST(Utf8TextToWide, Table) {
  struct Row {
    std::string input;
    std::u16string expected;
    const char* why;
  };
  const Row rows[] = {
      {"", u"", "empty"},
      {"A\xF0\x9F\x8E\xB5" "B", u"A\xD83C\xDFB5" "B", "U+1F3B5 between letters: one pair, B kept"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00", "U+1F600"},
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", "U+10FFFF, the last character"},
      {"\xF0\x90\x80\x80", u"\xD800\xDC00", "U+10000, the first beyond the plane"},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC", "two- and three-byte steps"},
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", "above U+10FFFF: each byte replaced"},
      {"\xED\xA0\xBD", u"\xFFFD\xFFFD\xFFFD", "an encoded surrogate is no character"},
      {"\xC0\xAF", u"\xFFFD\xFFFD", "overlong '/'"},
      {"\xF0\x9F\x8E" "B", u"\xFFFD\xFFFD\xFFFD" "B", "cut short before a letter, which stays"},
      {"Zo\xEB", u"Zo\xFFFD", "Latin-1, cut short by the end"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Hex(row.expected), Hex(Utf8TextToWide(row.input)));
  }
}

TEST(WideTextToUtf8, Table) {
  struct Row {
    std::u16string input;
    std::string expected;
    const char* why;
  };
  const Row rows[] = {
      {u"", "", "empty"},
      {u"A\xD83C\xDFB5" "B", "A\xF0\x9F\x8E\xB5" "B", "a pair becomes one four-byte sequence"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF", "U+10FFFF"},
      {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC", "two and three bytes"},
      {u"\xD83D", "\xEF\xBF\xBD", "a lone high surrogate becomes U+FFFD"},
      {u"\xDE00x", "\xEF\xBF\xBDx", "a lone low surrogate becomes U+FFFD"},
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", "a pair in the wrong order is two lone halves"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Hex(row.expected), Hex(WideTextToUtf8(row.input)));
  }
}

// Every character there is, one after another, through both directions.
TEST(FullCodec, EveryCharacterRoundTrips) {
  std::u16string wide;
  std::string utf8;
  char bytes[4];
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (IsSurrogate(c)) continue;
    AppendUtf16(c, &wide);
    utf8.append(bytes, EncodeUtf8(c, bytes));
  }
  EXPECT_TRUE(IsWellFormedUtf8(utf8));
  EXPECT_TRUE(Utf8TextToWide(utf8) == wide);
  EXPECT_TRUE(WideTextToUtf8(wide) == utf8);
}

TEST(DecodeUtf8, NeverReadsPastTheView) {
  struct Row {
    std::string input;
    size_t viewBytes;
    size_t expectedLength;
    const char* why;
  };
  const Row rows[] = {
      {"\xF0\x9F\x8E\xB5", 4, 4, "the whole sequence in view"},
      {"\xF0\x9F\x8E\xB5", 3, 0, "its last byte outside the view"},
      {"\xE2\x82\xAC", 2, 0, "three bytes, two in view"},
      {"\xC3\xA9", 1, 0, "two bytes, one in view"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    char32_t point = 0x12345;
    EXPECT_EQ(row.expectedLength, DecodeUtf8(std::string_view(row.input.data(), row.viewBytes), 0, &point));
  }
}

// The chained conversions serve names and texts that the programs take from
// their users: a character beyond U+FFFF goes to the ANSI code page and back
// as itself. By the step table it became garbage and took the next letter.
TEST(ChainedConversions, CharactersBeyondThePlaneSurviveTheRoundTrip) {
  struct Row {
    uint32_t codePage;
    std::string utf8;
    std::string ansi;
    const char* why;
  };
  const Row rows[] = {
      {kCodePageUtf8, "A\xF0\x9F\x8E\xB5" "B", "A\xF0\x9F\x8E\xB5" "B", "an emoji in a UTF-8 code page"},
      {kCodePageUtf8, "\xF0\x9F\x8E\xB5 song", "\xF0\x9F\x8E\xB5 song", "an emoji first"},
      {kCodePageWindows1252, "A\xF0\x9F\x8E\xB5" "B", "A??B", "not in 1252: one '?' per unit, B kept"},
      {kCodePageWindows1252, "caf\xC3\xA9", "caf\xE9", "in 1252"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const ScopedAnsiCodePage pin(row.codePage);
    EXPECT_EQ(Hex(row.ansi), Hex(Utf8ToAnsi(row.utf8.c_str())));
    if (row.codePage == kCodePageUtf8) {
      EXPECT_EQ(Hex(row.utf8), Hex(AnsiToUtf8(row.ansi.c_str())));
    }
  }
}

}  // namespace
}  // namespace orvane::platform
