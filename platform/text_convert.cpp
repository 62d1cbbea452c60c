// The two chained conversions: UTF-8 and ANSI meet through UTF-16. The UTF-8
// side is the full codec (unicode.h), not the tag values' step table: these
// two serve names and texts that hold any character, and a character beyond
// U+FFFF must survive the round trip as one four-byte sequence.
#include <string>

#include "platform/text_convert.h"
#include "platform/unicode.h"

namespace orvane::platform {

std::string Utf8ToAnsi(const char* text) {
  const std::u16string wide = Utf8TextToWide(text);
  return WideToAnsi(wide.c_str());
}

std::string AnsiToUtf8(const char* text) {
  const std::u16string wide = AnsiToWide(text);
  return WideTextToUtf8(wide);
}

}  // namespace orvane::platform
