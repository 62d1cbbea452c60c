// The 8-bit code page of ID3v1 text fields. It is kept apart from the ANSI
// conversions (text_convert.h), which also name files: on Windows both are
// the ANSI code page, since programs there write ID3v1 text in it; on POSIX
// ID3v1 text is Windows-1252 whatever the locale, because the blocks out
// there are Latin-1 or 1252, while file names keep the locale's set.
#pragma once

#include <string>

namespace orvane::platform {

// ID3v1 field bytes up to the first zero byte, as UTF-16. Null gives u"".
// Throws std::bad_alloc.
std::u16string Id3v1TextToWide(const char* text);

// UTF-16 as ID3v1 field bytes; a character the code page lacks becomes '?'.
// Null gives "". Throws std::bad_alloc.
std::string WideToId3v1Text(const char16_t* text);

}  // namespace orvane::platform
