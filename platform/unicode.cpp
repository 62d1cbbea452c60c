// The full UTF-8/UTF-16 codec, portable, written by the tables of well-formed
// UTF-8.
#include "platform/unicode.h"

namespace orvane::platform {
namespace {

// Continuation bytes have the bit form 10xxxxxx.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

size_t DecodeUtf8(std::string_view text, size_t at, char32_t* point) {
  const auto b0 = static_cast<unsigned char>(text[at]);
  size_t length;
  char32_t value;
  char32_t lowest;
  if (b0 < 0x80) {
    *point = b0;
    return 1;
  }
  // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms; 0xF5 and
  // above, and stray 0x80-0xBF, fall to the final else and return 0.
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
  // The length is checked before any continuation byte is read, so a sequence cut off by the end
  // of the view returns 0 and nothing past the view is read.
  if (length > text.size() - at) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(b)) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 gives 0xD800, a
  // surrogate; F4 90 80 80 gives 0x110000. All three return 0.
  if (value < lowest || value > 0x10FFFF || IsSurrogate(value)) return 0;
  *point = value;
  return length;
}

size_t DecodeUtf16(std::u16string_view text, size_t at, char32_t* point) {
  const char32_t unit = text[at];
  // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A high surrogate at the end, or
  // one followed by anything but a low surrogate, falls through as a single unit.
  if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
    *point = 0x10000 + ((unit - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00);
    return 2;
  }
  *point = unit;
  return 1;
}

size_t EncodeUtf8(char32_t point, char out[4]) {
  if (point < 0x80) {
    out[0] = static_cast<char>(point);
    return 1;
  }
  if (point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (point >> 6));
    out[1] = static_cast<char>(0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (point >> 12));
    out[1] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (point >> 18));
  out[1] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (point & 0x3F));
  return 4;
}

void AppendUtf16(char32_t point, std::u16string* out) {
  if (point < 0x10000) {
    out->push_back(static_cast<char16_t>(point));
    return;
  }
  // Example: U+1F600 gives v = 0xF600, so the units are D83D and DE00.
  const char32_t v = point - 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

bool IsWellFormedUtf8(std::string_view utf8) {
  for (size_t at = 0; at < utf8.size();) {
    char32_t point = 0;
    const size_t length = DecodeUtf8(utf8, at, &point);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::u16string ConvertUtf8ToWide(std::string_view utf8,
                                 void (*badByte)(unsigned char byte, std::u16string* out)) {
  std::u16string out;
  // A four-byte sequence yields two units and a shorter one yields at most one, so the reserve
  // fits unless badByte appends more than one unit.
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    char32_t point = 0;
    const size_t length = DecodeUtf8(utf8, at, &point);
    if (length == 0) {
      badByte(static_cast<unsigned char>(utf8[at]), &out);
      // Moving on by one byte gives the next byte its own try: for E2 82 41, both E2 and 82 go to
      // badByte, then 41 decodes as 'A'.
      ++at;
    } else {
      AppendUtf16(point, &out);
      at += length;
    }
  }
  return out;
}

std::u16string Utf8TextToWide(std::string_view utf8) {
  return ConvertUtf8ToWide(utf8, [](unsigned char, std::u16string* out) {
    out->push_back(static_cast<char16_t>(kReplacementCharacter));
  });
}

std::string ConvertWideToUtf8(std::u16string_view wide,
                              void (*loneSurrogate)(char32_t unit, std::string* out)) {
  std::string out;
  out.reserve(wide.size());
  char bytes[4];
  for (size_t at = 0; at < wide.size();) {
    char32_t point = 0;
    at += DecodeUtf16(wide, at, &point);
    // DecodeUtf16 already joined every valid pair, so only lone surrogates reach this branch.
    if (IsSurrogate(point)) {
      loneSurrogate(point, &out);
    } else {
      out.append(bytes, EncodeUtf8(point, bytes));
    }
  }
  return out;
}

std::string WideTextToUtf8(std::u16string_view wide) {
  return ConvertWideToUtf8(wide, [](char32_t, std::string* out) {
    char bytes[4];
    // U+FFFD is three bytes in UTF-8, EF BF BD.
    out->append(bytes, EncodeUtf8(kReplacementCharacter, bytes));
  });
}

}  // namespace orvane::platform
