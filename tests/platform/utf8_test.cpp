// The portable UTF-8 codec: its step tables, the cut-short tail, and round
// trips of every single unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/text_convert.h"
#include "tests/platform/hex.h"

namespace orvane::platform {
namespace {

using test_support::Hex;

struct WideToUtf8Row {
  std::u16string wide;
  std::string utf8;
  const char* why;
};

TEST(WideToUtf8, EncodesEachUnitByTheTable) {
  const WideToUtf8Row cases[] = {
      {u"", "", "empty"},
      {u"abc", "abc", "ASCII"},
      {u"\u007F", "\x7F", "last one-byte unit"},
      {u"\u0080", "\xC2\x80", "first two-byte unit"},
      {u"\u00E9", "\xC3\xA9", "two bytes"},
      {u"\u07FF", "\xDF\xBF", "last two-byte unit"},
      {u"\u0800", "\xE0\xA0\x80", "first three-byte unit"},
      {u"\u20AC", "\xE2\x82\xAC", "three bytes"},
      {u"\uFFFF", "\xEF\xBF\xBF", "the last unit"},
      {u"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80", "a pair stays two three-byte halves"},
      {u"\xDC00x", "\xED\xB0\x80x", "lone low surrogate"},
      {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC", "mixed lengths"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Hex(WideToUtf8(c.wide.c_str())), Hex(c.utf8));
  }
}

struct Utf8ToWideRow {
  const char* utf8;
  std::u16string wide;
  const char* why;
};

TEST(Utf8ToWide, DecodesEachStepByTheTable) {
  const Utf8ToWideRow cases[] = {
      {"", u"", "empty"},
      {"abc", u"abc", "ASCII"},
      {"\xC3\xA9", u"\u00E9", "two bytes"},
      {"\xE2\x82\xAC", u"\u20AC", "three bytes"},
      {"\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00", "surrogate halves come back as units"},
      {"\xA9\x42", u"\u0A42", "a lone continuation byte leads a two-byte step"},
      {"\xF0\x9F\x98\x80\x41", u"\u07D8\u0001", "four-byte form: three bytes, then F0-style rest"},
      {"\xFF\xFF\xFF", u"\xFFFF", "0xFF leads a three-byte step"},
      {"\xC3\x29", u"\u00E9", "the second byte's top bits are dropped, unchecked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Hex(Utf8ToWide(c.utf8)), Hex(c.wide));
  }
}

TEST(Utf8ToWide, OverlongZeroYieldsAUnitZeroInsideTheString) {
  const std::u16string wide = Utf8ToWide("\xC0\x80" "A");
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[1], u'A');
}

// A step that the terminator cuts short yields nothing; the decoder stops at
// the terminator and never reads the bytes after it.
TEST(Utf8ToWide, StopsAtTheTerminatorInsideAStep) {
  struct Row {
    std::string buffer;  // the terminator and what lies beyond it included
    std::u16string wide;
    const char* why;
  };
  const Row cases[] = {
      {std::string("A\xC3\0\x80\x80", 5), u"A", "two-byte step, one byte present"},
      {std::string("\xE2\x82\0\x80\x80", 5), u"", "three-byte step, two present"},
      {std::string("\xE2\0\x80\x80", 4), u"", "three-byte step, one present"},
      {std::string("ab\xA9\0\x42", 5), u"ab", "lone continuation byte at the end"},
      {std::string("\xF0\x9F\x98\x80\0\x41", 6), u"\u07D8", "four-byte form cut before its pair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Hex(Utf8ToWide(c.buffer.data())), Hex(c.wide));
  }
}

// Under AddressSanitizer this shows that nothing past the terminator is read:
// the heap block ends right after it.
TEST(Utf8ToWide, ReadsNothingPastTheTerminatorOfAnExactBlock) {
  for (const char* tail : {"\xC3", "\xE2", "\xE2\x82", "x\xF0\x9F"}) {
    const size_t length = std::char_traits<char>::length(tail);
    auto block = std::make_unique<char[]>(length + 1);
    std::memcpy(block.get(), tail, length + 1);
    const std::u16string wide = Utf8ToWide(block.get());
    EXPECT_LE(wide.size(), 1u) << Hex(std::string(tail));
  }
}

TEST(Utf8ToWide, AsciiPassesUnitForByte) {
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
  const std::u16string wide = Utf8ToWide(ascii.c_str());
  ASSERT_EQ(wide.size(), ascii.size());
  for (size_t i = 0; i < ascii.size(); ++i) EXPECT_EQ(wide[i], static_cast<char16_t>(ascii[i]));
  EXPECT_EQ(WideToUtf8(wide.c_str()), ascii);
}

// Every unit 0x0001-0xFFFF alone, and beside an ASCII neighbour, survives a
// round trip, surrogates included; the encoded length follows the table.
TEST(Utf8RoundTrip, EverySingleUnit) {
  for (uint32_t u = 1; u <= 0xFFFF; ++u) {
    const char16_t text[] = {static_cast<char16_t>(u), u'z', 0};
    const std::string utf8 = WideToUtf8(text);
    const size_t expected = (u < 0x80 ? 1 : u < 0x800 ? 2 : 3) + 1;
    ASSERT_EQ(utf8.size(), expected) << std::hex << u;
    ASSERT_EQ(Utf8ToWide(utf8.c_str()), std::u16string(text)) << std::hex << u;
  }
}

TEST(Utf8RoundTrip, PairsAndLoneSurrogatesTogether) {
  const std::u16string text = u"\xD800\xDC00\xDBFF\xDFFF\xDC00\xD800" "end\xD83D";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text.c_str()).c_str()), text);
}

}  // namespace
}  // namespace orvane::platform
