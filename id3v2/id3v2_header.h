// The 10-byte header of an ID3v2 tag at the start of a file, read from its
// bytes: enough to say that a tag is there, which version and how long,
// without TagLib reading the tag.
#pragma once

#include <cstdint>

namespace orvane::id3v2 {

inline constexpr int32_t kId3v2HeaderBytes = 10;

struct Id3v2Header {
  int32_t major = 0;     // 2, 3 or 4 in files out there
  int32_t revision = 0;
  uint8_t flags = 0;
  int32_t tagBytes = 0;  // the whole tag: header, body and a v2.4 footer
};

// Parses 10 bytes: "ID3", a major version and a revision below 0xFF, flags,
// and four size bytes below 0x80 (seven bits each). False when they are no
// such header.
bool ParseId3v2Header(const uint8_t* bytes, Id3v2Header* out);

}  // namespace orvane::id3v2
