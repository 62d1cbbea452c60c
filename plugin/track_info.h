// The host's record of a track, handed to Open/OpenEx by pointer. The plug-in
// reads its first fields only; the host may append more.
#pragma once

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

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(TrackInfo) == 28, "the host's record is 28 bytes on 32-bit Windows");
#endif
