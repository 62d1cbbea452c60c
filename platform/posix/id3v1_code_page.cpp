// ID3v1 text on POSIX: Windows-1252, by the portable table, whatever the
// locale and whatever code page a test pinned for the ANSI conversions.
#include "platform/id3v1_code_page.h"
#include "platform/windows1252.h"

namespace orvane::platform {

std::u16string Id3v1TextToWide(const char* text) {
  return text == nullptr ? std::u16string() : Windows1252ToWide(text);
}

std::string WideToId3v1Text(const char16_t* text) {
  return text == nullptr ? std::string() : WideToWindows1252(text);
}

}  // namespace orvane::platform
