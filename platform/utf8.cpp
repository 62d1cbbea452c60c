// The UTF-8 codec: portable, by the one-to-three-byte step table. It never
// rejects input; malformed bytes still yield units, so that text read from
// any tag decodes to something and re-encodes the same way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text_convert.h"

namespace orvane::platform {
namespace {

// The step that starts at p (p[0] != 0): its length and the unit it yields.
// A step that the terminator cuts short yields nothing (false), so both passes
// stop there and never read past the terminator.
bool NextStep(const unsigned char* p, size_t* length, char16_t* unit) {
  const unsigned b0 = p[0];
  if (b0 < 0x80) {
    *length = 1;
    *unit = static_cast<char16_t>(b0);
    return true;
  }
  if (p[1] == 0) return false;
  const unsigned b1 = p[1];
  if (b0 < 0xE0) {
    *length = 2;
    *unit = static_cast<char16_t>(((b0 & 0x3F) << 6) | (b1 & 0x3F));
    return true;
  }
  if (p[2] == 0) return false;
  const unsigned b2 = p[2];
  *length = 3;
  *unit = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
  return true;
}

}  // namespace

std::u16string Utf8ToWide(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t count = 0;
  size_t length = 0;
  char16_t unit = 0;
  for (size_t pos = 0; bytes[pos] != 0 && NextStep(bytes + pos, &length, &unit); pos += length) {
    ++count;
  }
  std::u16string result(count, u'\0');
  size_t written = 0;
  for (size_t pos = 0; written < count && NextStep(bytes + pos, &length, &unit); pos += length) {
    result[written++] = unit;
  }
  return result;
}

std::string WideToUtf8(const char16_t* text) {
  size_t size = 0;
  for (const char16_t* p = text; *p != 0; ++p) {
    size += *p < 0x80 ? 1 : *p < 0x800 ? 2 : 3;
  }
  std::string result(size, '\0');
  size_t out = 0;
  for (const char16_t* p = text; *p != 0; ++p) {
    const unsigned u = *p;
    if (u < 0x80) {
      result[out++] = static_cast<char>(u);
    } else if (u < 0x800) {
      result[out++] = static_cast<char>(0xC0 | (u >> 6));
      result[out++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Surrogates land here too: each half becomes three bytes of its own.
      result[out++] = static_cast<char>(0xE0 | (u >> 12));
      result[out++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      result[out++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return result;
}

}  // namespace orvane::platform
