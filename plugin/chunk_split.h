// How many samples one call into the encoder may take so that its output
// fits the output buffer.
#pragma once

#include <cstdint>

namespace orvane::plugin {

// The encoder's worst-case output for one call of sampleCount interleaved
// samples, in bytes: 1.25 bytes per sample of one channel plus 7,200, rounded
// up. The encoder reads stereo pairs unless channelCount is 1.
uint64_t WorstCaseOutputBytes(uint32_t sampleCount, uint16_t channelCount);

// The largest sample count per call whose worst-case output fits bufferBytes,
// in whole frames of channelCount samples (and of the encoder's own pairs).
// At least one frame of the encoder.
uint32_t MaxSamplesPerCall(uint16_t channelCount, uint32_t bufferBytes);

}  // namespace orvane::plugin
