/*
 * Computes CRC-32 a byte at a time from a table of 256 remainders that MakeTable builds at compile
 * time.
 */
#include "platform/journal/crc32.h"

#include <array>

namespace orvane::platform {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t previous) {
  // Inverting on entry and on exit lets a checksum continue: Crc32(b, nb, Crc32(a, na)) equals the
  // CRC of a followed by b.
  uint32_t c = ~previous;
  for (size_t i = 0; i < count; ++i) c = kTable[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
  return ~c;
}

}  // namespace orvane::platform
