// The Lyrics3 v2.00 block that other taggers put between an APE tag and the
// ID3v1 block: "LYRICSBEGIN", its fields, then a trailer of six decimal
// digits (the bytes from "LYRICSBEGIN" up to the digits) and "LYRICS200".
#pragma once

#include <cstdint>

namespace orvane::tags {

inline constexpr int32_t kLyrics3TrailerBytes = 15;  // six digits and "LYRICS200"
inline constexpr int32_t kLyrics3BeginBytes = 11;    // "LYRICSBEGIN"

// True when the 15 bytes of a trailer end in "LYRICS200".
bool IsLyrics3Trailer(const uint8_t* trailer);
// The whole block's bytes, trailer included, from a trailer; -1 when its
// size is not six decimal digits or too small to hold "LYRICSBEGIN".
int32_t Lyrics3BlockBytes(const uint8_t* trailer);
// True when 11 bytes are "LYRICSBEGIN", the block's first bytes.
bool IsLyrics3Begin(const uint8_t* bytes);

}  // namespace orvane::tags
