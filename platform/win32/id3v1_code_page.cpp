// ID3v1 text on Windows: the ANSI code page (or the one a test pinned), in
// which programs there write such fields.
#include "platform/id3v1_code_page.h"
#include "platform/text_convert.h"

namespace orvane::platform {

std::u16string Id3v1TextToWide(const char* text) { return AnsiToWide(text); }

std::string WideToId3v1Text(const char16_t* text) { return WideToAnsi(text); }

}  // namespace orvane::platform
