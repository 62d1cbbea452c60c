/*
 * Reads, writes and judges the 32-byte APEv2 footer record through one set of little-endian field
 * offsets. ParseFooter and RenderFooter mirror each other over those offsets. MakeFooter and
 * HeaderFor build the records we write. The tests decide whether a record read at a file's end
 * closes a tag to load, one too large to touch, or none. Nothing here keeps state, and a tagSize
 * below 32 still passes, so callers check it.
 */
#include "tags/ape_footer.h"

#include <cstring>

#include "platform/little_endian.h"

namespace orvane::tags {

using platform::ReadLE32;
using platform::ReadLE32Signed;
using platform::WriteLE32;

namespace {

// The eight bytes every APE header and footer begins with; there is no terminator, so sizeof is 8.
constexpr char kMagic[8] = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};

// Field offsets inside the record; parse and render share them.
constexpr int kMagicAt = 0;
constexpr int kVersionAt = 8;
constexpr int kTagSizeAt = 12;
constexpr int kItemCountAt = 16;
constexpr int kFlagsAt = 20;
constexpr int kReservedAt = 24;

}  // namespace

// Needs 32 readable bytes at bytes; it copies each field without judging it, leaving that to
// IsValidFooter.
ApeFooter ParseFooter(const uint8_t* bytes) {
  ApeFooter f;
  std::memcpy(f.magic, bytes + kMagicAt, sizeof f.magic);
  f.version = ReadLE32Signed(bytes + kVersionAt);
  f.tagSize = ReadLE32Signed(bytes + kTagSizeAt);
  f.itemCount = ReadLE32Signed(bytes + kItemCountAt);
  f.flags = ReadLE32(bytes + kFlagsAt);
  std::memcpy(f.reserved, bytes + kReservedAt, sizeof f.reserved);
  return f;
}

void RenderFooter(const ApeFooter& footer, uint8_t* out) {
  std::memcpy(out + kMagicAt, footer.magic, sizeof footer.magic);
  WriteLE32(out + kVersionAt, static_cast<uint32_t>(footer.version));
  WriteLE32(out + kTagSizeAt, static_cast<uint32_t>(footer.tagSize));
  WriteLE32(out + kItemCountAt, static_cast<uint32_t>(footer.itemCount));
  WriteLE32(out + kFlagsAt, footer.flags);
  std::memcpy(out + kReservedAt, footer.reserved, sizeof footer.reserved);
}

// tagSize counts the items plus this footer: 3 items of 100 bytes give 332 (300 + 32). Reserved
// stays zero from the struct's defaults.
ApeFooter MakeFooter(int32_t itemCount, int32_t itemBytes) {
  ApeFooter f;
  std::memcpy(f.magic, kMagic, sizeof kMagic);
  f.version = kApeVersionWritten;
  f.tagSize = itemBytes + kFooterBytes;
  f.itemCount = itemCount;
  f.flags = kFooterFlagsWritten;
  return f;
}

ApeFooter HeaderFor(const ApeFooter& footer) {
  ApeFooter h = footer;
  h.flags |= kFlagIsHeader;
  return h;
}

namespace {

// The tests of IsValidFooter but the size.
bool PassesAllButSize(const ApeFooter& footer) {
  return std::memcmp(footer.magic, kMagic, sizeof kMagic) == 0 &&
         footer.version <= kApeVersionWritten && footer.itemCount <= kMaxFooterItems;
}

// Example: tagSize 0x01000021 leaves an item area of 0x01000001, one byte over the limit, so it
// fails.
bool SizeFits(const ApeFooter& footer) {
  // The wrap-around is the rule: sizes below 32, and 0x80000020 and up, pass.
  const auto itemArea = static_cast<int32_t>(static_cast<uint32_t>(footer.tagSize) -
                                             static_cast<uint32_t>(kFooterBytes));
  return itemArea <= kMaxItemAreaBytes;
}

}  // namespace

bool IsValidFooter(const ApeFooter& footer, bool allowHeader) {
  if (!PassesAllButSize(footer) || !SizeFits(footer)) return false;
  if (!allowHeader && (footer.flags & kFlagIsHeader) != 0) return false;
  return true;
}

bool IsOversizeFooter(const ApeFooter& footer) {
  // tagSize near INT32_MIN fails the size test through the wrap-around only.
  return PassesAllButSize(footer) && !SizeFits(footer) && footer.tagSize > 0;
}

bool HasApeMagic(const uint8_t* record) {
  return std::memcmp(record + kMagicAt, kMagic, sizeof kMagic) == 0;
}

bool IsHeaderOf(const uint8_t* record, const ApeFooter& footer) {
  return HasApeMagic(record) && ReadLE32Signed(record + kVersionAt) == footer.version &&
         ReadLE32Signed(record + kTagSizeAt) == footer.tagSize;
}

// Widened before adding, so tagSize near INT32_MAX plus a header's 32 bytes cannot overflow; 332
// with the header flag gives 364.
int64_t FooterExtent(const ApeFooter& footer) {
  int64_t extent = footer.tagSize;
  if ((footer.flags & kFlagHasHeader) != 0) extent += kFooterBytes;
  return extent;
}

}  // namespace orvane::tags
