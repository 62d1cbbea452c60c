// The library against the lame command line (Debian's lame 3.100 over the same
// libmp3lame) and mpg123: every quality row must give the very file that the
// command line gives with the matching options, Info/LAME frame included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/lame_enc/command_line.h"
#include "tests/lame_enc/encoder_library.h"
#include "tests/lame_enc/test_signal.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mp3_frames.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

constexpr uint32_t kTwoSeconds = 88200;  // frames at 44.1 kHz

struct Row {
  std::string name;
  QualityFields row;
  uint32_t channels = 2;
  uint32_t sampleRate = 44100;
  uint16_t qualityWord = lame_enc::kQualityWord;
  std::string lameOptions;  // the command line's options for the same stream
  bool infoFrame = true;    // whether the stream starts with an Info/Xing frame
};

// The plug-in's 28 quality rows on 44.1 kHz stereo, then rows for the other
// inputs and quality words.
std::vector<Row> Cases() {
  std::vector<Row> cases;
  for (const uint32_t kbps : {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}) {
    const std::string b = std::to_string(kbps);
    // LAME leaves the Info frame out where one frame is too small to hold it:
    // 32, 48 and 56 kbps, which it resamples to 16, 22.05 and 24 kHz.
    const bool infoFrame = kbps != 32 && kbps != 48 && kbps != 56;
    cases.push_back(
        {"CBR " + b, {12, kbps, 0, 0}, 2, 44100, lame_enc::kQualityWord, "-b " + b, infoFrame});
  }
  for (uint32_t level = 9; level + 1 > 0; --level) {
    const std::string v = std::to_string(level);
    cases.push_back({"VBR " + v, {0, 0, 1, level}, 2, 44100, lame_enc::kQualityWord, "-V " + v});
  }
  cases.push_back({"Preset Medium", {13, 0, 0, 0}, 2, 44100, lame_enc::kQualityWord, "--preset medium"});
  cases.push_back({"Preset Standard", {6, 0, 0, 0}, 2, 44100, lame_enc::kQualityWord, "--preset standard"});
  cases.push_back({"Preset Extreme", {8, 0, 0, 0}, 2, 44100, lame_enc::kQualityWord, "--preset extreme"});
  cases.push_back({"Preset Insane", {10, 0, 0, 0}, 2, 44100, lame_enc::kQualityWord, "--preset insane"});

  cases.push_back({"mono CBR 64", {12, 64, 0, 0}, 1, 44100, lame_enc::kQualityWord, "-b 64 -m m"});
  cases.push_back({"mono VBR 4", {0, 0, 1, 4}, 1, 44100, lame_enc::kQualityWord, "-V 4 -m m"});
  // Another input rate, kept by the encoder.
  cases.push_back({"48 kHz CBR 192", {12, 192, 0, 0}, 2, 48000, lame_enc::kQualityWord, "-b 192"});
  // An MPEG-2 rate in mono.
  cases.push_back({"22.05 kHz mono Standard", {6, 0, 0, 0}, 1, 22050, lame_enc::kQualityWord,
                   "--preset standard -m m"});
  // The quality word's low byte is the -q level...
  cases.push_back({"quality word 7", {12, 128, 0, 0}, 2, 44100, 0xF807, "-b 128 -q 7"});
  // ...and without its complement in the high byte the engine keeps its own.
  cases.push_back({"quality word without complement", {12, 128, 0, 0}, 2, 44100, 0x0007, "-b 128"});
  return cases;
}

std::string KiloHertz(uint32_t rate) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", rate / 1000.0);
  return text;
}

// Encodes samples through the library into path and writes the Info frame
// as the plug-in does after closing the file.
void EncodeFile(const Row& c, const std::vector<int16_t>& samples,
                const std::filesystem::path& path) {
  lame_enc::BE_CONFIG config = MakeConfig(c.row, c.sampleRate, c.channels);
  config.qualityWord = c.qualityWord;
  const uint32_t chunks[] = {4608, 1152, 10000};
  lame_enc::StreamHandle stream = 0;
  const std::vector<uint8_t> bytes = EncodeStream(Encoder(), config, samples, chunks, &stream);
  ASSERT_TRUE(WriteFile(path, bytes));
  EXPECT_EQ(Encoder().beWriteInfoTag(stream, path.string().c_str()), 0u);
}

void EncodeWithCommandLine(const Row& c, const std::filesystem::path& raw,
                           const std::filesystem::path& mp3) {
  // The -q option goes last, as the library applies the quality word last.
  std::string command = "lame --quiet -r -s " + KiloHertz(c.sampleRate) +
                        " --signed --bitwidth 16 --little-endian " + c.lameOptions;
  if (c.qualityWord == lame_enc::kQualityWord) command += " -q 2";
  command += " " + ShellQuote(raw) + " " + ShellQuote(mp3) + " 2>/dev/null";
  ASSERT_EQ(RunCommand(command), 0) << command;
}

// Decodes with mpg123, which honours the delay and padding of the LAME tag;
// the number of sample frames it gives.
size_t DecodedFrames(const std::filesystem::path& mp3, uint32_t channels,
                     const std::filesystem::path& pcm) {
  const std::string command = "mpg123 -q -s " + ShellQuote(mp3) + " >" + ShellQuote(pcm) + " 2>/dev/null";
  EXPECT_EQ(RunCommand(command), 0) << command;
  return ReadBytes(pcm).size() / (2 * size_t{channels});
}

size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST(LameEncCommandLine, EveryRowGivesTheCommandLinesFileByteForByte) {
  ASSERT_TRUE(Encoder().complete());
  TempFolder dir{"orvane-lame-"};
  ASSERT_FALSE(dir.path().empty());
  for (const Row& c : Cases()) {
    SCOPED_TRACE(c.name + " / lame " + c.lameOptions);
    const std::vector<int16_t> samples =
        Chirp(kTwoSeconds * c.sampleRate / 44100, c.channels, c.sampleRate);
    const auto raw = dir.path() / "input.raw";
    ASSERT_TRUE(WriteFile(raw, std::span(reinterpret_cast<const uint8_t*>(samples.data()),
                                         samples.size() * 2)));
    const auto ours = dir.path() / "ours.mp3";
    const auto theirs = dir.path() / "lame.mp3";
    EncodeFile(c, samples, ours);
    EncodeWithCommandLine(c, raw, theirs);

    const std::vector<uint8_t> a = ReadBytes(ours);
    const std::vector<uint8_t> b = ReadBytes(theirs);
    ASSERT_GT(a.size(), 0u);
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "first difference at byte " << FirstDifference(a, b);
    // The Info/Xing frame that carries the gapless data leads the file, and
    // the rest is whole frames.
    size_t rest = 0;
    const auto frames = SplitFrames(a, &rest);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(IsInfoFrame(frames.front()), c.infoFrame);
    EXPECT_EQ(rest, 0u);
  }
}

TEST(LameEncCommandLine, DecodesToTheInputsSampleCountWhereTheRateIsKept) {
  ASSERT_TRUE(Encoder().complete());
  TempFolder dir{"orvane-lame-"};
  ASSERT_FALSE(dir.path().empty());
  const struct {
    const char* name;
    QualityFields row;
    uint32_t channels;
    uint32_t sampleRate;
    uint32_t frames;
  } rows[] = {
      {"CBR 128", {12, 128, 0, 0}, 2, 44100, kTwoSeconds},
      {"VBR 2", {0, 0, 1, 2}, 2, 44100, kTwoSeconds},
      {"VBR 0", {0, 0, 1, 0}, 2, 44100, kTwoSeconds},
      {"Preset Insane", {10, 0, 0, 0}, 2, 44100, kTwoSeconds},
      {"mono CBR 64", {12, 64, 0, 0}, 1, 44100, kTwoSeconds},
      {"mono VBR 4", {0, 0, 1, 4}, 1, 44100, kTwoSeconds},
      {"48 kHz CBR 192", {12, 192, 0, 0}, 2, 48000, 96000},
      // Less than one frame of input.
      {"short CBR 128", {12, 128, 0, 0}, 2, 44100, 1000},
      // Exactly 40 frames of 1152: the input needs no padding of its own.
      {"whole frames VBR 2", {0, 0, 1, 2}, 2, 44100, 46080},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Row c{row.name, row.row, row.channels, row.sampleRate, lame_enc::kQualityWord, "", true};
    const auto mp3 = dir.path() / "ours.mp3";
    EncodeFile(c, Chirp(row.frames, row.channels, row.sampleRate), mp3);
    EXPECT_EQ(DecodedFrames(mp3, row.channels, dir.path() / "decoded.raw"), row.frames);
  }
}

}  // namespace
}  // namespace orvane::test_support
