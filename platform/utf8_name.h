// File names and other system text given as UTF-8 (the programs' arguments)
// as the UTF-16 names that ByteFile and the wide system calls take, and back,
// over the full codec of unicode.h. Tag text has its own codec
// (text_convert.h), which takes at most three bytes a step; a name needs
// every character.
#pragma once

#include <string>
#include <string_view>

#include "platform/unicode.h"

namespace orvane::platform {

// A four-byte sequence becomes a surrogate pair. A byte that starts or
// continues no valid sequence (a name in another character set) becomes the
// lone surrogate U+DC00 + byte (U+DC80-U+DCFF), so that it stays apart from
// every real character. Throws std::bad_alloc.
std::u16string Utf8NameToWide(std::string_view utf8);

// The way back: a pair becomes one four-byte sequence and a lone
// U+DC80-U+DCFF its byte again, so that every name Utf8NameToWide made comes
// back byte for byte; any other lone surrogate, which no UTF-8 holds,
// becomes '?', as in WideToAnsiName. Throws std::bad_alloc.
std::string WideNameToUtf8(std::u16string_view wide);

}  // namespace orvane::platform
