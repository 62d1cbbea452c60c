// How many samples one call into the encoder may take so that its output
// fits the output buffer, whatever rate the encoder really encodes at.
#pragma once

#include <cstdint>

namespace orvane::plugin {

// What beInitStream reported for a stream.
struct EncoderChunk {
  uint32_t samplesPerChunk;  // one MPEG frame of the encoder, all channels counted
  uint32_t minOutputBytes;   // the output area that a call of one frame may need
};

// The highest rate the encoder may encode at for frames of frameSamples
// samples per channel: 48,000 Hz for MPEG-1 frames (1,152), 24,000 Hz for the
// shorter frames of MPEG-2 and 2.5.
uint32_t HighestOutputRate(uint32_t frameSamples);

// The largest count of interleaved samples that one call may take for input at
// inputRate with channelCount channels, so that its output fits bufferBytes;
// 0 when not even one sample frame is safe (Open refuses such a stream).
//
// The reported figures hold for one frame of the encoder's output, and the
// encoder may raise the rate (28,000 to 32,000 Hz; below 8,000 to 8,000), so
// one input sample may become several output samples: the bound counts the
// output samples at the highest rate the frame allows, in whole frames of
// minOutputBytes each. A call is cut between the host's frames and between
// the encoder's stereo pairs.
uint32_t MaxSamplesPerCall(uint32_t inputRate, uint16_t channelCount, EncoderChunk chunk,
                           uint32_t bufferBytes);

}  // namespace orvane::plugin
