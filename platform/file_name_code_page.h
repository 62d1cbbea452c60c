// File names between the ANSI code page (the host's path, and what the
// system's file calls take) and the UTF-16 that the file interface keeps.
// Tag texts do not go through these: they keep the conversions of
// text_convert.h.
#pragma once

#include <string>

namespace orvane::platform {

// An ANSI file name as UTF-16; null gives u"". On Windows the system's
// conversion, as AnsiToWide. On POSIX a file name is any string of bytes:
// a byte 0x80-0xFF that does not decode in the locale's set becomes the lone
// surrogate U+DC00 + byte (U+DC80-U+DCFF), which no character uses, so that
// WideToAnsiName gives the same bytes back for every name. Throws
// std::bad_alloc.
std::u16string AnsiNameToWide(const char* name);
// A UTF-16 file name in the ANSI code page; null gives "". On POSIX a lone
// U+DC80-U+DCFF becomes its byte again; a character the locale's set lacks
// becomes '?', as in WideToAnsi. Throws std::bad_alloc.
std::string WideToAnsiName(const char16_t* name);

}  // namespace orvane::platform
