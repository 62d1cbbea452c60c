// Windows: the active ANSI code page (CP_ACP), which is 1252 under wine.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/text_convert.h"
#include "win32compat/types.h"

namespace orvane::platform {
namespace {

TEST(CodePageWin32, ActiveCodePageIs1252UnderWine) {
  ASSERT_EQ(GetACP(), 1252u) << "these expectations assume a Western system code page";
  EXPECT_EQ(AnsiCodePage(), kCodePageActive);
  EXPECT_EQ(WideToAnsi(u"caf\u00E9 \u20AC"), "caf\xE9 \x80");
  EXPECT_EQ(AnsiToWide("caf\xE9 \x80"), u"caf\u00E9 \u20AC");
  EXPECT_EQ(WideToAnsi(u"\u4E2D"), "?");
  EXPECT_EQ(AnsiToUtf8("\xE9"), "\xC3\xA9");
}

// Windows' UTF-8 conversion puts U+FFFD for a lone surrogate.
TEST(CodePageWin32, LoneSurrogateInUtf8) {
  ScopedAnsiCodePage pin(kCodePageUtf8);
  EXPECT_EQ(WideToAnsi(u"a\xDC00" "b"), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace orvane::platform
