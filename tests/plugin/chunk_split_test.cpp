// How far a chunk may go into one encoder call. The splitter works from what
// beInitStream reports; these tests check it against a model of the encoder
// at the rate it really encodes at, with LAME's own rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "plugin/chunk_split.h"
#include "plugin/encoder_state.h"

namespace orvane::plugin {
namespace {

// The rate LAME encodes input of this rate at, at the most: the MPEG rate at
// or above it (8,000 below 8,000; 48,000 above 48,000). It may go lower for
// low bitrates, which only makes less output.
uint32_t ModelOutputRate(uint32_t inputRate) {
  for (uint32_t rate : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u}) {
    if (inputRate <= rate) return rate;
  }
  return 48000;
}

uint32_t ModelFrame(uint32_t outputRate) { return outputRate >= 32000 ? 1152 : 576; }

uint32_t EncoderChannels(uint16_t channels) { return channels == 1 ? 1 : 2; }

// LAME's worst case for a call, counted in the samples it encodes: 1.25
// bytes per sample of one channel and 7,200 for frames it still holds.
uint64_t ModelWorstCase(uint64_t samples, uint16_t channels, uint32_t inputRate) {
  const uint64_t perChannel = (samples + EncoderChannels(channels) - 1) / EncoderChannels(channels);
  const uint64_t encoded = (perChannel * ModelOutputRate(inputRate) + inputRate - 1) / inputRate;
  return (encoded * 5 + 3) / 4 + 7200;
}

// What the real LAME DLL reports: one frame and its worst case, both as if
// the rate were kept.
EncoderChunk DllReport(uint32_t inputRate, uint16_t channels) {
  const uint32_t frame = ModelFrame(ModelOutputRate(inputRate));
  return {frame * EncoderChannels(channels), (frame * 5 + 3) / 4 + 7200};
}

// What our library reports: the same chunk, its worst case counted at the
// rate it encodes at.
EncoderChunk OwnLibraryReport(uint32_t inputRate, uint16_t channels) {
  const uint32_t out = ModelOutputRate(inputRate);
  const uint64_t frame = ModelFrame(out);
  const uint64_t encoded = (frame * out + inputRate - 1) / inputRate;
  return {static_cast<uint32_t>(frame * EncoderChannels(channels)),
          static_cast<uint32_t>((encoded * 5 + 3) / 4 + 7200)};
}

TEST(ChunkSplitTest, LargestCallPerRateAndChannelCount) {
  struct Row {
    uint32_t rate;
    uint16_t channels;
    EncoderChunk chunk;
    uint32_t expected;
    const char* why;
  } rows[] = {
      {44100, 2, {2304, 8640}, 14816,
       "7 frames of 8,640 fit; 7 * 1,152 samples at 48 kHz are 7,408 at 44.1 kHz"},
      {44100, 1, {1152, 8640}, 7408, "mono: half the samples"},
      {44100, 3, {2304, 8640}, 14814, "frames of 3 and pairs: multiples of 6"},
      {48000, 2, {2304, 8640}, 16128, "48 kHz: the encoder's own rate"},
      {28000, 2, {2304, 8640}, 9408, "raised to 32 kHz"},
      {96000, 2, {2304, 8640}, 32256, "lowered to 48 kHz"},
      {4000, 2, {1152, 7920}, 1536, "8 frames of 576 at up to 24 kHz"},
      {1000, 2, {1152, 12960}, 240, "our library's figure at 1 kHz: 5 frames"},
      {44100, 65535, {2304, 8640}, 14816, "a frame wider than a call: pairs only"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(MaxSamplesPerCall(row.rate, row.channels, row.chunk, kOutputBufferSize), row.expected);
  }
}

TEST(ChunkSplitTest, NothingSafeGivesZero) {
  struct Row {
    const char* why;
    uint32_t rate;
    EncoderChunk chunk;
  } rows[] = {
      {"one frame's area beyond the buffer", 44100, {2304, 65537}},
      {"no area reported", 44100, {2304, 0}},
      {"no frame reported", 44100, {0, 8640}},
      {"half a pair per frame", 44100, {1, 8640}},
      {"no rate", 0, {2304, 8640}},
      // One input sample may become 6,000 at 24 kHz: more than 8 frames.
      {"4 Hz", 4, {1152, 7920}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(MaxSamplesPerCall(row.rate, 2, row.chunk, kOutputBufferSize), 0u);
  }
}

// Every rate from 1 kHz to 192 kHz, with what either library reports: the
// largest call fits the buffer at the rate LAME raises or lowers to, and is
// cut between whole frames of the host and pairs of the encoder.
TEST(ChunkSplitTest, EveryRateFitsAtTheRateTheEncoderUses) {
  for (uint16_t channels : {uint16_t{1}, uint16_t{2}, uint16_t{6}}) {
    const uint32_t unit = std::lcm(uint32_t{channels}, EncoderChannels(channels));
    for (uint32_t rate = 1000; rate <= 192000; ++rate) {
      for (const EncoderChunk chunk : {DllReport(rate, channels), OwnLibraryReport(rate, channels)}) {
        const uint32_t most = MaxSamplesPerCall(rate, channels, chunk, kOutputBufferSize);
        ASSERT_GT(most, 0u) << rate << " Hz, " << channels << " channels";
        ASSERT_EQ(most % unit, 0u) << rate << " Hz";
        ASSERT_LE(ModelWorstCase(most, channels, rate), kOutputBufferSize)
            << rate << " Hz, " << channels << " channels, " << most << " samples";
      }
    }
  }
}

}  // namespace
}  // namespace orvane::plugin
