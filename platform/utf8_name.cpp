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
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    char32_t point = 0;
    const size_t length = DecodeUtf8(utf8, at, &point);
    if (length == 0) {
      out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(utf8[at])));
      ++at;
      continue;
    }
    AppendUtf16(point, &out);
    at += length;
  }
  return out;
}

std::string WideNameToUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  char bytes[4];
  for (size_t at = 0; at < wide.size();) {
    char32_t point = 0;
    at += DecodeUtf16(wide, at, &point);
    if (point >= kFirstEscape && point <= kLastEscape) {
      out.push_back(static_cast<char>(point - kEscapeBase));
    } else if (IsSurrogate(point)) {
      out.push_back('?');
    } else {
      out.append(bytes, EncodeUtf8(point, bytes));
    }
  }
  return out;
}

}  // namespace orvane::platform
