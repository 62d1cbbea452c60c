/*
 * Parses WAV headers from in-memory streams built by test_support, reads their sample frames, and
 * judges formats for encoding. ReadWavHeader fills a WavInfo with the format, data offset, data
 * size and a clamp flag, and returns an error text that is empty on success. A WavSampleReader
 * then reads from the same stream using that WavInfo and counts down bytesLeft. CheckEncodable
 * judges a WavFormat on its own. Most cases sit in tables whose why text is passed to
 * SCOPED_TRACE.
 */
#include "audio/wav_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/wav_builder.h"

namespace orvane::audio {
namespace {

using test_support::AppendLE32;
using test_support::Bytes;
using test_support::Chunk;
using test_support::ExtensibleFmtBody;
using test_support::FmtBody;
using test_support::PcmWav;
using test_support::Riff;
using test_support::Samples;

// Copies the bytes into a string behind an istringstream opened in binary mode, so the parser
// reads them exactly as built.
std::istringstream StreamOf(const Bytes& bytes) {
  return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
}

// Fields after error are checked only when error is empty; refusal rows leave them at their
// defaults.
struct HeaderRow {
  const char* why;
  Bytes file;
  const char* error;  // a part of the expected message; "" for success
  uint16_t code = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  uint64_t dataBytes = 0;
  bool clamped = false;
  bool extensible = false;
};

// Overwrites bytes 4 to 7, the RIFF size field, with riffSize in little-endian order.
Bytes WithSizeField(Bytes file, uint32_t riffSize) {
  test_support::Bytes size;
  AppendLE32(&size, riffSize);
  std::copy(size.begin(), size.end(), file.begin() + 4);
  return file;
}

TEST(WavHeader, Table) {
  const Bytes fmtStereo = FmtBody(1, 2, 44100, 16);
  const Bytes tenFrames = Samples(10, 2);
  // dataBytes counts whole frames only. Ten 16-bit stereo frames are 10 * 4 = 40 bytes.
  // Samples(21, 1) gives 42 bytes, which trims to 40: clamped when the declared size of 1000 runs
  // past the file, unclamped when 42 is declared honestly.
  const HeaderRow cases[] = {
      {"plain stereo", test_support::PcmWav(10, 2), "", 1, 2, 16, 40},
      {"plain mono", PcmWav(7, 1, 22050), "", 1, 1, 16, 14},
      {"extensible PCM", test_support::Riff({test_support::Chunk("fmt ", test_support::ExtensibleFmtBody(1, 2, 48000, 16)), Chunk("data", tenFrames)}),
       "", 1, 2, 16, 40, false, true},
      // The codec is taken from the subformat; judging it is CheckEncodable's part.
      {"extensible float", Riff({Chunk("fmt ", ExtensibleFmtBody(3, 2, 48000, 32)), Chunk("data", tenFrames)}),
       "", 3, 2, 32, 40, false, true},
      // A GUID that is no classic code keeps the extensible tag.
      {"extensible odd GUID",
       Riff({Chunk("fmt ", ExtensibleFmtBody(1, 2, 48000, 16, false)), Chunk("data", tenFrames)}), "",
       0xFFFE, 2, 16, 40, false, true},
      {"extensible cut to 16 bytes", Riff({Chunk("fmt ", test_support::FmtBody(0xFFFE, 2, 44100, 16)), Chunk("data", tenFrames)}),
       "extensible fmt chunk too short"},
      // Odd-sized chunk before fmt: the pad byte must be skipped.
      {"odd LIST first", Riff({Chunk("LIST", test_support::Bytes(5, 'x')), Chunk("fmt ", fmtStereo), Chunk("data", tenFrames)}),
       "", 1, 2, 16, 40},
      {"data before fmt", Riff({Chunk("data", tenFrames), Chunk("fmt ", fmtStereo)}), "", 1, 2, 16, 40},
      // A writer that never fixed up the size: the data runs to the end of the file.
      {"data size past the end", Riff({Chunk("fmt ", fmtStereo), Chunk("data", tenFrames, 0xFFFFFFFF)}), "", 1,
       2, 16, 40, true},
      {"data cut mid-frame", Riff({Chunk("fmt ", fmtStereo), Chunk("data", test_support::Samples(21, 1), 1000)}), "", 1, 2, 16,
       40, true},
      {"partial last frame", Riff({Chunk("fmt ", fmtStereo), Chunk("data", Samples(21, 1))}), "", 1, 2, 16, 40},
      {"empty data", Riff({Chunk("fmt ", fmtStereo), Chunk("data", {})}), "", 1, 2, 16, 0},
      // The RIFF size field is wrong in many files; the file's size rules.
      {"RIFF size 0", WithSizeField(PcmWav(10, 2), 0), "", 1, 2, 16, 40},
      {"24-bit is parsed", Riff({Chunk("fmt ", FmtBody(1, 2, 44100, 24)), Chunk("data", Bytes(60, 0))}), "", 1, 2,
       24, 60},
      {"no fmt", Riff({Chunk("data", tenFrames)}), "no fmt chunk"},
      {"no data", Riff({Chunk("fmt ", fmtStereo)}), "no data chunk"},
      {"fmt of 14 bytes", Riff({Chunk("fmt ", Bytes(fmtStereo.begin(), fmtStereo.begin() + 14)), Chunk("data", tenFrames)}),
       "fmt chunk too short"},
      {"fmt past the end", Riff({Chunk("fmt ", fmtStereo, 400)}), "fmt chunk cut off"},
      // A size near 4 GiB must end the walk, not wrap the position.
      {"huge junk chunk", Riff({Chunk("junk", Bytes(4, 0), 0xFFFFFFF0), Chunk("fmt ", fmtStereo), Chunk("data", tenFrames)}),
       "no fmt chunk"},
      {"not RIFF", Bytes{'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a WAVE file (no RIFF header)"},
      {"RIFF AVI", Riff({Chunk("fmt ", fmtStereo)}, "AVI "), "RIFF form \"AVI \""},
      {"RF64", Bytes{'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'}, "RF64"},
      {"too short", Bytes{'R', 'I', 'F', 'F', 0}, "too short"},
      {"empty file", Bytes{}, "too short"},
  };
  for (const HeaderRow& c : cases) {
    SCOPED_TRACE(c.why);
    std::istringstream in = StreamOf(c.file);
    WavInfo info;
    // The sentinel shows that success always sets dataBytes, which matters for the empty data row,
    // where 0 is expected.
    info.dataBytes = 12345;  // must be overwritten
    const std::string error = ReadWavHeader(in, &info);
    // For a refusal, only the message fragment is checked; the WavInfo contents are not compared.
    if (*c.error != 0) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(error, "");
    EXPECT_EQ(info.format.formatCode, c.code);
    EXPECT_EQ(info.format.channels, c.channels);
    EXPECT_EQ(info.format.bitsPerSample, c.bits);
    EXPECT_EQ(info.dataBytes, c.dataBytes);
    EXPECT_EQ(info.dataClamped, c.clamped);
    EXPECT_EQ(info.format.extensible, c.extensible);
  }
}

TEST(WavHeader, DataOffsetPointsAtTheFirstSample) {
  // The data chunk comes before fmt here, so its offset must be noted while the walk goes on to
  // find fmt.
  const Bytes file = Riff({Chunk("LIST", Bytes(3, 'x')), Chunk("data", Samples(4, 2)),
                           Chunk("fmt ", FmtBody(1, 2, 8000, 16))});
  std::istringstream in = audio::StreamOf(file);
  audio::WavInfo info;
  ASSERT_EQ(audio::ReadWavHeader(in, &info), "");
  // 12 (RIFF) + 8 + 3 + 1 pad (LIST) + 8 (data header)
  EXPECT_EQ(info.dataOffset, 32u);
  EXPECT_EQ(info.format.sampleRate, 8000u);
  EXPECT_EQ(file[static_cast<size_t>(info.dataOffset) + 2], 1);  // the second sample, 1, little-endian
}

TEST(WavSamples, ReadsWholeFramesInPieces) {
  const Bytes file = PcmWav(10, 2);
  std::istringstream in = audio::StreamOf(file);
  audio::WavInfo info;
  ASSERT_EQ(audio::ReadWavHeader(in, &info), "");
  audio::WavSampleReader reader(in, info);
  test_support::Bytes got;
  for (;;) {
    uint8_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 0xFF);
    // 10 bytes of room hold two stereo frames: 8 bytes, never 10.
    const size_t n = reader.Read(buffer, 10);
    if (n == 0) break;
    // Every count is a multiple of the 4-byte frame (two channels of 16 bits).
    EXPECT_EQ(n % 4, 0u);
    // The buffer was filled with 0xFF, so the byte just past n must still be 0xFF.
    EXPECT_EQ(buffer[n], 0xFF) << "wrote past the count it reported";
    got.insert(got.end(), buffer, buffer + n);
  }
  EXPECT_FALSE(reader.failed());
  // After the last frame the reader has nothing left and has not failed.
  EXPECT_EQ(reader.bytesLeft(), 0u);
  EXPECT_EQ(got, test_support::Samples(10, 2));
}

TEST(WavSamples, RoomForLessThanAFrameReadsNothing) {
  std::istringstream in = audio::StreamOf(test_support::PcmWav(3, 2));
  audio::WavInfo info;
  ASSERT_EQ(audio::ReadWavHeader(in, &info), "");
  audio::WavSampleReader reader(in, info);
  uint8_t buffer[4] = {};
  // 3 bytes cannot hold a 4-byte frame, so Read returns 0 without setting failed(); one frame is
  // then read when there is room for it.
  EXPECT_EQ(reader.Read(buffer, 3), 0u);
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.Read(buffer, 4), 4u);
}

TEST(WavSamples, AFileThatShrankIsAFailureNotAnEnd) {
  const Bytes file = PcmWav(100, 2);
  std::istringstream whole = audio::StreamOf(file);
  audio::WavInfo info;
  ASSERT_EQ(audio::ReadWavHeader(whole, &info), "");
  // The same header, but the data now stops early.
  std::istringstream cut = StreamOf(test_support::Bytes(file.begin(), file.end() - 40));
  audio::WavSampleReader reader(cut, info);
  uint8_t buffer[256];
  size_t total = 0;
  while (size_t n = reader.Read(buffer, sizeof buffer)) total += n;
  EXPECT_TRUE(reader.failed());
  EXPECT_LT(total, info.dataBytes);
}

struct FormatRow {
  const char* why;
  // Initialised in order: format code, channel count, sample rate, block size, bits per sample,
  // and optionally the extensible flag.
  WavFormat format;
  const char* error;  // part of the message; "" when encodable
};

// Only 16-bit PCM with one or two channels, a nonzero rate and a block of two bytes per channel
// passes. Each refusal names the value that failed, such as the codec, depth or count.
TEST(WavFormatCheck, Table) {
  const FormatRow cases[] = {
      {"PCM stereo", {1, 2, 44100, 4, 16}, ""},
      {"PCM mono", {1, 1, 8000, 2, 16}, ""},
      {"extensible PCM", {1, 2, 48000, 4, 16, true}, ""},
      {"24-bit", {1, 2, 44100, 6, 24}, "24 bits"},
      {"8-bit", {1, 1, 44100, 1, 8}, "8 bits"},
      {"3 channels", {1, 3, 44100, 6, 16}, "channel count: 3"},
      {"no channels", {1, 0, 44100, 0, 16}, "channel count: 0"},
      {"float", {3, 2, 44100, 8, 32}, "codec IEEE float"},
      {"MP3 in WAV", {0x55, 2, 44100, 1, 0}, "codec MPEG layer 3"},
      {"unknown code", {0x1234, 2, 44100, 4, 16}, "codec 0x1234"},
      {"unknown subformat", {0xFFFE, 2, 44100, 4, 16, true}, "extensible with an unknown subformat"},
      {"rate 0", {1, 2, 0, 4, 16}, "sample rate 0"},
      // A frame that is not two samples would shift the channels.
      {"block size 3", {1, 1, 44100, 3, 16}, "block size 3"},
  };
  for (const FormatRow& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string error = audio::CheckEncodable(c.format);
    if (*c.error == 0) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace orvane::audio
