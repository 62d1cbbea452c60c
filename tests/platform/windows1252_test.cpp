// The portable Windows-1252 table, against the system's own conversion of
// that code page (iconv on POSIX, the code-page calls on Windows) for every
// byte and every UTF-16 unit.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/text_convert.h"
#include "platform/windows1252.h"
#include "tests/platform/hex.h"

namespace orvane::platform {
namespace {

using test_support::Hex;

TEST(Windows1252, Table) {
  struct Row {
    std::string bytes;
    std::u16string wide;
    const char* why;
  };
  const Row rows[] = {
      {"", u"", "empty"},
      {"caf\xE9", u"caf\u00E9", "Latin-1 letter"},
      {"\x80", u"\u20AC", "the euro sign, outside Latin-1"},
      {"\x8A\x9F", u"\u0160\u0178", "letters of the 0x80 row"},
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D",
       "undefined: the C1 unit, as Windows"},
      {"\xA0\xFF", u"\u00A0\u00FF", "ends of the Latin-1 half"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Hex(row.wide), Hex(Windows1252ToWide(row.bytes.c_str())));
    EXPECT_EQ(Hex(row.bytes), Hex(WideToWindows1252(row.wide.c_str())));
  }
  EXPECT_EQ("?", WideToWindows1252(u"\u4E2D"));     // not in the code page
  EXPECT_EQ("?", WideToWindows1252(u"\u0080"));     // the C1 unit of a defined byte
  EXPECT_EQ("?", WideToWindows1252(u"\u0100"));     // no best fit to 'A'
  EXPECT_EQ("??", WideToWindows1252(u"\xD83D\xDE00"));  // one '?' a unit
}

TEST(Windows1252, AgreesWithTheSystemForEveryByte) {
  const ScopedAnsiCodePage pin(kCodePageWindows1252);
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Hex(AnsiToWide(all.c_str())), Hex(Windows1252ToWide(all.c_str())));
  const std::u16string wide = Windows1252ToWide(all.c_str());
  EXPECT_EQ(Hex(all), Hex(WideToWindows1252(wide.c_str())));  // every byte comes back
}

TEST(Windows1252, AgreesWithTheSystemForEveryUnit) {
  const ScopedAnsiCodePage pin(kCodePageWindows1252);
  std::u16string all;
  for (unsigned u = 1; u <= 0xFFFF; ++u) all.push_back(static_cast<char16_t>(u));
  EXPECT_EQ(WideToAnsi(all.c_str()), WideToWindows1252(all.c_str()));
}

}  // namespace
}  // namespace orvane::platform
