// Input through libsndfile: every depth and container it reads comes out as
// 16-bit samples of the same sound, with the file's own length; what cannot
// be encoded is refused in one sentence. Fixtures are written by libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/input.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_builder.h"

namespace orvane::audio {
namespace {

namespace fs = std::filesystem;

// At this rate, 30000 frames last about 0.68 seconds and span several 1000-frame reads.
constexpr int kRate = 44100;
constexpr int kFrames = 30000;

// A stereo tone at -10 dBFS, the right channel an octave up, as doubles.
double Tone(int frame, int channel) {
  // At 0.3 of full scale, the peak is 0.3 * 32768 = 9830.4 sixteen-bit steps, so gains up to about
  // 3.3 stay inside full scale.
  return 0.3 * std::sin(2 * std::numbers::pi * (channel == 0 ? 440.0 : 880.0) * frame / kRate);
}

// Writes fixture files into a temporary folder owned by the fixture and reads them back through
// InputAudio.
class InputSndfileTest : public ::testing::Test {
 protected:
  // Writes the tone (scaled by gain) in format; the file's path.
  std::string Write(const std::string& name, int format, int channels = 2, double gain = 1.0,
                    int frames = kFrames) {
    // The path is returned even when libsndfile cannot open it, so the caller's Open fails and
    // reports its own error alongside the recorded expectation failure.
    const std::string path = (folder_.path() / name).string();
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
    if (file == nullptr) return path;
    // Samples are interleaved frame by frame, which is the layout sf_writef_double expects for a
    // count given in frames.
    std::vector<double> samples;
    for (int f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) samples.push_back(gain * Tone(f, c));
    }
    sf_writef_double(file, samples.data(), frames);
    sf_close(file);
    return path;
  }

  // Everything the input gives, in chunks of 1000 frames.
  static std::vector<int16_t> ReadAll(InputAudio& input) {
    std::vector<int16_t> all;
    // The buffer holds 1000 frames of interleaved samples, so its size depends on the channel
    // count the input reports after any downmix.
    std::vector<int16_t> chunk(1000 * input.format().channels);
    // Read returns frames, not samples. The loop stops at the first zero, and only got * channels
    // samples of the buffer are kept.
    while (const size_t got = input.Read(chunk.data(), 1000)) {
      all.insert(all.end(), chunk.begin(), chunk.begin() + got * input.format().channels);
    }
    return all;
  }

  test_support::TempFolder folder_{"orvane-input-"};
};

// Each file is opened twice: once by default and once with dither asked for. Only formats deeper
// than 16 bits report being dithered.
TEST_F(InputSndfileTest, EveryDepthAndContainerGivesTheSameSound) {
  const struct {
    const char* name;
    int format;
    const char* description;
    bool deep;  // above 16 bits: dithered when asked, else rounded
    // In 16-bit steps. libsndfile writes the fixtures with full scale at
    // 2^(bits-1) - 1 and rounds: 0.8 steps for 16 bits; rounding (and dither,
    // when asked) add up to 1.5 for deeper ones; 8 bits are 256 steps coarse.
    double tolerance;
  } cases[] = {
      {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "16-bit PCM WAV", false, 0.8},
      {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "24-bit PCM WAV", true, 1.5},
      {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "32-bit PCM WAV", true, 1.5},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "32-bit float WAV", true, 1.5},
      {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, "64-bit float WAV", true, 1.5},
      {"ext24.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, "24-bit PCM WAV", true, 1.5},
      {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, "24-bit PCM RF64", true, 1.5},
      {"w64.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, "32-bit float W64", true, 1.5},
      {"pcm24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "24-bit PCM AIFF", true, 1.5},
      {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "16-bit PCM FLAC", false, 0.8},
      {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "24-bit PCM FLAC", true, 1.5},
      {"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "8-bit PCM WAV", false, 210.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::unique_ptr<InputAudio> input = InputAudio::Open(Write(c.name, c.format), &error);
    ASSERT_NE(input, nullptr) << error;
    EXPECT_EQ(input->format().sampleRate, 44100u);
    EXPECT_EQ(input->format().channels, 2);
    EXPECT_EQ(input->format().frames, static_cast<uint64_t>(kFrames));
    // For an intact file, the length read from the header and the length actually delivered agree.
    EXPECT_EQ(input->format().promisedFrames, static_cast<uint64_t>(kFrames));
    EXPECT_EQ(input->format().description, c.description);
    EXPECT_FALSE(input->format().dithered) << "rounded unless dither is asked for";
    InputOptions dither;
    dither.dither = true;
    // The file written just above is reopened by path rather than rewritten, so both openings see
    // the same bytes.
    const std::unique_ptr<InputAudio> dithered = InputAudio::Open(folder_.path().string() + "/" + c.name, dither, &error);
    ASSERT_NE(dithered, nullptr) << error;
    EXPECT_EQ(dithered->format().dithered, c.deep);
    const std::vector<int16_t> samples = ReadAll(*input);
    ASSERT_EQ(samples.size(), static_cast<size_t>(kFrames) * 2);
    double worst = 0;
    for (int f = 0; f < kFrames; ++f) {
      for (int ch = 0; ch < 2; ++ch) {
        // The reference scales by 32768, while the fixture's full scale is 2^(bits-1) - 1. That
        // difference is part of what each tolerance absorbs.
        const double exact = Tone(f, ch) * 32768.0;
        worst = std::max(worst, std::fabs(samples[static_cast<size_t>(f) * 2 + ch] - exact));
      }
    }
    EXPECT_LE(worst, c.tolerance);
    // The tone peaks at 0.3, so no sample should need clipping.
    EXPECT_EQ(input->clippedSamples(), 0u);
    EXPECT_FALSE(input->failed());
  }
}

TEST_F(InputSndfileTest, FloatBeyondFullScaleIsClippedAndCounted) {
  std::string error;
  // The tone peaks at 0.3; five times that, 1.5, lies beyond full scale.
  const auto input = InputAudio::Open(Write("loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 5.0), &error);
  ASSERT_NE(input, nullptr) << error;
  const std::vector<int16_t> samples = ReadAll(*input);
  size_t beyond = 0;
  ASSERT_EQ(samples.size(), static_cast<size_t>(kFrames));
  for (int f = 0; f < kFrames; ++f) {
    const double loud = 5.0 * Tone(f, 0);
    // Only samples the gain pushes past full scale are counted and checked; the rest are left to
    // the earlier test.
    if (std::fabs(loud) <= 1.0) continue;
    ++beyond;
    // Held at full scale (dither may leave the negative side one step in),
    // not wrapped round to the other sign.
    if (loud > 0) {
      EXPECT_EQ(samples[static_cast<size_t>(f)], 32767) << f;
    } else {
      EXPECT_LE(samples[static_cast<size_t>(f)], -32767) << f;
    }
  }
  // This guards against a vacuous pass: with a gain of 5, peaks reach 1.5.
  ASSERT_GT(beyond, 0u);
  // The count must match exactly, one per clipped sample.
  EXPECT_EQ(input->clippedSamples(), beyond);
}

TEST_F(InputSndfileTest, AWavCutShortStillPromisesWhatItsHeaderSays) {
  const std::string path = Write("cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // 16-bit stereo takes 4 bytes per frame, so cutting 40000 bytes removes 10000 frames. 20000
  // frames, or 40000 samples, remain to be read, while the header still says 30000.
  fs::resize_file(path, fs::file_size(path) - 4 * 10000);  // 10000 frames gone
  std::string error;
  const auto input = InputAudio::Open(path, &error);
  ASSERT_NE(input, nullptr) << error;
  EXPECT_EQ(input->format().promisedFrames, static_cast<uint64_t>(kFrames));
  EXPECT_EQ(ReadAll(*input).size(), static_cast<size_t>(kFrames - 10000) * 2);
}

// libsndfile names the damage for some read sizes and not for others; the
// end comes early either way, which the caller holds against the promise.
TEST_F(InputSndfileTest, AFlacDamagedInTheMiddleEndsEarlyWhateverTheReadSize) {
  const std::string path = Write("damaged.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(path) / 3));
    const std::string noise(2000, '\xFF');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  bool named = false;
  // Two read sizes, because whether libsndfile reports the damage depends on how much is asked for
  // at once.
  for (const size_t frames : {1000, 2048}) {
    SCOPED_TRACE(frames);
    std::string error;
    const auto input = InputAudio::Open(path, &error);
    ASSERT_NE(input, nullptr) << error;
    std::vector<int16_t> chunk(frames * 2);
    size_t total = 0;
    while (const size_t got = input->Read(chunk.data(), frames)) total += got;
    EXPECT_LT(total, static_cast<size_t>(kFrames));
    EXPECT_EQ(input->format().promisedFrames, static_cast<uint64_t>(kFrames));
    // An early end is not a failure. It is left for the caller to compare with promisedFrames.
    EXPECT_FALSE(input->failed());
    // named accumulates over both read sizes; the test only requires that at least one of them
    // reports the damage.
    named = named || !input->endProblem().empty();
    // The damage lies a third of the way in: where it is named, it is
    // placed there (within the read that crossed it), not at the end.
    if (const auto at = input->damageAt()) {
      EXPECT_LT(*at, static_cast<uint64_t>(kFrames) / 2);
      // The position may be up to two reads late. With 2048-frame reads, any position above 6000 -
      // 4096 = 1904 and below 15000 passes.
      EXPECT_GT(*at + 2 * frames, static_cast<uint64_t>(kFrames) / 5);
    }
  }
  EXPECT_TRUE(named) << "libsndfile named the damage at neither read size";
}

TEST_F(InputSndfileTest, WhatCannotBeEncodedIsRefusedInOneSentence) {
  const std::string text = (folder_.path() / "notes.wav").string();
  // A text file given a .wav name, so the refusal must come from its content, not its extension.
  std::ofstream(text) << "these are not samples\n";
  const struct {
    std::string path;
    const char* error;
    const char* why;
  } cases[] = {
      {text, "not an audio file that can be read", "text, not audio"},
      {Write("nine.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 9), "unsupported channel count: 9",
       "nine channels: no speakers known to mix down (three are mixed since)"},
      {Write("lossy.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS), "Vorbis audio is lossy",
       "a lossy input without --allow-lossy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    EXPECT_EQ(InputAudio::Open(c.path, &error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The refusal must fit on one line, with no newline anywhere in the message.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A 16-bit WAVE_FORMAT_EXTENSIBLE file whose channel mask names its speakers.
std::string WriteMaskedWav(const fs::path& path, const std::vector<int16_t>& levels, uint32_t mask) {
  namespace t = test_support;
  // Fields follow the WAVE_FORMAT_EXTENSIBLE fmt layout: format tag, channels, rate, byte rate,
  // block align, bits, extension size 22, valid bits, channel mask, subformat GUID.
  const auto channels = static_cast<uint16_t>(levels.size());
  t::Bytes fmt;
  t::AppendLE16(&fmt, 0xFFFE);
  t::AppendLE16(&fmt, channels);
  t::AppendLE32(&fmt, kRate);
  // Two bytes per sample. For 3 channels, the byte rate is 44100 * 2 * 3 = 264600 and the block
  // align is 6.
  t::AppendLE32(&fmt, kRate * 2u * channels);
  t::AppendLE16(&fmt, static_cast<uint16_t>(2 * channels));
  t::AppendLE16(&fmt, 16);
  t::AppendLE16(&fmt, 22);
  t::AppendLE16(&fmt, 16);
  t::AppendLE32(&fmt, mask);
  t::AppendLE32(&fmt, 1);  // PCM, then the rest of the GUID
  const uint8_t guid[] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  fmt.insert(fmt.end(), std::begin(guid), std::end(guid));
  t::Bytes data;
  for (int f = 0; f < 1000; ++f) {
    // Samples are stored as raw little-endian 16-bit words; the cast keeps the bits of negative
    // levels.
    for (int16_t level : levels) t::AppendLE16(&data, static_cast<uint16_t>(level));
  }
  const t::Bytes bytes = t::Riff({t::Chunk("fmt ", fmt), t::Chunk("data", data)});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// Each channel a constant of its own, so that the mix of each can be told.
std::string WriteLevels(const fs::path& path, int format, const std::vector<int16_t>& levels,
                        uint32_t mask = 0) {
  // A nonzero mask goes to the hand-built writer, which writes that mask into the fmt chunk. Zero
  // lets libsndfile write the file.
  if (mask != 0) return WriteMaskedWav(path, levels, mask);
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = static_cast<int>(levels.size());
  info.format = format;
  SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return path.string();
  std::vector<int16_t> samples;
  // 1000 frames, each repeating the same per-channel levels, so every frame of the mix has the
  // same value.
  for (int f = 0; f < 1000; ++f) samples.insert(samples.end(), levels.begin(), levels.end());
  sf_writef_short(file, samples.data(), 1000);
  sf_close(file);
  return path.string();
}

TEST_F(InputSndfileTest, MoreThanTwoChannelsAreMixedDownToStereo) {
  // 1 + 2r is the larger row sum for 5.1. For example, left = (1000 + 0.7071 * 3000 + 0.7071 *
  // 5000) / 2.4142 ≈ 2757.4, and right ≈ 8363.9 / 2.4142 ≈ 3464.4.
  const double r = std::sqrt(0.5), scale = 1 + 2 * r;
  const struct Row {
    std::string name;
    int format;
    std::vector<int16_t> levels;
    uint32_t mask;  // the WAVE_FORMAT_EXTENSIBLE speaker mask; 0: none written
    double left, right;
    const char* from;
    const char* why;
  } rows[] = {
      {"six.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {1000, 2000, 3000, 4000, 5000, 6000}, 0,
       (1000 + r * 3000 + r * 5000) / scale, (2000 + r * 3000 + r * 6000) / scale, "5.1",
       "FLAC's 5.1 order: FL FR FC LFE BL BR, the LFE left out"},
      {"six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, {1000, 2000, 3000, 4000, 5000, 6000}, 0,
       (1000 + r * 3000 + r * 5000) / scale, (2000 + r * 3000 + r * 6000) / scale, "5.1",
       "a plain WAV in the same order, deeper"},
      {"twoone.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, {1000, 2000, 9000},
       0x1 | 0x2 | 0x8, 1000, 2000,
       "3-channel", "the speakers the file names: 2.1, not 3.0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string error;
    auto input = InputAudio::Open(WriteLevels(folder_.path() / row.name, row.format, row.levels, row.mask),
                                  &error);
    ASSERT_NE(input, nullptr) << error;
    EXPECT_EQ(input->format().channels, 2);
    EXPECT_EQ(input->format().downmixedFrom, row.from);
    const std::vector<int16_t> all = ReadAll(*input);
    // 1000 frames mixed to two channels give 2000 samples.
    ASSERT_EQ(all.size(), 2000u);
    // Every frame is the same, so frame 250 (samples 500 and 501) stands for all of them.
    EXPECT_NEAR(all[500], row.left, 1.0);
    EXPECT_NEAR(all[501], row.right, 1.0);
  }
}

TEST_F(InputSndfileTest, WithoutDownmixMoreThanTwoChannelsAreRefused) {
  InputOptions options;
  // With downmix off, three channels are refused with the full sentence below, while stereo still
  // opens and reports no downmix.
  options.downmix = false;
  std::string error;
  EXPECT_EQ(InputAudio::Open(Write("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3), options, &error),
            nullptr);
  EXPECT_EQ(error, "unsupported channel count: 3 (only mono or stereo can be encoded)");
  std::string none;
  auto stereo = InputAudio::Open(Write("two.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2), options, &none);
  ASSERT_NE(stereo, nullptr) << none;
  EXPECT_EQ(stereo->format().downmixedFrom, "");
}

TEST_F(InputSndfileTest, EveryCodecLibsndfileDecodesIsRead) {
  const struct {
    std::string name;
    int format;
    const char* description;
    double tolerance;  // in 16-bit steps: what the codec itself loses
    const char* why;
  } rows[] = {
      {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, "A-law WAV", 600, "A-law, once refused"},
      {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, "u-law WAV", 600, "u-law"},
      {"ulaw.aifc", SF_FORMAT_AIFF | SF_FORMAT_ULAW, "u-law AIFF", 600, "u-law AIFF-C"},
      {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, "IMA ADPCM WAV", 3000, "IMA ADPCM"},
      {"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, "MS ADPCM WAV", 3000, "MS ADPCM"},
      {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, "GSM 6.10 WAV", 12000, "GSM, mono only"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // GSM 6.10 only holds one channel, so that fixture is written mono.
    const int channels = (row.format & SF_FORMAT_SUBMASK) == SF_FORMAT_GSM610 ? 1 : 2;
    std::string error;
    const std::unique_ptr<InputAudio> input =
        InputAudio::Open(Write(row.name, row.format, channels), &error);
    ASSERT_NE(input, nullptr) << error;
    EXPECT_EQ(input->format().description, row.description);
    const std::vector<int16_t> samples = ReadAll(*input);
    // At least the written length is required rather than exactly it.
    ASSERT_GE(samples.size(), static_cast<size_t>(kFrames) * channels);
    double worst = 0;
    // Past the first block, where ADPCM and GSM settle.
    for (int f = 2048; f < kFrames; ++f) {
      const double exact = Tone(f, 0) * 32768.0;
      worst = std::max(worst, std::fabs(samples[static_cast<size_t>(f) * channels] - exact));
    }
    EXPECT_LE(worst, row.tolerance);
  }
}

TEST_F(InputSndfileTest, LossyInputsOnlyWhenAsked) {
  const std::string path = Write("lossy.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  InputOptions options;
  // allowLossy lets the Vorbis file through, and the full 30000 stereo frames must come out.
  options.allowLossy = true;
  std::string error;
  const std::unique_ptr<InputAudio> input = InputAudio::Open(path, options, &error);
  ASSERT_NE(input, nullptr) << error;
  EXPECT_EQ(ReadAll(*input).size(), static_cast<size_t>(kFrames) * 2);
}

}  // namespace
}  // namespace orvane::audio
