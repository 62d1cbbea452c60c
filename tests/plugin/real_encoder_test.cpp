// The plug-in with the real encoder library of the platform (ours over
// libmp3lame on Linux, the LAME DLL under wine), at rates the encoder raises
// (4,000 to 8,000 Hz, 12,001 to 16,000, 28,000 to 32,000) and lowers (96,000
// to 48,000), with the largest chunks. The plug-in checks a guard region
// behind its output buffer after every encoder call and fails the Write when
// anything was written there, so every Write returning 1 shows that nothing
// went past the buffer. The files must be whole MPEG frames at the rate the
// encoder chose, as many as the input makes at that rate.
//
// ORVANE_FULL_SWEEP=1 adds a long run: every 1,000 Hz from 1,000 to 192,000,
// the MPEG rates and their neighbours, each with all 28 quality rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plugin/exports.h"
#include "tests/plugin/ape_reader.h"
#include "tests/plugin/quality_store.h"
#include "tests/plugin/run_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mp3_frames.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

// Full-scale noise: the most bits per frame, so VBR frames are as large as
// they get.
std::vector<int16_t> Noise(size_t count) {
  std::vector<int16_t> samples(count);
  uint32_t state = 12345;
  for (int16_t& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<int16_t>(state >> 16);
  }
  return samples;
}

// The MPEG rate LAME encodes at for CBR 320: the one at or above the input's.
uint32_t RaisedRate(uint32_t rate) {
  for (uint32_t mpeg : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u}) {
    if (rate <= mpeg) return mpeg;
  }
  return 48000;
}

struct Row {
  uint32_t rate;
  int32_t row;
  size_t bigWriteBytes;
  // For the rates and rows of the table below: CBR 320 at exactly the raised
  // rate, and the Info frame first. Elsewhere LAME may go lower (32,000 Hz for
  // 32,001-44,099 at 320 kbps) and leaves out the Info frame where the
  // smallest bitrates make frames too short for it.
  bool strict = true;
};

class RealEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseStoreIn(dir_ / "config");
    ClearStore();
    const fs::path plugin = ExecutableFolder() / ORVANE_PLUGIN_FROM_TEST;
    // On Windows the plug-in finds the DLL through the system's search.
    UseEncoderFolder(plugin.parent_path());
    library_ = std::make_unique<LoadedLibrary>(plugin);
    ASSERT_TRUE(library_->loaded()) << plugin;
    openEx_ = reinterpret_cast<decltype(&::OpenEx)>(library_->Symbol("OpenEx"));
    write_ = reinterpret_cast<decltype(&::Write)>(library_->Symbol("Write"));
    close_ = reinterpret_cast<decltype(&::Close)>(library_->Symbol("Close"));
    ASSERT_TRUE(openEx_ && write_ && close_);
  }
  void TearDown() override {
    library_.reset();
    UseEncoderFolder(fs::path());
    ClearStore();
  }

  // One run; failures are reported to the running test.
  void Encode(const Row& c, const std::vector<int16_t>& noise) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, row " + std::to_string(c.row));
    StoreQuality(c.row);
    const std::string base = (dir_ / "out").string();
    const TrackInfo info{1, "Noise", nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_NE(openEx_(base.c_str(), &info, 0, c.rate, 2, 0), nullptr);
    // The smallest writes (no sample, half a pair, an odd byte count), then
    // the largest chunk.
    size_t samples = 0;
    for (const size_t bytes : {size_t{1}, size_t{3}, size_t{4097}, c.bigWriteBytes}) {
      EXPECT_EQ(write_(noise.data() + samples, static_cast<uint32_t>(bytes)), 1) << bytes << " bytes";
      samples += bytes / 2;
    }
    close_();

    const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
    const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
    ASSERT_TRUE(tag.has_value());
    size_t rest = 0;
    const auto frames = test_support::SplitFrames(
        std::span<const uint8_t>(file.data(), tag->start), &rest);
    EXPECT_EQ(rest, 0u);
    ASSERT_GT(frames.size(), 1u);
    const bool hasInfo = test_support::IsInfoFrame(frames.front());
    if (c.strict) {
      EXPECT_TRUE(hasInfo);
    }
    const auto first = test_support::ParseFrameHeader(frames.front());
    ASSERT_TRUE(first.has_value());
    // Never above the rate the output buffer was planned for.
    EXPECT_LE(first->sampleRate, static_cast<int>(RaisedRate(c.rate)));
    if (c.strict && (c.row == 13 || c.row == 27)) {
      EXPECT_EQ(first->sampleRate, static_cast<int>(RaisedRate(c.rate)));
    }
    const uint64_t frameSamples = first->sampleRate >= 32000 ? 1152 : 576;
    for (const auto& frame : frames) {
      const auto header = test_support::ParseFrameHeader(frame);
      ASSERT_TRUE(header.has_value());
      ASSERT_EQ(header->sampleRate, first->sampleRate);
    }
    // The audio frames hold the input at the encoder's rate, plus its delay
    // and padding (and, where it resamples, about 1,500 samples more).
    const uint64_t expected = samples / 2 * static_cast<uint64_t>(first->sampleRate) / c.rate;
    const uint64_t held = (frames.size() - (hasInfo ? 1 : 0)) * frameSamples;
    EXPECT_GE(held, expected);
    EXPECT_LE(held, expected + 4 * frameSamples + 2000);
  }

  test_support::TempFolder temp_{"orvane-real-"};
  const fs::path dir_ = temp_.path();
  std::unique_ptr<LoadedLibrary> library_;
  decltype(&::OpenEx) openEx_ = nullptr;
  decltype(&::Write) write_ = nullptr;
  decltype(&::Close) close_ = nullptr;
};

constexpr size_t kMiB = 1024 * 1024;

TEST_F(RealEncoderTest, RaisedAndLoweredRatesWithTheLargestChunks) {
  const std::vector<int16_t> noise = Noise(16 * kMiB / 2 + 4096);
  for (const uint32_t rate : {4000u, 12001u, 28000u, 96000u}) {
    // CBR 320 and Preset Insane make the most bytes; V 0 and Preset Standard
    // are a VBR and a preset row.
    for (const Row c : {Row{rate, 13, 16 * kMiB}, Row{rate, 27, 4 * kMiB},
                         Row{rate, 23, 4 * kMiB}, Row{rate, 25, 4 * kMiB}}) {
      Encode(c, noise);
    }
  }
}

// The same rates with large writes that are still many times what one call
// into the encoder takes, so that the largest calls are made, at a fraction of
// the audio. The 32-bit leg runs this case alone where it runs under
// emulation, which makes the encoder many times slower.
TEST_F(RealEncoderTest, RaisedAndLoweredRatesWithLargeWrites) {
  const std::vector<int16_t> noise = Noise(kMiB / 2 + 4096);
  for (const uint32_t rate : {4000u, 12001u, 28000u, 96000u}) {
    for (const Row c : {Row{rate, 13, kMiB}, Row{rate, 25, kMiB / 4}}) {
      Encode(c, noise);
    }
  }
}

TEST_F(RealEncoderTest, FullSweepOfRatesAndRows) {
  if (std::getenv("ORVANE_FULL_SWEEP") == nullptr) GTEST_SKIP() << "set ORVANE_FULL_SWEEP=1";
  const std::vector<int16_t> noise = Noise(16 * kMiB / 2 + 4096);
  struct Rate {
    uint32_t rate;
    bool largest;  // also the 16 MiB chunk for the rows that make the most bytes
  };
  std::vector<Rate> rates;
  for (uint32_t rate = 1000; rate <= 192000; rate += 1000) rates.push_back({rate, rate % 16000 == 0});
  for (uint32_t mpeg : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u, 48000u}) {
    rates.insert(rates.end(), {{mpeg - 1, true}, {mpeg, true}, {mpeg + 1, true}});
  }
  for (const Rate& r : rates) {
    for (int32_t row = 0; row < 28; ++row) {
      // Many calls for every row: a second's worth or 256 KiB, whichever is more.
      const bool largest = r.largest && (row == 13 || row == 27);
      Encode({r.rate, row, largest ? 16 * kMiB : std::max<size_t>(4 * size_t{r.rate}, 256 * 1024),
              false},
             noise);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace orvane::test_support
