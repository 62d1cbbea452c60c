/*
 * Parses an APEv2 tag out of a whole file's bytes by starting at its 32-byte footer, checking a
 * matching header when the footer's flags announce one, then walking the items and requiring them
 * to end exactly at the footer. Any inconsistency gives nullopt.
 */
#include "tests/plugin/ape_reader.h"

#include <cstring>

#include "platform/little_endian.h"

namespace orvane::test_support {

std::optional<ApeTagSeen> ReadApeTagAtEnd(const std::vector<uint8_t>& file) {
  using platform::ReadLE32;
  constexpr size_t kFooterBytes = 32;
  if (file.size() < kFooterBytes) return std::nullopt;
  const uint8_t* footer = file.data() + file.size() - kFooterBytes;
  if (std::memcmp(footer, "APETAGEX", 8) != 0) return std::nullopt;
  ApeTagSeen tag;
  tag.version = ReadLE32(footer + 8);
  const uint32_t size = ReadLE32(footer + 12);
  const uint32_t count = ReadLE32(footer + 16);
  tag.flags = ReadLE32(footer + 20);
  // The size counts the items and the footer but not the header; one item "Title" = "Next" gives 8
  // + 6 + 4 + 32 = 50.
  if (size < kFooterBytes || size > file.size()) return std::nullopt;
  size_t pos = file.size() - size;
  tag.start = pos;
  if ((tag.flags & 0x80000000u) != 0) {
    // The header must be there, marked as one, with the footer's size.
    if (pos < kFooterBytes) return std::nullopt;
    const uint8_t* header = file.data() + pos - kFooterBytes;
    // The header repeats the footer's size, count and flags, with bit 29 also set to mark it as
    // the header.
    if (std::memcmp(header, "APETAGEX", 8) != 0 || ReadLE32(header + 12) != size ||
        ReadLE32(header + 16) != count || ReadLE32(header + 20) != (tag.flags | 0x20000000u)) {
      return std::nullopt;
    }
    tag.hasHeader = true;
    tag.start = pos - kFooterBytes;
  }
  const size_t end = file.size() - kFooterBytes;
  for (uint32_t i = 0; i < count; ++i) {
    // Testing pos > end first keeps end - pos from wrapping.
    if (pos > end || end - pos < 8) return std::nullopt;
    const uint32_t valueSize = ReadLE32(file.data() + pos);
    const uint32_t flags = ReadLE32(file.data() + pos + 4);
    pos += 8;
    const void* nul = std::memchr(file.data() + pos, 0, end - pos);
    if (nul == nullptr) return std::nullopt;
    const size_t nameEnd = static_cast<size_t>(static_cast<const uint8_t*>(nul) - file.data());
    std::string name(reinterpret_cast<const char*>(file.data() + pos), nameEnd - pos);
    pos = nameEnd + 1;
    if (valueSize > end - pos) return std::nullopt;
    // A repeated name overwrites its value, while itemFlags still gets one entry per item.
    tag.items[name] = std::string(reinterpret_cast<const char*>(file.data() + pos), valueSize);
    tag.itemFlags.push_back(flags);
    pos += valueSize;
  }
  // Bytes left between the last item and the footer reject the tag.
  if (pos != end) return std::nullopt;
  return tag;
}

}  // namespace orvane::test_support
