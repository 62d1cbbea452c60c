/*
 * Parses a Lyrics3 v2.00 trailer's marker and its six-digit size, and checks a block's opening
 * marker; a size too small to hold "LYRICSBEGIN" is refused.
 */
#include "tags/lyrics3_block.h"

#include <cstring>

namespace orvane::tags {

namespace {

constexpr int32_t kSizeDigits = 6;
constexpr char kEndMarker[] = "LYRICS200";
constexpr char kBeginMarker[] = "LYRICSBEGIN";

}  // namespace

bool IsLyrics3Trailer(const uint8_t* trailer) {
  return std::memcmp(trailer + kSizeDigits, kEndMarker, sizeof kEndMarker - 1) == 0;
}

int32_t Lyrics3BlockBytes(const uint8_t* trailer) {
  int32_t size = 0;
  for (int32_t i = 0; i < kSizeDigits; ++i) {
    if (trailer[i] < '0' || trailer[i] > '9') return -1;
    size = size * 10 + (trailer[i] - '0');
  }
  if (size < kLyrics3BeginBytes) return -1;
  // Digits "000100" give 115, since the size leaves out the trailer's own 15 bytes.
  return size + kLyrics3TrailerBytes;
}

bool IsLyrics3Begin(const uint8_t* bytes) {
  return std::memcmp(bytes, kBeginMarker, sizeof kBeginMarker - 1) == 0;
}

}  // namespace orvane::tags
