// The lines between orvane-encode and its workers: any text survives, and the
// typed messages come back as they were sent.
#include "apps/encode/batch/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/encode/batch/messages.h"

namespace orvane::encode {
namespace {

using Fields = std::vector<std::string>;

// Checks that each encoded message is one line closed by a single '\n' and returns it without that
// newline, so a field holding '\n' must have been escaped rather than written raw.
std::string Line(const std::string& message) {
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.back(), '\n');
  const std::string line = message.substr(0, message.size() - 1);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  return line;
}

// Each case encodes fields, strips the newline and decodes, and must get back the same fields in
// the same count, an empty one included.
TEST(Protocol, FieldsSurviveWhateverTheyHold) {
  const struct {
    Fields fields;
    const char* why;
  } cases[] = {
      {{"job", "0", "a.wav", "a"}, "plain fields"},
      {{"x", ""}, "an empty field"},
      {{"tab\there", "line\nend", "cr\r", "100%", "%09 as typed"}, "controls and the escape character"},
      {{"Café 東京", "C:\\music\\song"}, "characters beyond ASCII, backslashes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DecodeMessage(Line(EncodeMessage(c.fields))), c.fields);
  }
  // A '%' followed by letters that are not hex digits, or by a single digit at the line's end, is
  // left as typed rather than refused.
  EXPECT_EQ(DecodeMessage("a%zzb%4"), Fields{"a%zzb%4"});  // no escape: kept as it is
}

// A reader must join the pieces of a line that arrive over several reads, and return only lines
// that a '\n' closes.
TEST(Protocol, LinesAreCutWhereverTheReadsEnd) {
  const std::string stream = "one\ntwo\n\nthree\nunended";
  size_t at = 0;
  // Reads of one to three bytes.
  LineReader reader([&](char* buffer, size_t size) -> long {
    // Each read returns at most 1 + at % 3 bytes: from 0 one byte ("o"), from 1 two ("ne"), from 3
    // one ("\n"), so lines break across reads at varying points; at the end it returns 0.
    const size_t n = std::min({size, stream.size() - at, size_t{1} + at % 3});
    std::copy(stream.begin() + at, stream.begin() + at + n, buffer);
    at += n;
    return static_cast<long>(n);
  });
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(&line)) lines.push_back(line);
  // The empty line between two newlines is kept, and "unended", which no '\n' closes, is never
  // returned.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three"}));
}

TEST(Messages, SetupRoundTrip) {
  BatchSettings in;
  in.pluginPath = "/opt/orvane/orvane_mp3.so";
  in.chunkBytes = 4097;
  in.runQuality = 21;
  in.tags = true;
  // A negative track number and a title holding a tab must come through unchanged.
  in.texts.track = -3;
  in.texts.title = "T\tab";
  in.texts.album = "";  // given, empty: not the same as not given
  in.replayGain = ReplayGainMode::kAlbum;
  in.texts.trackTotal = 12;
  in.dither = true;
  in.allowLossy = true;
  in.allowDamaged = true;
  in.downmix = false;
  BatchSettings out;
  ASSERT_TRUE(ParseSetup(DecodeMessage(Line(SetupMessage(in))), &out));
  EXPECT_EQ(out.pluginPath, in.pluginPath);
  EXPECT_EQ(out.chunkBytes, 4097u);
  EXPECT_EQ(out.runQuality, 21);
  EXPECT_TRUE(out.tags);
  EXPECT_EQ(out.texts.track, -3);
  EXPECT_EQ(out.texts.title, "T\tab");
  // The unset artist must parse back as no value at all, which is how absence is told apart from
  // album's "".
  EXPECT_FALSE(out.texts.artist.has_value());
  EXPECT_EQ(out.texts.album, "");
  EXPECT_EQ(out.replayGain, ReplayGainMode::kAlbum);
  EXPECT_EQ(out.texts.trackTotal, 12);
  EXPECT_TRUE(out.dither);
  EXPECT_TRUE(out.allowLossy);
  EXPECT_TRUE(out.allowDamaged);
  EXPECT_FALSE(out.downmix);
  in.replayGain = ReplayGainMode::kTrack;
  ASSERT_TRUE(ParseSetup(DecodeMessage(Line(SetupMessage(in))), &out));
  EXPECT_EQ(out.replayGain, ReplayGainMode::kTrack);
  // out still holds the first parse's values, so these checks show that ParseSetup resets the
  // checked fields to what a default BatchSettings holds, rather than keeping the old ones.
  ASSERT_TRUE(ParseSetup(DecodeMessage(Line(SetupMessage(BatchSettings{}))), &out));
  EXPECT_FALSE(out.runQuality.has_value());
  EXPECT_FALSE(out.texts.track.has_value());
  EXPECT_FALSE(out.tags);
  EXPECT_EQ(out.replayGain, ReplayGainMode::kOff);
  EXPECT_FALSE(out.texts.trackTotal.has_value());
  EXPECT_FALSE(out.dither);
}

TEST(Messages, SamplesRoundTripBitForBit) {
  const struct {
    uint16_t channels;
    std::vector<int16_t> samples;
    const char* why;
  } rows[] = {
      {2, {0, -1, 1, -32768, 32767, 0x1234, -0x1234, 0x00FF}, "extremes, both byte orders"},
      {1, {256, -256, 255}, "mono"},
      {2, {}, "no frames"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // Frames are whole samples per channel: 8 samples in 2 channels make 4 frames, and the empty
    // row makes 0, which must still parse.
    const size_t frames = row.samples.size() / row.channels;
    size_t index = 0;
    uint32_t rate = 0;
    uint16_t channels = 0;
    // back starts non-empty, so a parse that appended instead of replacing would fail the
    // comparison; with no frames it must end empty.
    std::vector<int16_t> back = {42};
    ASSERT_TRUE(ParseSamples(
        DecodeMessage(Line(SamplesMessage(5, 44100, row.channels, row.samples.data(), frames))),
        &index, &rate, &channels, &back));
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(channels, row.channels);
    EXPECT_EQ(back, row.samples);
  }
  // Every 16-bit value, as one chunk.
  std::vector<int16_t> all;
  // All 65536 values, one channel, in one line: both signs and every byte pattern must survive the
  // text encoding.
  for (int v = -32768; v <= 32767; ++v) all.push_back(static_cast<int16_t>(v));
  size_t index = 0;
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> back;
  ASSERT_TRUE(ParseSamples(DecodeMessage(Line(SamplesMessage(0, 8000, 1, all.data(), all.size()))),
                           &index, &rate, &channels, &back));
  EXPECT_EQ(back, all);
}

TEST(Messages, JobProgressAndDoneRoundTrip) {
  size_t index = 0;
  std::string input, base;
  ASSERT_TRUE(ParseJob(DecodeMessage(Line(JobMessage(7, "in put.wav", "o\nut"))), &index, &input,
                       &base));
  EXPECT_EQ(index, 7u);
  EXPECT_EQ(input, "in put.wav");
  EXPECT_EQ(base, "o\nut");

  uint64_t frames = 0;
  uint32_t rate = 0;
  // 1 << 40 frames does not fit in 32 bits, so the count must travel as a full 64-bit number.
  ASSERT_TRUE(ParseProgress(DecodeMessage(Line(ProgressMessage(2, 1ull << 40, 96000))), &index,
                            &frames, &rate));
  EXPECT_EQ(frames, 1ull << 40);
  EXPECT_EQ(rate, 96000u);

  EncodeResult result;
  result.ok = true;
  result.outputPath = "out.mp3";
  result.frames = 110250;
  result.sampleRate = 96000;
  result.outputRate = 48000;
  result.channels = 1;
  result.outputBytes = 41234;
  result.audioBytes = 40000;
  result.warnings = {"a: shorter", "a: clipped"};
  EncodeResult back;
  int32_t row = 0;
  // DoneMessage carries a row, here 25, alongside the job index and the result.
  ASSERT_TRUE(ParseDone(DecodeMessage(Line(DoneMessage(3, result, 25))), &index, &back, &row));
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(row, 25);
  EXPECT_TRUE(back.ok);
  // interrupted was never set on result, so the default false must come back.
  EXPECT_FALSE(back.interrupted);
  EXPECT_EQ(back.outputPath, "out.mp3");
  EXPECT_EQ(back.frames, 110250u);
  EXPECT_EQ(back.sampleRate, 96000u);
  EXPECT_EQ(back.outputRate, 48000u);
  EXPECT_EQ(back.channels, 1);
  EXPECT_EQ(back.outputBytes, 41234u);
  EXPECT_EQ(back.audioBytes, 40000u);
  EXPECT_EQ(back.warnings, result.warnings);
}

TEST(Messages, MalformedLinesAreRefused) {
  BatchSettings settings;
  size_t index = 0;
  std::string a, b;
  uint64_t frames = 0;
  uint32_t rate = 0;
  EncodeResult result;
  int32_t row = 0;
  // Two fields are far too few for a setup line.
  EXPECT_FALSE(ParseSetup({"setup", "p"}, &settings));
  // This 18-field line is accepted; each refused line below changes one field of it: "x" for "1",
  // "?" for the first "-", "loud" for "off", "2" for a "0", and "" for the last "1".
  EXPECT_TRUE(
      ParseSetup({"setup", "p", "1", "", "0", "", "-", "-", "-", "-", "-", "-", "off", "", "0", "0", "0", "1"}, &settings));
  EXPECT_FALSE(
      ParseSetup({"setup", "p", "x", "", "0", "", "-", "-", "-", "-", "-", "-", "off", "", "0", "0", "0", "1"}, &settings));
  EXPECT_FALSE(
      ParseSetup({"setup", "p", "1", "", "0", "", "?", "-", "-", "-", "-", "-", "off", "", "0", "0", "0", "1"}, &settings));
  EXPECT_FALSE(
      ParseSetup({"setup", "p", "1", "", "0", "", "-", "-", "-", "-", "-", "-", "loud", "", "0", "0", "0", "1"}, &settings));
  EXPECT_FALSE(
      ParseSetup({"setup", "p", "1", "", "0", "", "-", "-", "-", "-", "-", "-", "off", "", "0", "0", "2", "1"}, &settings));
  EXPECT_FALSE(
      ParseSetup({"setup", "p", "1", "", "0", "", "-", "-", "-", "-", "-", "-", "off", "", "0", "0", "0", ""}, &settings));
  std::vector<int16_t> samples;
  uint16_t channels = 0;
  const struct {
    Fields fields;
    const char* why;
  } badSamples[] = {
      {{"samples", "0", "44100", "2", "0100"}, "half a frame"},
      {{"samples", "0", "44100", "1", "010"}, "half a sample"},
      {{"samples", "0", "44100", "1", "01g0"}, "not a hex digit"},
      {{"samples", "0", "44100", "1", "01A0"}, "upper case is not what is sent"},
      {{"samples", "0", "44100", "0", ""}, "no channels"},
      {{"samples", "0", "44100", "1"}, "no data field"},
  };
  // From these rows, each sample is four lower-case hex digits and the data must hold whole
  // frames: "0100" is one sample, half of a two-channel frame.
  for (const auto& bad : badSamples) {
    SCOPED_TRACE(bad.why);
    EXPECT_FALSE(ParseSamples(bad.fields, &index, &rate, &channels, &samples));
  }
  // A negative index and a misspelt message name are refused, and so are progress and done lines
  // with too few fields.
  EXPECT_FALSE(ParseJob({"job", "-1", "a", "b"}, &index, &a, &b));
  EXPECT_FALSE(ParseJob({"jab", "1", "a", "b"}, &index, &a, &b));
  EXPECT_FALSE(ParseProgress({"progress", "1", "2"}, &index, &frames, &rate));
  EXPECT_FALSE(ParseDone({"done", "1", "2"}, &index, &result, &row));
}

}  // namespace
}  // namespace orvane::encode
