// The full UTF-8 decoder for file names: portable, written by the tables of
// well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf8_name.h"

namespace orvane::platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of the well-formed sequence at text[at], and its length; 0
// when none starts there (a stray byte, an overlong form, a surrogate, a
// value above U+10FFFF, or a sequence cut short).
size_t Decode(std::string_view text, size_t at, char32_t* point) {
  const auto b0 = static_cast<unsigned char>(text[at]);
  size_t length;
  char32_t value;
  char32_t lowest;
  if (b0 < 0x80) {
    *point = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    value = b0 & 0x1F;
    lowest = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    value = b0 & 0x0F;
    lowest = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    value = b0 & 0x07;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (length > text.size() - at) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(b)) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *point = value;
  return length;
}

}  // namespace

bool IsWellFormedUtf8(std::string_view utf8) {
  for (size_t at = 0; at < utf8.size();) {
    char32_t point = 0;
    const size_t length = Decode(utf8, at, &point);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::u16string Utf8NameToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    char32_t point = 0;
    const size_t length = Decode(utf8, at, &point);
    if (length == 0) {
      out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(utf8[at])));
      ++at;
      continue;
    }
    if (point < 0x10000) {
      out.push_back(static_cast<char16_t>(point));
    } else {
      const char32_t v = point - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
    at += length;
  }
  return out;
}

}  // namespace orvane::platform
