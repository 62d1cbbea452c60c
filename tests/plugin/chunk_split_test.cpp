// How far a chunk may go into one encoder call: its worst-case output must
// fit the 65,536-byte buffer.
#include <gtest/gtest.h>

#include <numeric>

#include "plugin/chunk_split.h"
#include "plugin/encoder_state.h"

namespace orvane::plugin {
namespace {

TEST(ChunkSplitTest, WorstCaseOutput) {
  EXPECT_EQ(WorstCaseOutputBytes(0, 2), 7200u);
  EXPECT_EQ(WorstCaseOutputBytes(4, 2), 7200u + 3u);    // 2 per channel: 2.5 rounds up
  EXPECT_EQ(WorstCaseOutputBytes(4, 1), 7200u + 5u);    // mono: 4 per channel
  EXPECT_EQ(WorstCaseOutputBytes(3, 2), 7200u + 3u);    // a half pair counts whole
  EXPECT_EQ(WorstCaseOutputBytes(8, 6), 7200u + 5u);    // more than 2 channels: read as pairs
  EXPECT_EQ(WorstCaseOutputBytes(0xFFFFFFFFu, 1), 5368709119u + 7200u);  // no overflow
}

TEST(ChunkSplitTest, LargestCallPerChannelCount) {
  struct Row {
    uint16_t channels;
    uint32_t bufferBytes;
    uint32_t expected;
  } rows[] = {
      {1, kOutputBufferSize, 46668},
      {2, kOutputBufferSize, 93336},
      {0, kOutputBufferSize, 93336},      // read as stereo pairs
      {3, kOutputBufferSize, 93336},      // frames of 3 and pairs: multiples of 6
      {5, kOutputBufferSize, 93330},      // multiples of 10
      {65535, kOutputBufferSize, 93336},  // a frame wider than a call: pairs only
      {2, 7200, 2},                       // no room at all: one pair of the encoder
      {1, 7201, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MaxSamplesPerCall(row.channels, row.bufferBytes), row.expected)
        << row.channels << " channels, " << row.bufferBytes << " bytes";
  }
}

TEST(ChunkSplitTest, LargestCallFitsAndOneFrameMoreWouldNot) {
  for (uint16_t channels = 1; channels <= 64; ++channels) {
    SCOPED_TRACE(channels);
    const uint32_t most = MaxSamplesPerCall(channels, kOutputBufferSize);
    const uint32_t unit = std::lcm(uint32_t{channels}, channels == 1 ? 1u : 2u);
    EXPECT_EQ(most % unit, 0u);
    EXPECT_LE(WorstCaseOutputBytes(most, channels), kOutputBufferSize);
    EXPECT_GT(WorstCaseOutputBytes(most + unit, channels), kOutputBufferSize);
  }
}

}  // namespace
}  // namespace orvane::plugin
