// The 148 genre names that an ID3v1 genre byte indexes.
#pragma once

#include <cstdint>

namespace orvane::tags {

inline constexpr int32_t kGenreCount = 148;

// The names by index, spelled exactly as files and peers expect them
// ("Psychadelic" at 67 included).
extern const char16_t* const kGenreNames[kGenreCount];

}  // namespace orvane::tags
