/*
 * Checks an ID3v2 header and works out the whole tag's length. That length is the header, plus the
 * body size from four 7-bit size bytes, plus a 10-byte footer when a version 4 header flags one.
 */
#include "id3v2/id3v2_header.h"

namespace orvane::id3v2 {

namespace {

constexpr int kMajorAt = 3;
constexpr int kRevisionAt = 4;
constexpr int kFlagsAt = 5;
constexpr int kSizeAt = 6;
constexpr uint8_t kFlagFooter = 0x10;  // version 4: a 10-byte footer follows the body
constexpr int32_t kFooterBytes = 10;

}  // namespace

bool ParseId3v2Header(const uint8_t* bytes, Id3v2Header* out) {
  // bytes must hold a whole header. On any rejection, out is left untouched.
  if (bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') return false;
  if (bytes[kMajorAt] == 0xFF || bytes[kRevisionAt] == 0xFF) return false;
  int32_t body = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = bytes[kSizeAt + i];
    if (b >= 0x80) return false;
    // For example, the size bytes 00 00 02 01 give a body of (2 << 7) | 1 = 257.
    body = (body << 7) | b;  // 28 bits at most: no overflow
  }
  Id3v2Header header;
  header.major = bytes[kMajorAt];
  header.revision = bytes[kRevisionAt];
  header.flags = bytes[kFlagsAt];
  header.tagBytes = kId3v2HeaderBytes + body;
  if (header.major >= 4 && (header.flags & kFlagFooter) != 0) header.tagBytes += kFooterBytes;
  *out = header;
  return true;
}

}  // namespace orvane::id3v2
