#include "plugin/track_text.h"

#include <cstdint>

#include "platform/text_convert.h"

namespace orvane::plugin {

bool IsWellFormedUtf8(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    uint32_t code = 0;
    uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      more = 1, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3, code = lead & 0x07, smallest = 0x10000;
    } else {
      return false;  // a continuation byte first, or F8..FF
    }
    ++p;
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;  // the terminator included: cut short
      code = code << 6 | (*p & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  }
  return true;
}

std::string TrackTextAsUtf8(const char* text) {
  if (text == nullptr) return std::string();
  if (IsWellFormedUtf8(text)) return text;
  return platform::AnsiToUtf8(text);
}

}  // namespace orvane::plugin
