/*
 * Writes, measures and decodes APE items laid out as a little-endian 32-bit value size, 32-bit
 * flags, a zero-terminated name and the value bytes. EncodeItem writes that layout after checking
 * room. MeasureItem walks the head and name to find an item's length. DecodeItem relies on
 * MeasureItem before filling a DecodedItem that points into the area. ItemsFillArea chains
 * MeasureItem across a whole item area. The char16_t overloads convert the name through the ANSI
 * code page and forward to the std::string versions.
 */
#include "tags/ape_item.h"

#include <cstring>

#include "platform/little_endian.h"
#include "platform/text_convert.h"

namespace orvane::tags {

using platform::ReadLE32;
using platform::ReadLE32Signed;
using platform::WriteLE32;

namespace {

// Offsets within an item: the name starts right after the 8-byte head.
constexpr int kValueSizeAt = 0;
constexpr int kFlagsAt = 4;
constexpr int kNameAt = 8;

}  // namespace

int64_t EncodedSize(const char16_t* name, int32_t valueSize) {
  return EncodedSize(platform::WideToAnsi(name), valueSize);
}

int64_t EncodedSize(const std::string& encodedName, int32_t valueSize) {
  // The 9 is the 8-byte head plus the name's zero byte; a 5-byte name with a 10-byte value gives
  // 24.
  return static_cast<int64_t>(encodedName.size()) + valueSize + 9;
}

int64_t EncodeItem(const char16_t* name, uint32_t flags, const uint8_t* value,
                   int32_t valueSize, uint8_t* out, int64_t room) {
  return EncodeItem(platform::WideToAnsi(name), flags, value, valueSize, out, room);
}

int64_t EncodeItem(const std::string& ansi, uint32_t flags, const uint8_t* value,
                   int32_t valueSize, uint8_t* out, int64_t room) {
  if (valueSize < 0) return -1;
  const int64_t size = static_cast<int64_t>(ansi.size()) + valueSize + 9;
  // Checked before any write, so a refused item leaves out untouched.
  if (size > room) return -1;
  WriteLE32(out + kValueSizeAt, static_cast<uint32_t>(valueSize));
  WriteLE32(out + kFlagsAt, flags);
  std::memcpy(out + kNameAt, ansi.c_str(), ansi.size() + 1);  // with its zero byte
  if (valueSize > 0) std::memcpy(out + kNameAt + ansi.size() + 1, value, valueSize);
  return size;
}

int32_t MeasureItem(const uint8_t* item, int32_t bytesLeft) {
  if (bytesLeft < kItemHeadBytes) return -1;
  const int32_t valueSize = ReadLE32Signed(item + kValueSizeAt);
  if (valueSize < 0) return -1;
  // Room between the head and the value: the name and its zero byte live there.
  const int64_t room = static_cast<int64_t>(bytesLeft) - valueSize - kItemHeadBytes;
  // Zero room leaves no byte even for the name's zero byte, so even an empty name is rejected.
  if (room <= 0) return -1;
  const uint8_t* name = item + kNameAt;
  int32_t n = 0;
  for (;; ++n) {
    if (n >= room) return -1;  // no terminator inside the room
    const uint8_t b = name[n];
    if (b == 0) break;
    if (b < 0x20 || b > 0x7E) return -1;
  }
  // n excludes the zero byte, so this agrees with EncodedSize; a 4-byte name with a 10-byte value
  // gives 23.
  return n + valueSize + 9;
}

bool DecodeItem(const uint8_t* item, int32_t bytesLeft, DecodedItem* out) {
  const int32_t used = MeasureItem(item, bytesLeft);
  if (used < 0) return false;
  const uint8_t* name = item + kNameAt;
  // Only printable ASCII got here, so the name reads the same as UTF-8.
  out->name = platform::Utf8ToWide(reinterpret_cast<const char*>(name));
  out->flags = ReadLE32(item + kFlagsAt);
  out->valueSize = ReadLE32Signed(item + kValueSizeAt);
  // The value ends the item, so it starts valueSize bytes before item + used.
  out->value = item + used - out->valueSize;
  out->bytesUsed = used;
  return true;
}

bool ItemsFillArea(const uint8_t* area, int32_t areaSize, int32_t itemCount) {
  int32_t offset = 0;
  for (int32_t i = 0; i < itemCount && offset < areaSize; ++i) {
    const int32_t used = MeasureItem(area + offset, areaSize - offset);
    if (used < 0) return false;
    offset += used;
  }
  // Bytes left over after the counted items fail the check.
  return offset == areaSize;
}

}  // namespace orvane::tags
