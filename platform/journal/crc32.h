// CRC-32 (the polynomial of zip and PNG), for records that must tell a
// whole write from a torn one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::platform {

// The CRC-32 of count bytes, continuing from previous (0 to start).
uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t previous = 0);

}  // namespace orvane::platform
