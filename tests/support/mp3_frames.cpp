/*
 * Reads a Layer III header and works out the frame's length from its bitrate, sample rate and
 * padding bit. SplitFrames calls ParseFrameHeader again and again to walk a stream frame by frame,
 * and stops at the first offset where no whole frame starts. Contains is a byte-for-byte search
 * for text, and IsInfoFrame uses it.
 */
#include "tests/support/mp3_frames.h"

#include <algorithm>
#include <string_view>

namespace orvane::test_support {
namespace {

// Layer III bitrates in kbps by index: MPEG-1, then MPEG-2 and 2.5.
constexpr int kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kRatesV1[3] = {44100, 48000, 32000};

}  // namespace

std::optional<FrameHeader> ParseFrameHeader(std::span<const uint8_t> bytes) {
  // Sync is a 0xFF byte followed by a byte whose top three bits are all set. A span shorter than
  // four bytes yields nothing.
  if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return std::nullopt;
  const int version = (bytes[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = (bytes[1] >> 1) & 3;    // 1: Layer III
  const int bitrateIndex = bytes[2] >> 4;
  const int rateIndex = (bytes[2] >> 2) & 3;
  // Version value 1 and rate index 3 are reserved. Layer code 1 is Layer III.
  if (version == 1 || layer != 1 || rateIndex == 3) return std::nullopt;
  const bool mpeg1 = version == 3;
  FrameHeader header;
  header.bitrateKbps = mpeg1 ? kBitratesV1[bitrateIndex] : kBitratesV2[bitrateIndex];
  // Index 0 (free format) and index 15 both map to 0 in the tables, so both are rejected here.
  if (header.bitrateKbps == 0) return std::nullopt;
  // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: rate index 0 gives 44100, 22050 or
  // 11025.
  header.sampleRate = kRatesV1[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
  header.channels = (bytes[3] >> 6) == 3 ? 1 : 2;
  const int padding = (bytes[2] >> 1) & 1;
  // The division comes before the padding is added. MPEG-1 at 128 kbps and 44100 Hz gives 18432000
  // / 44100 = 417, or 418 when padded. MPEG-2 at 8 kbps and 16000 Hz gives 36.
  header.size = static_cast<size_t>((mpeg1 ? 144000 : 72000) * header.bitrateKbps /
                                        header.sampleRate + padding);
  return header;
}

std::vector<std::span<const uint8_t>> SplitFrames(std::span<const uint8_t> bytes, size_t* rest) {
  std::vector<std::span<const uint8_t>> frames;
  size_t position = 0;
  while (position < bytes.size()) {
    const auto header = ParseFrameHeader(bytes.subspan(position));
    // A header whose frame would run past the end also stops the walk. For 100 bytes of 36-byte
    // frames, two frames are taken, and the third header reports 36 with only 28 bytes left.
    if (!header || header->size > bytes.size() - position) break;
    frames.push_back(bytes.subspan(position, header->size));
    position += header->size;
  }
  if (rest != nullptr) *rest = bytes.size() - position;
  return frames;
}

bool Contains(std::span<const uint8_t> bytes, std::span<const char> text) {
  // Each char is converted to uint8_t before the compare, so text bytes above 0x7F match the same
  // byte values.
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end(),
                     [](uint8_t b, char c) { return b == static_cast<uint8_t>(c); }) != bytes.end();
}

bool IsInfoFrame(std::span<const uint8_t> frame) {
  // The word may appear anywhere in the frame; no fixed offset is checked.
  return Contains(frame, std::string_view("Xing")) || Contains(frame, std::string_view("Info"));
}

}  // namespace orvane::test_support
