// Text for the orvane-tags output: JSON strings and hex dumps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::tags_tool {

// A JSON string literal, quotes included, for UTF-16 text: UTF-8 for every
// character, surrogate pairs joined; short escapes for '"', '\\' and the
// common controls, \u00XX for the other controls, \uXXXX for a lone
// surrogate (which UTF-8 cannot carry).
std::string JsonString(std::u16string_view text);

// The bytes in lower-case hex, two digits each, nothing between.
std::string Hex(const uint8_t* bytes, int32_t count);

}  // namespace orvane::tags_tool
