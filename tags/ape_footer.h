// The 32-byte APEv2 footer that closes a tag at the end of a file.
#pragma once

#include <cstdint>

namespace orvane::tags {

inline constexpr int32_t kFooterBytes = 32;
inline constexpr int32_t kApeVersionWritten = 2000;
inline constexpr uint32_t kFlagHasHeader = 0x80000000;  // 32 more bytes in front
inline constexpr uint32_t kFlagHasFooter = 0x40000000;
inline constexpr uint32_t kFlagIsHeader = 0x20000000;   // the record is a header
// A tag without a header makes FFmpeg's MP3 demuxer take the items for
// audio and report invalid data at the end of every tagged file; with one,
// as other taggers write it, the tag is skipped.
inline constexpr uint32_t kFooterFlagsWritten = kFlagHasHeader | kFlagHasFooter;
inline constexpr int32_t kMaxItemAreaBytes = 0x1000000;
inline constexpr int32_t kMaxFooterItems = 65536;

struct ApeFooter {
  uint8_t magic[8] = {};
  int32_t version = 0;
  int32_t tagSize = 0;  // items + footer; a header is not counted
  int32_t itemCount = 0;
  uint32_t flags = 0;
  uint8_t reserved[8] = {};
};

// Reads a footer record from 32 bytes.
ApeFooter ParseFooter(const uint8_t* bytes);
// Writes the record as 32 bytes.
void RenderFooter(const ApeFooter& footer, uint8_t* out);
// The footer we write for itemCount items of itemBytes bytes in all.
ApeFooter MakeFooter(int32_t itemCount, int32_t itemBytes);
// The header that stands in front of the items that footer closes: the same
// record with the is-header bit set.
ApeFooter HeaderFor(const ApeFooter& footer);

// True when the record is an acceptable footer: magic, version <= 2000,
// itemCount <= 65536, tagSize - 32 (wrapping) <= 16 MiB signed, and, unless
// allowHeader, the is-header bit clear. tagSize below 32 passes: callers check.
bool IsValidFooter(const ApeFooter& footer, bool allowHeader);

// True when footer is one that IsValidFooter refuses for its size alone: an
// item area above 16 MiB (a tag with a large picture, say), which we neither
// load nor cut, nor hide behind a new tag.
bool IsOversizeFooter(const ApeFooter& footer);

// True when 32 bytes begin with "APETAGEX": an APE header or footer, valid or
// not. No ID3v1 block holds those bytes there, so a file whose last 32 bytes
// do ends in an APE tag.
bool HasApeMagic(const uint8_t* record);

// True when 32 bytes are the header of the tag that footer closes: the magic,
// the footer's version and its tagSize. A header flag alone proves nothing.
bool IsHeaderOf(const uint8_t* record, const ApeFooter& footer);

// Bytes the footer says the whole tag takes at the end of the file: tagSize,
// plus 32 when its flag claims a header (which counts only when IsHeaderOf
// finds it there). Computed wide; may be zero or negative for a bad footer.
int64_t FooterExtent(const ApeFooter& footer);

}  // namespace orvane::tags
