// The one full codec between UTF-8 and UTF-16, for everything but the tag
// component's values (text_convert.h's step-table codec, which takes at most
// three bytes a step): every character up to U+10FFFF, a four-byte sequence
// as a surrogate pair and a pair as one four-byte sequence. The programs'
// arguments and messages, file names, JSON and the ANSI conversions of a
// UTF-8 locale all go through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// True for U+D800-U+DFFF, which UTF-16 spends on its pairs.
constexpr bool IsSurrogate(char32_t point) { return point >= 0xD800 && point <= 0xDFFF; }
constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point of the well-formed sequence that starts at text[at]
// (at < text.size()) into *point, and its length in bytes; 0 when none
// starts there: a stray continuation byte, an overlong form, a surrogate, a
// value above U+10FFFF or a sequence cut short. Never reads past the view.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* point);

// The code point at text[at] (at < text.size()) into *point, and the units
// it takes: 2 for a high surrogate followed by a low one, else 1 (a lone
// surrogate is its own value).
size_t DecodeUtf16(std::u16string_view text, size_t at, char32_t* point);

// Writes the UTF-8 form of point (at most U+10FFFF; a lone surrogate gets the
// three bytes its value gives, so callers decide whether to pass one) into
// out and returns its length, 1 to 4.
size_t EncodeUtf8(char32_t point, char out[4]);

// Appends point as one unit, or above U+FFFF as a surrogate pair.
void AppendUtf16(char32_t point, std::u16string* out);

// True when every byte of utf8 belongs to a well-formed sequence.
bool IsWellFormedUtf8(std::string_view utf8);

// UTF-8 text as UTF-16; a byte that starts no well-formed sequence becomes
// U+FFFD. Throws std::bad_alloc.
std::u16string Utf8TextToWide(std::string_view utf8);

// The one loop from UTF-8 to UTF-16 under Utf8TextToWide and the file names'
// Utf8NameToWide: each well-formed sequence appended as its character, each
// byte that starts none handed to badByte, which appends what stands for it.
// Throws std::bad_alloc.
std::u16string ConvertUtf8ToWide(std::string_view utf8,
                                 void (*badByte)(unsigned char byte, std::u16string* out));

// UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD. Throws
// std::bad_alloc.
std::string WideTextToUtf8(std::u16string_view wide);

// The one loop from UTF-16 to UTF-8 under WideTextToUtf8 and the file names'
// WideNameToUtf8: every pair and every other unit encoded as its character,
// each lone surrogate handed to loneSurrogate, which appends what stands for
// it. Throws std::bad_alloc.
std::string ConvertWideToUtf8(std::u16string_view wide,
                              void (*loneSurrogate)(char32_t unit, std::string* out));

}  // namespace orvane::platform
