// The ANSI conversions with a pinned code page (Windows-1252 and UTF-8), the
// chained conversions, and the null and empty inputs. The same expectations
// hold on Windows and on POSIX.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/text_convert.h"
#include "tests/platform/hex.h"

namespace orvane::platform {
namespace {

using test_support::Hex;

// Each pin replaces the ANSI code page and restores the previous one when it leaves scope, so
// nested pins unwind like a stack. With no pin, the active code page applies.
TEST(CodePage, PinIsScopedAndNests) {
  EXPECT_EQ(AnsiCodePage(), kCodePageActive);
  {
    ScopedAnsiCodePage outer(kCodePageWindows1252);
    EXPECT_EQ(AnsiCodePage(), kCodePageWindows1252);
    {
      ScopedAnsiCodePage inner(kCodePageUtf8);
      EXPECT_EQ(AnsiCodePage(), kCodePageUtf8);
    }
    EXPECT_EQ(AnsiCodePage(), kCodePageWindows1252);
  }
  EXPECT_EQ(AnsiCodePage(), kCodePageActive);
}

// Under each pinned code page, null and empty inputs yield empty strings.
TEST(CodePage, NullAndEmptyInputsGiveEmptyStrings) {
  for (const uint32_t codePage : {kCodePageActive, kCodePageWindows1252, kCodePageUtf8}) {
    ScopedAnsiCodePage pin(codePage);
    EXPECT_EQ(WideToAnsi(nullptr), "");
    EXPECT_EQ(AnsiToWide(nullptr), u"");
    EXPECT_EQ(AnsiToUtf8(nullptr), "");
    EXPECT_EQ(WideToAnsi(u""), "");
    EXPECT_EQ(AnsiToWide(""), u"");
    EXPECT_EQ(AnsiToUtf8(""), "");
    EXPECT_EQ(Utf8ToAnsi(""), "");
  }
}

// The strings start at 1 because 0 would end the C strings early. Bytes below 0x80 encode the same
// in all three code pages.
TEST(CodePage, AsciiPassesThroughEveryConversion) {
  std::string ascii;
  std::u16string wide;
  for (int c = 1; c < 0x80; ++c) {
    ascii.push_back(static_cast<char>(c));
    wide.push_back(static_cast<char16_t>(c));
  }
  for (const uint32_t codePage : {kCodePageActive, kCodePageWindows1252, kCodePageUtf8}) {
    ScopedAnsiCodePage pin(codePage);
    EXPECT_EQ(WideToAnsi(wide.c_str()), ascii) << codePage;
    EXPECT_EQ(AnsiToWide(ascii.c_str()), wide) << codePage;
    EXPECT_EQ(AnsiToUtf8(ascii.c_str()), ascii) << codePage;
    EXPECT_EQ(Utf8ToAnsi(ascii.c_str()), ascii) << codePage;
  }
}

// One conversion case: the code page to pin, the UTF-16 input, the expected bytes, and a label for
// the trace.
struct WideToAnsiRow {
  uint32_t codePage;
  std::u16string wide;
  std::string ansi;
  const char* why;
};

// The rows use the numeric identifiers 1252 and 65001 directly. Under 1252 each unpaired unit, and
// each half of a pair, becomes one '?'. Under 65001 a pair becomes four bytes.
TEST(CodePage, WideToAnsiByCodePage) {
  const WideToAnsiRow cases[] = {
      {1252, u"caf\u00E9", "caf\xE9", "1252: a Latin-1 letter"},
      {1252, u"\u20AC", "\x80", "1252: the euro sign"},
      {1252, u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", "undefined in 1252: kept"},
      {1252, u"a\u4E2Db", "a?b", "not in 1252: the default character"},
      {1252, u"\u0100", "?", "no best fit to 'A'"},
      {1252, u"\uFF0F", "?", "full-width solidus: no best fit to '/'"},
      {1252, u"\xD83D\xDE00", "??", "a pair: one '?' per unit"},
      {1252, u"x\xDC00y", "x?y", "lone low surrogate"},
      {1252, u"x\xD800", "x?", "lone high surrogate at the end"},
      {65001, u"caf\u00E9", "caf\xC3\xA9", "UTF-8: two bytes"},
      {65001, u"\u20AC\u20AC\u20AC", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
       "3 bytes a unit: more than 2n"},
      {65001, u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "the code page joins a pair"},
      {65001, u"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87", "UTF-8: Chinese, three bytes each"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ScopedAnsiCodePage pin(c.codePage);
    // Comparing through Hex makes a failure print the bytes that differ.
    EXPECT_EQ(Hex(WideToAnsi(c.wide.c_str())), Hex(c.ansi));
  }
}

struct AnsiToWideRow {
  uint32_t codePage;
  std::string ansi;
  std::u16string wide;
  const char* why;
};

// Under 65001 an invalid byte becomes U+FFFD and decoding carries on with the next byte. For
// example, "a\xFF" "b" gives a, U+FFFD, b.
TEST(CodePage, AnsiToWideByCodePage) {
  const AnsiToWideRow cases[] = {
      {1252, "caf\xE9", u"caf\u00E9", "1252: a Latin-1 letter"},
      {1252, "\x80\x9F\xFF", u"\u20AC\u0178\u00FF", "1252: the 0x80 row and the last byte"},
      {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D", "undefined: same C1 unit"},
      {65001, "caf\xC3\xA9", u"caf\u00E9", "UTF-8: two bytes"},
      {65001, "\xF0\x9F\x98\x80", u"\xD83D\xDE00", "a pair from four bytes"},
      {65001, "a\xFF" "b", u"a\uFFFD" "b", "no UTF-8 byte: U+FFFD, then on"},
      {65001, "\xE9t\xE9", u"\uFFFDt\uFFFD", "1252 text read as UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ScopedAnsiCodePage pin(c.codePage);
    EXPECT_EQ(Hex(AnsiToWide(c.ansi.c_str())), Hex(c.wide));
  }
}

// Every byte of Windows-1252 is one unit and comes back as itself.
TEST(CodePage, Windows1252RoundTripsEveryByte) {
  // The loop starts at 1 because 0 would end the string. Every other byte, including the five
  // undefined ones, must map to exactly one unit and come back unchanged through both the UTF-16
  // and the UTF-8 paths.
  ScopedAnsiCodePage pin(kCodePageWindows1252);
  for (int b = 1; b < 256; ++b) {
    const char text[] = {static_cast<char>(b), 0};
    const std::u16string wide = AnsiToWide(text);
    ASSERT_EQ(wide.size(), 1u) << b;
    EXPECT_EQ(Hex(WideToAnsi(wide.c_str())), Hex(text)) << b;
    EXPECT_EQ(Hex(Utf8ToAnsi(AnsiToUtf8(text).c_str())), Hex(text)) << b;
  }
}

// The whole text comes back, however full the worst-case buffer gets.
TEST(CodePage, ResultsHoldTheWholeText) {
  // Long inputs check that no result is cut short. In UTF-8 a euro sign takes 3 bytes, so 1000
  // units need 3000 bytes.
  for (const uint32_t codePage : {kCodePageWindows1252, kCodePageUtf8}) {
    ScopedAnsiCodePage pin(codePage);
    const std::string ansi(5000, 'q');
    const std::u16string wide(5000, u'q');
    EXPECT_EQ(AnsiToWide(ansi.c_str()), wide);
    EXPECT_EQ(WideToAnsi(wide.c_str()), ansi);
    EXPECT_EQ(AnsiToWide("a"), u"a");  // one byte, one unit, and the terminator
  }
  ScopedAnsiCodePage pin(kCodePageUtf8);
  const std::u16string euros(1000, u'\u20AC');
  EXPECT_EQ(WideToAnsi(euros.c_str()).size(), 3000u);
}

TEST(CodePage, ChainedConversions) {
  ScopedAnsiCodePage pin(kCodePageWindows1252);
  // Under 1252, 0xE9 becomes C3 A9 and 0x80 becomes the euro sign E2 82 AC.
  EXPECT_EQ(Hex(AnsiToUtf8("caf\xE9 \x80")), Hex("caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_EQ(Hex(Utf8ToAnsi("caf\xC3\xA9 \xE2\x82\xAC")), Hex("caf\xE9 \x80"));
  EXPECT_EQ(Hex(Utf8ToAnsi("\xE4\xB8\xAD")), Hex("?"));  // not in 1252
  // This pin nests inside the 1252 pin. Under UTF-8, both conversions leave valid UTF-8 unchanged.
  ScopedAnsiCodePage utf8(kCodePageUtf8);
  EXPECT_EQ(Hex(AnsiToUtf8("caf\xC3\xA9")), Hex("caf\xC3\xA9"));
  EXPECT_EQ(Hex(Utf8ToAnsi("caf\xC3\xA9")), Hex("caf\xC3\xA9"));
}

}  // namespace
}  // namespace orvane::platform
