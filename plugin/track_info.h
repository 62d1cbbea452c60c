// The host's record of a track, handed to Open/OpenEx by pointer. The plug-in
// reads its first fields only; the host may append more.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct TrackInfo {
  int32_t trackNumber;
  const char* title;    // each text: null or NUL-terminated UTF-8
  const char* artist;
  const char* album;
  const char* genre;    // free text, not a number
  const char* year;
  const char* comment;
};

}  // extern "C"

// The number, then six pointers at pointer alignment: 28 bytes where pointers
// are 4 bytes, 56 where they are 8 (the number padded to 8).
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(TrackInfo) == 28, "the host's record is 28 bytes on 32-bit Windows");
static_assert(offsetof(TrackInfo, title) == 4 && offsetof(TrackInfo, comment) == 24);
#endif
#if defined(_WIN64)
static_assert(sizeof(TrackInfo) == 56, "the host's record is 56 bytes on 64-bit Windows");
static_assert(offsetof(TrackInfo, title) == 8 && offsetof(TrackInfo, comment) == 48);
#endif
