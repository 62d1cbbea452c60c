#include "plugin/chunk_split.h"

#include <cstdint>
#include <limits>
#include <numeric>

namespace orvane::plugin {
namespace {

constexpr uint32_t kMpeg1FrameSamples = 1152;
constexpr uint32_t kHighestMpeg1Rate = 48000;
constexpr uint32_t kHighestMpeg2Rate = 24000;

// The channels the encoder reads: mono only for exactly one channel.
uint32_t EncoderChannels(uint16_t channelCount) { return channelCount == 1 ? 1 : 2; }

}  // namespace

uint32_t HighestOutputRate(uint32_t frameSamples) {
  return frameSamples >= kMpeg1FrameSamples ? kHighestMpeg1Rate : kHighestMpeg2Rate;
}

uint32_t MaxSamplesPerCall(uint32_t inputRate, uint16_t channelCount, EncoderChunk chunk,
                           uint32_t bufferBytes) {
  const uint32_t encoderChannels = EncoderChannels(channelCount);
  const uint64_t frameSamples = chunk.samplesPerChunk / encoderChannels;
  if (frameSamples == 0 || chunk.minOutputBytes == 0 || inputRate == 0) return 0;
  // A call whose output stays within n frames needs at most n times the
  // reported area: the engine's reserve counts once per call, not per frame.
  const uint64_t framesPerCall = bufferBytes / chunk.minOutputBytes;
  // Input samples per channel whose output, at the highest rate, fills those frames.
  const uint64_t perChannel =
      framesPerCall * frameSamples * inputRate / HighestOutputRate(static_cast<uint32_t>(frameSamples));
  if (perChannel == 0) return 0;
  uint64_t limit = perChannel * encoderChannels;
  const uint64_t most = std::numeric_limits<uint32_t>::max() / 2 * 2;
  if (limit > most) limit = most;
  // A split must fall between the host's frames and between the encoder's
  // pairs, else the channels would swap from one call to the next.
  const uint64_t hostFrame = channelCount == 0 ? 1 : channelCount;
  uint64_t unit = std::lcm(hostFrame, uint64_t{encoderChannels});
  // A frame wider than the limit cannot be kept whole; the encoder's pairs can.
  if (unit > limit) unit = encoderChannels;
  return static_cast<uint32_t>(limit / unit * unit);
}

}  // namespace orvane::plugin
