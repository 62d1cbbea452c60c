// Reading MPEG audio Layer III frame headers, to take a stream apart frame by
// frame in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvane::test_support {

struct FrameHeader {
  int sampleRate = 0;   // Hz
  int bitrateKbps = 0;
  int channels = 0;     // 1 or 2
  size_t size = 0;      // bytes, header included
};

// The Layer III frame header at the start of bytes, or nothing when there is
// none (no sync, another layer, reserved or free-format values).
std::optional<FrameHeader> ParseFrameHeader(std::span<const uint8_t> bytes);

// The frames of a stream from its start, up to the first place where no
// whole frame starts; *rest (if given) gets the number of bytes left there.
std::vector<std::span<const uint8_t>> SplitFrames(std::span<const uint8_t> bytes,
                                                  size_t* rest = nullptr);

// True when the frame carries a Xing/Info header ("Xing" or "Info" in it).
bool IsInfoFrame(std::span<const uint8_t> frame);
// True when text occurs in bytes.
bool Contains(std::span<const uint8_t> bytes, std::span<const char> text);

}  // namespace orvane::test_support
