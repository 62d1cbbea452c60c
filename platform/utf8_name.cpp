// File names between UTF-8 and UTF-16: the full codec, with an escape for
// every byte that no well-formed sequence takes.
#include "platform/utf8_name.h"

#include <cstddef>

namespace orvane::platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char32_t kFirstEscape = 0xDC80;
constexpr char32_t kLastEscape = 0xDCFF;

}  // namespace

std::u16string Utf8NameToWide(std::string_view utf8) {
  return ConvertUtf8ToWide(utf8, [](unsigned char byte, std::u16string* out) {
    out->push_back(static_cast<char16_t>(kEscapeBase + byte));
  });
}

std::string WideNameToUtf8(std::u16string_view wide) {
  return ConvertWideToUtf8(wide, [](char32_t unit, std::string* out) {
    if (unit >= kFirstEscape && unit <= kLastEscape) {
      out->push_back(static_cast<char>(unit - kEscapeBase));
    } else {
      out->push_back('?');
    }
  });
}

}  // namespace orvane::platform
