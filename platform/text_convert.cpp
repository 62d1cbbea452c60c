// The two chained conversions: UTF-8 and ANSI meet through UTF-16.
#include <string>

#include "platform/text_convert.h"

namespace orvane::platform {

std::string Utf8ToAnsi(const char* text) {
  const std::u16string wide = Utf8ToWide(text);
  return WideToAnsi(wide.c_str());
}

std::string AnsiToUtf8(const char* text) {
  const std::u16string wide = AnsiToWide(text);
  return WideToUtf8(wide.c_str());
}

}  // namespace orvane::platform
