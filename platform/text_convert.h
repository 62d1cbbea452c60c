// Conversions between UTF-16, UTF-8 and the ANSI code page. Each takes a
// zero-terminated string and returns a new one owned by the caller.
//
// The UTF-8 codec of the tag values (utf8.cpp) is portable and covers one- to
// three-byte steps; the code-page pair goes through the platform
// (win32/code_page.cpp / posix/code_page.cpp); the two chained conversions
// take their UTF-8 side from the full codec of unicode.h.
#pragma once

#include <string>

namespace orvane::platform {

// UTF-16 to the ANSI code page; units the code page lacks become its default
// character ('?'), never a best-fit look-alike. Null gives "". Throws
// std::bad_alloc when memory cannot be had, as every conversion here does.
std::string WideToAnsi(const char16_t* text);
// ANSI code page to UTF-16; a byte that is no character of the code page
// becomes U+FFFD (its C1 unit for the five holes of Windows-1252). Null gives u"".
std::u16string AnsiToWide(const char* text);
// UTF-8 to UTF-16 by the one-to-three-byte step table; never rejects input and
// never reads past the terminator (a step that the terminator cuts short
// yields nothing). text must not be null.
std::u16string Utf8ToWide(const char* text);
// UTF-16 to UTF-8, each unit by itself (surrogates become three bytes each).
// text must not be null.
std::string WideToUtf8(const char16_t* text);
// UTF-8 to ANSI through UTF-16, every character (a four-byte sequence is one
// character, not the step table's garbage); a byte that starts no
// well-formed sequence is taken as U+FFFD. text must not be null.
std::string Utf8ToAnsi(const char* text);
// ANSI to UTF-8 through UTF-16; a character beyond U+FFFF becomes one
// four-byte sequence, so the result is well-formed UTF-8. Null gives "".
std::string AnsiToUtf8(const char* text);

}  // namespace orvane::platform
