// POSIX: the locale's character set stands for the ANSI code page. The test
// program never calls setlocale, so it runs in the plain C locale, which
// counts as UTF-8.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/file_name_code_page.h"
#include "platform/posix/code_page_iconv.h"
#include "platform/text_convert.h"
#include "tests/platform/hex.h"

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

// UTF-8 and Windows-1252 are converted without iconv; they must give what
// iconv gives for every unit, every kind of surrogate pair and stray half,
// alone and between other text.
TEST(CodePagePosix, SetsConvertedWithoutIconvMatchIconv) {
  using test_support::Hex;
  std::vector<std::u16string> texts;
  for (char32_t unit = 1; unit <= 0xFFFF; ++unit) {
    texts.push_back(std::u16string(1, static_cast<char16_t>(unit)));
    texts.push_back(u"a" + std::u16string(1, static_cast<char16_t>(unit)) + u"z");
  }
  for (const char16_t high : std::u16string_view(u"\xD800\xD83D\xDBFF")) {
    for (const char16_t low : std::u16string_view(u"\xDC00\xDE00\xDFFF")) {
      texts.push_back({high, low});                    // a pair
      texts.push_back({low, high});                    // halves the wrong way round
      texts.push_back({high, high, low});              // a stray high, then a pair
      texts.push_back({high, low, low});               // a pair, then a stray low
      texts.push_back({u'x', high, u'y', low, u'z'});  // halves apart
    }
  }
  for (const uint32_t codePage : {kCodePageUtf8, kCodePageWindows1252}) {
    ScopedAnsiCodePage pin(codePage);
    const char* charset = codePage == kCodePageUtf8 ? "UTF-8" : "WINDOWS-1252";
    int mismatches = 0;
    for (const std::u16string& text : texts) {
      const std::string ours = WideToAnsi(text.c_str());
      const std::string theirs = WideToAnsiThroughIconv(text.c_str(), charset);
      if (ours != theirs && ++mismatches <= 5) {
        ADD_FAILURE() << charset << " U+" << std::hex << static_cast<unsigned>(text[0])
                      << " (" << text.size() << " units): " << Hex(ours) << " vs iconv "
                      << Hex(theirs);
      }
    }
    EXPECT_EQ(mismatches, 0) << charset;
  }
}

// A code page that iconv does not know falls back to UTF-8 rather than to
// nothing.
TEST(CodePagePosix, UnknownCodePageFallsBackToUtf8) {
  ScopedAnsiCodePage pin(4242);
  EXPECT_EQ(WideToAnsi(u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(AnsiToWide("\xC3\xA9"), u"\u00E9");
}


// File names are bytes on POSIX: a byte that does not decode becomes its own
// lone surrogate U+DC80-U+DCFF and comes back from it; tag texts keep U+FFFD.
TEST(CodePagePosix, FileNamesKeepBytesThatDoNotDecode) {
  using test_support::Hex;
  struct Row {
    uint32_t codePage;
    std::string bytes;
    std::u16string wide;
    const char* why;
  } rows[] = {
      {kCodePageUtf8, "caf\xE9", u"caf\xDCE9", "Latin-1 under UTF-8"},
      {kCodePageUtf8, "caf\xC3\xA9", u"caf\u00E9", "real UTF-8 decodes"},
      {kCodePageUtf8, "\xC3", u"\xDCC3", "cut short"},
      {kCodePageUtf8, "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9", "an encoded surrogate"},
      {kCodePageUtf8, "\xF0\x90\x82\x80", u"\xD800\xDC80", "U+10080 stays one pair"},
      {kCodePageUtf8, "\xC0\xAF", u"\xDCC0\xDCAF", "overlong \"/\" is no \"/\""},
      {kCodePageWindows1252, "caf\xE9\x81", u"caf\u00E9\u0081", "every byte decodes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ScopedAnsiCodePage pin(row.codePage);
    EXPECT_EQ(Hex(AnsiNameToWide(row.bytes.c_str())), Hex(row.wide));
    EXPECT_EQ(Hex(WideToAnsiName(row.wide.c_str())), Hex(row.bytes));
  }
  ScopedAnsiCodePage pin(kCodePageUtf8);
  EXPECT_EQ(AnsiToWide("caf\xE9"), u"caf\uFFFD");  // tag text: the conversion as before
  // Units that stand for no byte: as WideToAnsi does.
  EXPECT_EQ(WideToAnsiName(u"a\xDC41" "b"), "a?b");  // an escape has no byte below 0x80
  EXPECT_EQ(WideToAnsiName(u"a\xD800"), "a?");
  EXPECT_EQ(WideToAnsiName(u"\xD800\xD800\xDC80"), "?\xF0\x90\x82\x80");
  EXPECT_EQ(AnsiNameToWide(nullptr), u"");
  EXPECT_EQ(WideToAnsiName(nullptr), "");
}

// Every string of one and two bytes comes back byte for byte, in UTF-8, in a
// single-byte set and in a multi-byte one where two byte strings may stand
// for the same character (Windows-932).
TEST(CodePagePosix, FileNamesRoundTripEveryShortByteString) {
  for (const uint32_t codePage : {kCodePageUtf8, kCodePageWindows1252, uint32_t{932}}) {
    SCOPED_TRACE(codePage);
    ScopedAnsiCodePage pin(codePage);
    std::vector<std::string> failures;
    char name[3] = {};
    for (int a = 1; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        name[0] = static_cast<char>(a);
        name[1] = static_cast<char>(b);
        const std::u16string wide = AnsiNameToWide(name);
        if (WideToAnsiName(wide.c_str()) != name && failures.size() < 5) {
          failures.push_back(test_support::Hex(name));
        }
      }
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
  }
}

// Conversions keep their descriptors for the next one: a conversion that
// stopped at a sequence cut short must not leave its half character to the
// next conversion in the same set.
TEST(CodePagePosix, AConversionAfterACutShortSequenceStartsAfresh) {
  ScopedAnsiCodePage pin(kCodePageUtf8);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(AnsiToWide("a\xE2\x82"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(AnsiToWide("\xAC"), u"\uFFFD");
    EXPECT_EQ(AnsiToWide("\xE2\x82\xAC"), u"\u20AC");
    EXPECT_EQ(WideToAnsi(u"a\xD800"), "a?");
    EXPECT_EQ(WideToAnsi(u"\xDC00"), "?");
  }
}

// The plug-in may be called from several threads at once; a descriptor
// shared between two conversions would mix their texts.
TEST(CodePagePosix, ConversionsOnManyThreadsAtOnceEachGetTheirOwnResult) {
  ScopedAnsiCodePage pin(kCodePageWindows1252);
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      // Each thread its own text, long enough to take several iconv calls.
      const std::u16string wide(700, static_cast<char16_t>(t % 2 == 0 ? u'\u00E9' : u'\u20AC'));
      const std::string ansi(700, t % 2 == 0 ? '\xE9' : '\x80');
      for (int i = 0; i < kRounds; ++i) {
        if (WideToAnsi(wide.c_str()) != ansi) ++wrong;
        if (AnsiToWide(ansi.c_str()) != wide) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace orvane::platform
