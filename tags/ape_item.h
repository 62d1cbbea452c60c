// One APE item: value size, flags, name bytes with a zero byte, value bytes.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::tags {

inline constexpr int32_t kItemHeadBytes = 8;

// An item as DecodeItem found it. value points into the decoded area.
struct DecodedItem {
  std::u16string name;
  uint32_t flags = 0;
  const uint8_t* value = nullptr;
  int32_t valueSize = 0;
  int32_t bytesUsed = 0;
};

// Bytes the item takes once encoded: the name's length in the ANSI code page,
// plus valueSize, plus 9. Wide, so that no total can wrap.
int64_t EncodedSize(const char16_t* name, int32_t valueSize);
// The same for a name already in the ANSI code page (TagItem::encodedName).
int64_t EncodedSize(const std::string& encodedName, int32_t valueSize);

// Writes the item at out, which has room for `room` bytes. The name goes out
// through the ANSI code page. Returns the bytes written (EncodedSize), or -1
// with nothing written when room is too small or valueSize is negative.
int64_t EncodeItem(const char16_t* name, uint32_t flags, const uint8_t* value,
                   int32_t valueSize, uint8_t* out, int64_t room);
// The same for a name already in the ANSI code page (TagItem::encodedName).
int64_t EncodeItem(const std::string& encodedName, uint32_t flags, const uint8_t* value,
                   int32_t valueSize, uint8_t* out, int64_t room);

// Decodes the item at `item`, of which bytesLeft bytes belong to the item
// area. Never reads past bytesLeft. False (a rejection, which ends a tag's
// loading) when the head does not fit, the value size is negative or leaves
// no room for a name, a name byte is outside 0x20-0x7E, or no zero byte ends
// the name inside the room. May throw std::bad_alloc.
bool DecodeItem(const uint8_t* item, int32_t bytesLeft, DecodedItem* out);

// The bytes the item at `item` takes, by the rules of DecodeItem; -1 where
// DecodeItem rejects it. Allocates nothing.
int32_t MeasureItem(const uint8_t* item, int32_t bytesLeft);

// True when the item area of a tag is exactly its items: up to itemCount of
// them, one after another, each one that DecodeItem accepts, and no byte
// left over. Fewer items than counted pass when the area ends right after
// the last one (other taggers write such counts). Allocates nothing.
bool ItemsFillArea(const uint8_t* area, int32_t areaSize, int32_t itemCount);

}  // namespace orvane::tags
