#include "tags/id3v1_block.h"

#include <cstdio>
#include <cstring>

#include "platform/id3v1_code_page.h"
#include "tags/ascii_case.h"
#include "tags/genre_names.h"

namespace orvane::tags {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace

bool IsId3v1Marker(const uint8_t* block) {
  return block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
}

bool HasId3v1Track(const uint8_t* block) {
  return block[kId3v1ZeroByteAt] == 0 && block[kId3v1TrackAt] != 0;
}

int32_t Id3v1CommentWidth(const uint8_t* block) {
  return HasId3v1Track(block) ? kId3v1CommentWidth : kId3v10CommentWidth;
}

void ClearId3v1(uint8_t* block) {
  std::memset(block, 0, kId3v1Bytes);
  block[0] = 'T';
  block[1] = 'A';
  block[2] = 'G';
}

std::string TrackTextFromByte(uint8_t track) {
  char text[8] = {};
  std::snprintf(text, sizeof text, "%d", static_cast<int>(track));
  return text;
}

uint8_t TrackByteFromText(const char16_t* text) {
  if (text == nullptr) return 0;
  const char16_t* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') {
    negative = *p == u'-';
    ++p;
  }
  // Only the low 8 bits are kept, so the number is accumulated modulo 256:
  // long digit runs cannot overflow and still give the exact low bits.
  uint32_t low = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) low = (low * 10 + static_cast<uint32_t>(*p - u'0')) & 0xFF;
  if (negative) low = (0x100 - low) & 0xFF;
  return static_cast<uint8_t>(low);
}

std::string Id3v1FieldText(const char16_t* text, int32_t width) {
  if (text == nullptr || width <= 0) return std::string();
  return FitWholeCharacters(text, static_cast<size_t>(width), platform::WideToId3v1Text);
}

std::string FitWholeCharacters(const char16_t* text, size_t width, TextEncoder encode) {
  std::string whole = encode(text);
  if (whole.size() <= width) return whole;
  // Encoded one character at a time, which gives the same bytes in every
  // code page that can stand for ANSI (none of them keeps a shift state).
  std::string fitted;
  for (const char16_t* p = text; *p != 0;) {
    const size_t units = IsHighSurrogate(p[0]) && IsLowSurrogate(p[1]) ? 2 : 1;
    const char16_t one[3] = {p[0], units == 2 ? p[1] : u'\0', u'\0'};
    const std::string bytes = encode(one);
    if (bytes.size() > width - fitted.size()) break;
    fitted += bytes;
    p += units;
  }
  return fitted;
}

const char16_t* GenreTextFromByte(uint8_t genre) {
  return genre < kGenreCount ? kGenreNames[genre] : u"Undefined";
}

uint8_t GenreByteFromText(const char16_t* text) {
  if (text == nullptr) return kGenreNone;
  for (int32_t i = 0; i < kGenreCount; ++i) {
    if (EqualsIgnoringAsciiCase(text, kGenreNames[i])) return static_cast<uint8_t>(i);
  }
  return kGenreNone;
}

}  // namespace orvane::tags
