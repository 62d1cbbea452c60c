/*
 * Builds JSON string literals from UTF-16 text and hex dumps from bytes; both use the same
 * lower-case digit table.
 */
#include "apps/tags_tool/show/json.h"

#include "platform/unicode.h"

namespace orvane::tags_tool {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

void AppendUnitEscape(std::string& out, uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

}  // namespace

std::string JsonString(std::u16string_view text) {
  std::string out = "\"";
  char bytes[4];
  for (size_t i = 0; i < text.size();) {
    char32_t point = 0;
    // i advances by what DecodeUtf16 reports it consumed, so a joined surrogate pair moves past
    // both units as one code point.
    i += platform::DecodeUtf16(text, i, &point);
    // continue inside the switch moves on to the next character of the for loop and skips the
    // general path below.
    switch (point) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    // A control character, or a surrogate without its other half (which no
    // UTF-8 holds), as its escape.
    if (point < 0x20 || platform::IsSurrogate(point)) {
      AppendUnitEscape(out, point);
    } else {
      out.append(bytes, platform::EncodeUtf8(point, bytes));
    }
  }
  out += '"';
  return out;
}

std::string Hex(const uint8_t* bytes, int32_t count) {
  std::string out;
  if (count <= 0) return out;
  out.reserve(static_cast<size_t>(count) * 2);
  for (int32_t i = 0; i < count; ++i) {
    // High nibble first, so the byte 0xA5 gives "a5".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

}  // namespace orvane::tags_tool
