// File names given as UTF-8 (the programs' arguments) as the UTF-16 names
// that ByteFile takes, and the test for well-formed UTF-8 that the same
// decoder gives. Tag text has its own codec (text_convert.h), which takes at
// most three bytes a step; a name needs every character.
#pragma once

#include <string>
#include <string_view>

namespace orvane::platform {

// A full UTF-8 decoder: a four-byte sequence becomes a surrogate pair. A byte
// that starts or continues no valid sequence (a name in another character
// set) becomes the lone surrogate U+DC00 + byte (U+DC80-U+DCFF), so that it
// stays apart from every real character. Throws std::bad_alloc.
std::u16string Utf8NameToWide(std::string_view utf8);

// True when every byte of utf8 belongs to a well-formed sequence: shortest
// forms only, no surrogate code points, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view utf8);

}  // namespace orvane::platform
