// Text in hexadecimal, one cell a byte or UTF-16 unit, so that a failed
// comparison of encoded text shows exactly which units differ.
#pragma once

#include <cstdio>
#include <string>

namespace orvane::test_support {

// "63 61 C3 A9 " for the bytes of "café" in UTF-8.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  char cell[4];
  for (unsigned char c : bytes) {
    std::snprintf(cell, sizeof cell, "%02X ", c);
    out += cell;
  }
  return out;
}

// "0063 00E9 " for u"cé".
inline std::string Hex(const std::u16string& units) {
  std::string out;
  char cell[6];
  for (char16_t u : units) {
    std::snprintf(cell, sizeof cell, "%04X ", static_cast<unsigned>(u));
    out += cell;
  }
  return out;
}

}  // namespace orvane::test_support
