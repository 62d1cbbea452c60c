#include "plugin/chunk_split.h"

#include <numeric>

namespace orvane::plugin {
namespace {

constexpr uint64_t kFixedWorstCaseBytes = 7200;

// The channels the encoder reads: mono only for exactly one channel.
uint32_t EncoderChannels(uint16_t channelCount) { return channelCount == 1 ? 1 : 2; }

}  // namespace

uint64_t WorstCaseOutputBytes(uint32_t sampleCount, uint16_t channelCount) {
  const uint64_t perChannel =
      (uint64_t{sampleCount} + EncoderChannels(channelCount) - 1) / EncoderChannels(channelCount);
  return (perChannel * 5 + 3) / 4 + kFixedWorstCaseBytes;
}

uint32_t MaxSamplesPerCall(uint16_t channelCount, uint32_t bufferBytes) {
  const uint32_t encoderChannels = EncoderChannels(channelCount);
  if (bufferBytes <= kFixedWorstCaseBytes) return encoderChannels;
  // 1.25 * perChannel + 7200 <= bufferBytes.
  const uint64_t perChannel = (uint64_t{bufferBytes} - kFixedWorstCaseBytes) * 4 / 5;
  const uint64_t limit = perChannel * encoderChannels;
  if (limit < encoderChannels) return encoderChannels;
  // A split must fall between the host's frames and between the encoder's
  // pairs, else the channels would swap from one call to the next.
  const uint64_t hostFrame = channelCount == 0 ? 1 : channelCount;
  uint64_t unit = std::lcm(hostFrame, uint64_t{encoderChannels});
  // A frame wider than the limit cannot be kept whole; the encoder's pairs can.
  if (unit > limit) unit = encoderChannels;
  return static_cast<uint32_t>(limit / unit * unit);
}

}  // namespace orvane::plugin
