// Write: what reaches the encoder, chunks split so that every call's output
// fits its buffer at the rate the encoder uses, and what reaches the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/plugin/run_fixture.h"
#include "tests/support/file_bytes.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

TEST_F(PluginRunTest, WritePassesHalfTheByteCount) {
  Load();
  const std::string base = Base("song");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  const std::vector<int16_t> samples = Ramp(4096);
  struct Row {
    uint32_t bytes, samples;
  } rows[] = {
      {4097, 2048},  // the odd last byte is dropped
      {4096, 2048},
      {3, 1},
      {1, 0},
      {0, 0},  // still one call: the encoder's result decides
  };
  std::vector<uint8_t> expected;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    ClearLog();
    EXPECT_EQ(Write(samples, row.bytes), 1);
    const std::vector<std::string> calls = LinesOf("beEncodeChunk");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Field(calls[0], "samples"), std::to_string(row.samples));
    const std::vector<uint8_t> echoed = AsBytes(samples, row.samples * 2);
    expected.insert(expected.end(), echoed.begin(), echoed.end());
    EXPECT_EQ(ReadBytes(base + ".mp3"), expected);  // each chunk reaches the file at once
  }
  close_();
}

// The fake reports what the LAME DLL reports (one frame and its worst case as
// if the rate were kept) but makes LAME's worst case at the rate it really
// encodes at, and logs overflow=1 for a call whose output would not fit.
TEST_F(PluginRunTest, WriteSplitsChunkSoOutputFitsAtTheRateTheEncoderUses) {
  Load();
  struct Row {
    uint32_t rate;
    uint32_t channels;
    const char* outRate;  // null: as LAME picks it
  };
  const Row rows[] = {
      {1000, 2, nullptr},   // raised to 8 kHz
      {4000, 2, nullptr},
      {4000, 1, nullptr},
      {8000, 2, nullptr},
      {12001, 2, nullptr},  // raised to 16 kHz
      {15999, 1, nullptr},
      {22050, 2, nullptr},
      {28000, 2, nullptr},  // raised to 32 kHz
      {44100, 2, nullptr},
      {44100, 2, "16000"},  // lowered for a low bitrate
      {48000, 1, nullptr},
      {96000, 2, nullptr},  // lowered to 48 kHz
      {192000, 2, nullptr},
  };
  const std::vector<int16_t> samples = Ramp(2 * 1024 * 1024);  // 4 MiB
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.rate) + " Hz, " + std::to_string(row.channels) + " channels");
    Configure(std::string("output worst\n") +
              (row.outRate != nullptr ? std::string("out_rate ") + row.outRate + "\n" : ""));
    const std::string base = Base("split");
    ASSERT_NE(OpenEx(base, nullptr, row.rate, row.channels), nullptr);
    ClearLog();
    const uint32_t frame = row.channels == 0 ? 1 : row.channels;
    const uint32_t count = static_cast<uint32_t>(samples.size() / frame * frame);
    EXPECT_EQ(Write(samples, count * 2), 1);
    const std::vector<std::string> calls = LinesOf("beEncodeChunk");
    ASSERT_GE(calls.size(), 2u);
    size_t offset = 0;
    uint64_t outputBytes = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE(calls[i]);
      EXPECT_EQ(Field(calls[i], "overflow"), "0");
      EXPECT_EQ(Field(calls[i], "first"), std::to_string(samples[offset]));  // pieces in order
      const size_t piece = std::stoul(Field(calls[i], "samples"));
      // Every piece but the last ends between the host's frames and pairs.
      if (i + 1 < calls.size()) {
        EXPECT_EQ(piece % std::lcm(frame, row.channels == 1 ? 1u : 2u), 0u);
      }
      offset += piece;
      outputBytes += std::stoull(Field(calls[i], "out"));
    }
    EXPECT_EQ(offset, count);
    EXPECT_EQ(fs::file_size(base + ".mp3"), outputBytes);  // every piece's output written
    close_();
  }
}

// Regression: with the split counted at the input rate, calls at 28,000 Hz
// made more than the buffer holds once the encoder raised the rate.
TEST_F(PluginRunTest, LargestOldPieceWouldOverflowAtARaisedRate) {
  Load();
  Configure("output worst\n");
  ASSERT_NE(OpenEx(Base("song"), nullptr, 28000, 2), nullptr);
  ClearLog();
  // What the plug-in once passed in one call: 46,668 frames.
  EXPECT_EQ(Write(Ramp(93336)), 1);
  const std::vector<std::string> calls = LinesOf("beEncodeChunk");
  EXPECT_GT(calls.size(), 1u);
  for (const std::string& line : calls) EXPECT_EQ(Field(line, "overflow"), "0") << line;
  close_();
}

TEST_F(PluginRunTest, OpenRefusesStreamWhenOneFrameCouldOverflow) {
  Load();
  struct Row {
    const char* what;
    const char* config;
    uint32_t rate;
    bool opens;
  } rows[] = {
      {"a frame's area beyond the buffer", "min_output 65537\n", 44100, false},
      {"the whole buffer for one frame", "min_output 65536\n", 44100, true},
      // One sample may become 6,000 at 24 kHz: more than the 8 frames that fit.
      {"4 Hz", "", 4, false},
      {"6 Hz", "", 6, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ClearLog();
    Configure(row.config);
    const std::string base = Base("refused");
    fs::remove(base + ".mp3");
    const char* path = OpenEx(base, nullptr, row.rate, 2);
    if (!row.opens) {
      EXPECT_EQ(path, nullptr);
      // The stream is closed and nothing is created.
      EXPECT_EQ(Calls(),
                (std::vector<std::string>{"load", "beInitStream", "beCloseStream", "beWriteInfoTag", "unload"}));
      EXPECT_FALSE(fs::exists(base + ".mp3"));
    } else {
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(Write(Ramp(10)), 1);
      close_();
    }
  }
}

TEST_F(PluginRunTest, WriteWithoutEncoderOutputAppendsNothing) {
  Load();
  Configure("output none\n");
  const std::string base = Base("song");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(1000)), 1);
  EXPECT_EQ(fs::file_size(base + ".mp3"), 0u);
  close_();
}

// Regression: a short write to the output file (a full disk) was reported as
// success.
TEST_F(PluginRunTest, WriteReturnsZeroWhenFileTakesFewerBytes) {
  Load();
  const std::optional<std::string> full = FullDiskBase(dir_);
  if (!full) GTEST_SKIP() << "no full-disk device here";
  const std::string& base = *full;
  const TrackInfo info{1, "t", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_NE(OpenEx(base, &info, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(1000)), 0);
  EXPECT_EQ(Write(Ramp(1000)), 0);
  EXPECT_EQ(close_(), 0);
  // Close still went through every step.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beEncodeChunk",
                                               "beEncodeChunk", "beDeinitStream", "beCloseStream",
                                               "beWriteInfoTag", "unload"}));
}

}  // namespace
}  // namespace orvane::test_support
