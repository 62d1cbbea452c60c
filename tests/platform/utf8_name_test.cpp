// The full UTF-8 decoder for file names: surrogate pairs for characters
// beyond the Basic Multilingual Plane, and an escape for every byte that no
// well-formed sequence takes.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/text_convert.h"
#include "platform/utf8_name.h"
#include "tests/platform/hex.h"

namespace orvane::platform {
namespace {

using test_support::Hex;

TEST(Utf8NameToWide, Table) {
  struct Row {
    std::string utf8;
    std::u16string wide;
  };
  const Row rows[] = {
      {"", u""},
      {"song.mp3", u"song.mp3"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"song\xF0\x9F\x98\x80.mp3", u"song\xD83D\xDE00.mp3"},  // four bytes: a pair, not 07D8 ...
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},                  // U+10FFFF, the last character
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},      // beyond it: every byte escaped
      {"caf\xE9.mp3", u"caf\xDCE9.mp3"},                      // a Latin-1 name
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                          // overlong '/'
      {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},                // overlong, three bytes
      {"\xED\xA0\xBD", u"\xDCED\xDCA0\xDCBD"},                // an encoded surrogate
      {"\xE2\x82", u"\xDCE2\xDC82"},                          // cut short at the end
      {"\xE2\x82x", u"\xDCE2\xDC82x"},                        // cut short before a letter
      {"\x80x", u"\xDC80x"},                                  // a lone continuation byte
      {"\xFF", u"\xDCFF"},
  };
  for (const Row& row : rows) EXPECT_EQ(Hex(row.wide), Hex(Utf8NameToWide(row.utf8))) << Hex(row.utf8);
}

TEST(Utf8NameToWide, DecodesEveryCharacterAsTheSystemEncodesIt) {
  std::u16string all;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      all.push_back(static_cast<char16_t>(c));
    } else {
      all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  const ScopedAnsiCodePage pin(kCodePageUtf8);
  const std::string utf8 = WideToAnsi(all.c_str());
  ASSERT_GT(utf8.size(), all.size());
  EXPECT_TRUE(Utf8NameToWide(utf8) == all);
}

TEST(IsWellFormedUtf8, Table) {
  struct Row {
    const char* text;
    bool expected;
  };
  const Row rows[] = {
      {"", true},
      {"plain ASCII", true},
      {"Caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},          // U+20AC, three bytes
      {"\xF0\x9F\x98\x80", true},      // U+1F600, four bytes
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF, the last code point
      {"Zo\xEB", false},               // Latin-1 ë
      {"\xC3", false},                 // cut short by the terminator
      {"\xE2\x82", false},             // cut short
      {"\x80", false},                 // a continuation byte first
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong, three bytes
      {"\xF0\x80\x80\xAF", false},     // overlong, four bytes
      {"\xED\xA0\x80", false},         // U+D800, a surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false}, // five-byte form
      {"\xFF\xFE", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsWellFormedUtf8(row.text), row.expected) << row.text;
}

TEST(WideNameToUtf8, Table) {
  struct Row {
    std::u16string input;
    std::string expected;
    const char* why;
  };
  const Row rows[] = {
      {u"", "", "empty"},
      {u"\xD83C\xDFB5 song.wav", "\xF0\x9F\x8E\xB5 song.wav", "a pair becomes one four-byte sequence"},
      {u"caf\xDCE9.mp3", "caf\xE9.mp3", "an escape is its byte again"},
      {u"\xDC80\xDCFF", "\x80\xFF", "the first and last escapes"},
      {u"\xDC7F", "?", "below the escapes: a lone surrogate that no UTF-8 holds"},
      {u"\xD83Dx", "?x", "a lone high surrogate"},
      {u"\xDE00\xD83D", "??", "a pair in the wrong order"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Hex(row.expected), Hex(WideNameToUtf8(row.input)));
  }
}

// Whatever bytes a name holds, it comes back from UTF-16 as it was: every
// name of one or two bytes, and longer ones that mix characters and strays.
TEST(WideNameToUtf8, NamesComeBackByteForByte) {
  std::string name;
  for (int a = 1; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      name.assign(1, static_cast<char>(a));
      if (b != 0) name.push_back(static_cast<char>(b));
      ASSERT_EQ(Hex(name), Hex(WideNameToUtf8(Utf8NameToWide(name))));
    }
  }
  for (const std::string longer : {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E", "\xF0\x9F\x8E\xB5\xB5",
                                   "a\xED\xA0\xBD\xF4\x8F\xBF\xBFz", "\xE9\xF0\x9F\x98\x80\xE9"}) {
    EXPECT_EQ(Hex(longer), Hex(WideNameToUtf8(Utf8NameToWide(longer))));
  }
}

}  // namespace
}  // namespace orvane::platform
