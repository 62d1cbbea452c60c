// POSIX: the locale's character set stands for the ANSI code page. The test
// program never calls setlocale, so it runs in the plain C locale, which
// counts as UTF-8.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/code_page.h"
#include "platform/text_convert.h"

namespace orvane::platform {
namespace {

TEST(CodePagePosix, PlainCLocaleCountsAsUtf8) {
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  EXPECT_EQ(WideToAnsi(u"caf\u00E9 \u20AC"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(AnsiToWide("caf\xC3\xA9 \xE2\x82\xAC"), u"caf\u00E9 \u20AC");
  EXPECT_EQ(AnsiToWide("caf\xE9"), u"caf\uFFFD");  // a 1252 byte is no UTF-8
}

// iconv refuses what a set cannot hold; the conversion substitutes and goes on.
TEST(CodePagePosix, UnconvertibleUnitsInUtf8BecomeTheDefaultCharacter) {
  ScopedAnsiCodePage pin(kCodePageUtf8);
  EXPECT_EQ(WideToAnsi(u"a\xDC00" "b"), "a?b");  // lone low surrogate
  EXPECT_EQ(WideToAnsi(u"a\xD800"), "a?");       // lone high surrogate at the end
  EXPECT_EQ(WideToAnsi(u"\xD800\xD800\xDC00"), "?\xF0\x90\x80\x80");  // then a good pair
  EXPECT_EQ(AnsiToWide("a\xE2\x82"), u"a\uFFFD\uFFFD");  // a sequence cut short
}

// A code page that iconv does not know falls back to UTF-8 rather than to
// nothing.
TEST(CodePagePosix, UnknownCodePageFallsBackToUtf8) {
  ScopedAnsiCodePage pin(4242);
  EXPECT_EQ(WideToAnsi(u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(AnsiToWide("\xC3\xA9"), u"\u00E9");
}

}  // namespace
}  // namespace orvane::platform
