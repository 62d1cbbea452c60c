// Windows-1252, the code page that ID3v1 text out there is written in, as a
// table: portable, so that every system reads and writes it the same way,
// whatever its locale.
#pragma once

#include <string>

namespace orvane::platform {

// Bytes up to the first zero byte, as UTF-16. Every byte maps: the five that
// Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) become the C1 controls of
// the same value, as Windows maps them. text must not be null. Throws
// std::bad_alloc.
std::u16string Windows1252ToWide(const char* text);

// UTF-16 up to the first zero unit, as Windows-1252 bytes. A unit that the
// code page lacks (a surrogate included) becomes '?', never a look-alike.
// text must not be null. Throws std::bad_alloc.
std::string WideToWindows1252(const char16_t* text);

}  // namespace orvane::platform
