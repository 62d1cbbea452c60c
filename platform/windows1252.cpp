/*
 * Converts between Windows-1252 bytes and UTF-16 by table. Bytes 0x80-0x9F go through kHigh, and
 * every other byte is the unit of the same value. Decoding stops at the first zero byte. Encoding
 * maps units below 0x80 and from 0xA0 to 0xFF straight back, searches kHigh for the rest, and
 * writes '?' when none matches.
 */
#include "platform/windows1252.h"

#include <cstdint>
#include <string>

namespace orvane::platform {
namespace {

// Bytes 0x80-0x9F; every other byte is the unit of the same value. The five
// undefined bytes map to themselves.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};
constexpr unsigned kHighFirst = 0x80;
constexpr unsigned kHighEnd = 0xA0;
constexpr char kDefaultCharacter = '?';

char16_t ByteToUnit(unsigned byte) {
  return byte >= kHighFirst && byte < kHighEnd ? kHigh[byte - kHighFirst]
                                                : static_cast<char16_t>(byte);
}

char UnitToByte(char16_t unit) {
  // A unit in 0x80-0x9F still goes to the search, because those bytes mean other characters. For
  // example, 0x00E9 returns byte 0xE9 at once, while 0x20AC is found at index 0 and gives 0x80.
  if (unit < kHighFirst || (unit >= kHighEnd && unit <= 0xFF)) return static_cast<char>(unit);
  for (unsigned i = 0; i < kHighEnd - kHighFirst; ++i) {
    if (kHigh[i] == unit) return static_cast<char>(kHighFirst + i);
  }
  return kDefaultCharacter;
}

}  // namespace

std::u16string Windows1252ToWide(const char* text) {
  std::u16string out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    out.push_back(ByteToUnit(*p));
  }
  return out;
}

std::string WideToWindows1252(const char16_t* text) {
  std::string out;
  out.reserve(std::char_traits<char16_t>::length(text));  // a byte per unit
  for (const char16_t* p = text; *p != 0; ++p) out.push_back(UnitToByte(*p));
  return out;
}

}  // namespace orvane::platform
