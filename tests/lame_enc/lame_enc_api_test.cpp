// liblame_enc.so through its entry points: configuration records, chunk and
// buffer contracts, stream handles, and the Info/Xing header's lifetime.
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lame_enc/result_codes.h"
#include "tests/lame_enc/command_line.h"
#include "tests/lame_enc/encoder_library.h"
#include "tests/lame_enc/test_signal.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mp3_frames.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

using namespace orvane::lame_enc;

constexpr QualityFields kCbr128{12, 128, 0, 0};
constexpr QualityFields kCbr320{12, 320, 0, 0};
constexpr QualityFields kVbr2{0, 0, 1, 2};
constexpr uint32_t kHalfSecond = 22050;
constexpr uint32_t kChunks[] = {4608};

class LameEncApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Encoder().complete());
    ASSERT_FALSE(dir_.path().empty());
  }
  const EncoderLibrary& lib() const { return Encoder(); }
  std::filesystem::path File(const char* name) const { return dir_.path() / name; }

  // A stream of half a second of chirp written to path, closed, header not
  // yet written; its handle.
  lame_enc::StreamHandle EncodeClosed(const QualityFields& row, const std::filesystem::path& path) {
    lame_enc::StreamHandle stream = 0;
    const auto bytes = EncodeStream(lib(), MakeConfig(row, 44100, 2),
                                    Chirp(kHalfSecond, 2, 44100), kChunks, &stream);
    EXPECT_TRUE(WriteFile(path, bytes));
    return stream;
  }

  TempFolder dir_{"orvane-lame-"};
};

TEST_F(LameEncApi, VersionGivesTheEngineInBytesTwoAndThree) {
  lame_version_t engine{};
  get_lame_version_numerical(&engine);
  lame_enc::BE_VERSION version;
  for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    std::memset(&version, fill, sizeof version);
    lib().beVersion(&version);
    EXPECT_EQ(version.engineMajor, engine.major);
    EXPECT_EQ(version.engineMinor, engine.minor);
    // Debian 12's libmp3lame, the engine of the command line in the other tests.
    EXPECT_EQ(version.engineMajor, 3);
    EXPECT_EQ(version.engineMinor, 100);
    EXPECT_EQ(version.dllMajor, 1);
    EXPECT_TRUE(std::all_of(std::begin(version.rest), std::end(version.rest),
                            [](uint8_t b) { return b == 0; }));
  }
  lib().beVersion(nullptr);  // ignored, no crash
}

TEST_F(LameEncApi, InitReportsOneFrameAndItsWorstCaseOutput) {
  const struct {
    const char* why;
    QualityFields row;
    uint32_t rate;
    uint32_t channels;
    uint32_t samplesPerChunk;
    uint32_t outputRate;  // the rate the engine encodes at
  } rows[] = {
      {"44.1 kHz stereo", kCbr128, 44100, 2, 2304, 44100},
      {"44.1 kHz mono", kCbr128, 44100, 1, 1152, 44100},
      {"22.05 kHz stereo (MPEG-2, 576 per frame)", kVbr2, 22050, 2, 1152, 22050},
      // Resampled to 16 kHz: the frame is counted in the engine's samples.
      {"CBR 32 resampled", {12, 32, 0, 0}, 44100, 2, 1152, 16000},
      // Raised: a chunk of input makes more than a frame at the engine's rate.
      {"28 kHz CBR 320", kCbr320, 28000, 2, 2304, 32000},
      {"12,001 Hz CBR 320", kCbr320, 12001, 2, 1152, 16000},
      {"4 kHz CBR 320", kCbr320, 4000, 1, 576, 8000},
      {"1 kHz VBR 2", kVbr2, 1000, 2, 1152, 8000},
      {"96 kHz CBR 320", kCbr320, 96000, 2, 2304, 48000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    lame_enc::BE_CONFIG config = MakeConfig(row.row, row.rate, row.channels);
    uint32_t samplesPerChunk = 0, minOutputBytes = 0;
    lame_enc::StreamHandle stream = 0;
    ASSERT_EQ(lib().beInitStream(&config, &samplesPerChunk, &minOutputBytes, &stream), kResultOk);
    EXPECT_NE(stream, 0u);
    EXPECT_EQ(samplesPerChunk, row.samplesPerChunk);
    // LAME's worst case, 1.25 bytes per sample and 7,200, for the samples
    // that one chunk of input becomes at the engine's rate.
    const uint64_t frame = samplesPerChunk / row.channels;
    const uint64_t encoded = (frame * row.outputRate + row.rate - 1) / row.rate;
    EXPECT_EQ(minOutputBytes, (encoded * 5 + 3) / 4 + 7200);
    EXPECT_EQ(lib().beCloseStream(stream), kResultOk);
  }
}

// Each chunk of samplesPerChunk samples and the flush go into exactly
// minOutputBytes; the bytes behind it stay as they were, whatever the fill.
TEST_F(LameEncApi, ChunksAndFlushStayInsideMinOutputBytes) {
  struct Row {
    uint32_t rate;
    QualityFields row;
  };
  std::vector<Row> cases;
  // Kept, raised (to 32, 16 and 8 kHz) and lowered (to 48 kHz).
  for (const uint32_t rate : {44100u, 28000u, 12001u, 4000u, 96000u}) {
    for (const QualityFields& row : {kCbr320, QualityFields{10, 0, 0, 0}, kVbr2}) {
      cases.push_back({rate, row});
    }
  }
  for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    for (const Row& c : cases) {
      SCOPED_TRACE("fill " + std::to_string(fill) + ", " + std::to_string(c.rate) +
                   " Hz, preset " + std::to_string(c.row.preset));
      lame_enc::BE_CONFIG config = MakeConfig(c.row, c.rate, 2);
      uint32_t samplesPerChunk = 0, minOutputBytes = 0;
      lame_enc::StreamHandle stream = 0;
      ASSERT_EQ(lib().beInitStream(&config, &samplesPerChunk, &minOutputBytes, &stream), 0u);
      constexpr size_t kGuard = 64;
      std::vector<uint8_t> output(minOutputBytes + kGuard, fill);
      const auto guardIntact = [&] {
        return std::all_of(output.begin() + minOutputBytes, output.end(),
                           [fill](uint8_t b) { return b == fill; });
      };
      // Loud noise-like input makes the most bits.
      const std::vector<int16_t> samples = Chirp(c.rate, 2, c.rate, 2.4);
      size_t total = 0;
      for (size_t at = 0; at + samplesPerChunk <= samples.size(); at += samplesPerChunk) {
        uint32_t length = 0;
        ASSERT_EQ(lib().beEncodeChunk(stream, samplesPerChunk, samples.data() + at, output.data(),
                                      &length), 0u);
        EXPECT_LE(length, minOutputBytes);
        total += length;
        ASSERT_TRUE(guardIntact()) << "chunk at " << at;
      }
      uint32_t length = 0;
      ASSERT_EQ(lib().beDeinitStream(stream, output.data(), &length), 0u);
      EXPECT_LE(length, minOutputBytes);
      EXPECT_TRUE(guardIntact()) << "flush";
      EXPECT_GT(total + length, 0u);
      EXPECT_EQ(lib().beCloseStream(stream), 0u);
    }
  }
}

// In stereo a chunk may end between the two samples of a frame (the plug-in
// passes byteCount / 2 samples): the odd sample waits for the next chunk, so
// the channels stay in step and the stream is the one of even chunks.
TEST_F(LameEncApi, OddChunksGiveTheSameStreamAsEvenOnes) {
  const std::vector<int16_t> samples = Chirp(kHalfSecond, 2, 44100);
  const auto even = EncodeStream(lib(), MakeConfig(kVbr2, 44100, 2), samples, kChunks);
  const uint32_t odd[] = {1, 2303, 0, 4609, 7, 1151, 3};
  const auto uneven = EncodeStream(lib(), MakeConfig(kVbr2, 44100, 2), samples, odd);
  ASSERT_FALSE(even.empty());
  EXPECT_TRUE(even == uneven);
}

TEST_F(LameEncApi, RejectsRecordsItCannotEncode) {
  const struct {
    const char* why;
    std::function<void(lame_enc::BE_CONFIG&)> change;
    uint32_t expected;
  } rows[] = {
      {"kind 0", [](auto& c) { c.configKind = 0; }, kResultInvalidFormat},
      {"kind 257", [](auto& c) { c.configKind = 257; }, kResultInvalidFormat},
      // Too short to hold the quality word at offset 92.
      {"record size 93", [](auto& c) { c.recordSize = 93; }, kResultInvalidFormat},
      {"rate 0", [](auto& c) { c.sampleRate = 0; }, kResultInvalidParameters},
      // Does not fit the engine's int.
      {"rate 2^31", [](auto& c) { c.sampleRate = 0x80000000u; }, kResultInvalidParameters},
      {"mode 4", [](auto& c) { c.mode = 4; }, kResultInvalidParameters},
      // A preset number the library does not know.
      {"preset 7", [](auto& c) { c.preset = 7; }, kResultInvalidParameters},
      {"VBR quality 10", [](auto& c) { c.enableVbr = 1; c.vbrQuality = 10; }, kResultInvalidParameters},
      {"output rate 2^31", [](auto& c) { c.outputSampleRate = 0x80000000u; }, kResultInvalidParameters},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    lame_enc::BE_CONFIG config = MakeConfig(kCbr128, 44100, 2);
    row.change(config);
    uint32_t samplesPerChunk = 0xAAAAAAAA, minOutputBytes = 0xAAAAAAAA;
    lame_enc::StreamHandle stream = kUnwrittenHandle;
    EXPECT_EQ(lib().beInitStream(&config, &samplesPerChunk, &minOutputBytes, &stream), row.expected);
    EXPECT_EQ(samplesPerChunk, 0xAAAAAAAAu);
    EXPECT_EQ(minOutputBytes, 0xAAAAAAAAu);
    EXPECT_EQ(stream, kUnwrittenHandle);
  }
  lame_enc::BE_CONFIG config = MakeConfig(kCbr128, 44100, 2);
  uint32_t a = 0, b = 0;
  lame_enc::StreamHandle stream = 0;
  EXPECT_EQ(lib().beInitStream(nullptr, &a, &b, &stream), kResultInvalidParameters);
  EXPECT_EQ(lib().beInitStream(&config, nullptr, &b, &stream), kResultInvalidParameters);
  EXPECT_EQ(lib().beInitStream(&config, &a, nullptr, &stream), kResultInvalidParameters);
  EXPECT_EQ(lib().beInitStream(&config, &a, &b, nullptr), kResultInvalidParameters);
}

TEST_F(LameEncApi, CallsOnAHandleThatIsNoOpenStreamFail) {
  lame_enc::BE_CONFIG config = MakeConfig(kCbr128, 44100, 2);
  uint32_t a = 0, b = 0;
  lame_enc::StreamHandle open = 0;
  ASSERT_EQ(lib().beInitStream(&config, &a, &b, &open), 0u);
  lame_enc::StreamHandle closed = 0;
  ASSERT_EQ(lib().beInitStream(&config, &a, &b, &closed), 0u);
  ASSERT_EQ(lib().beCloseStream(closed), 0u);

  // The open stream's handle with the top bit set: a library that kept only
  // the low 32 bits of a 64-bit handle would take it for the open stream.
  constexpr lame_enc::StreamHandle kTopBit =
      lame_enc::StreamHandle{1} << (sizeof(lame_enc::StreamHandle) * 8 - 1);
  const lame_enc::StreamHandle handles[] = {0, ~lame_enc::StreamHandle{0}, open + 1000,
                                            open | kTopBit, closed};
  std::vector<uint8_t> output(b);
  const std::vector<int16_t> samples = Chirp(1152, 2, 44100);
  for (const lame_enc::StreamHandle handle : handles) {
    SCOPED_TRACE(handle);
    uint32_t length = 0xDEADBEEF;
    EXPECT_EQ(lib().beEncodeChunk(handle, 2304, samples.data(), output.data(), &length),
              kResultInvalidHandle);
    EXPECT_EQ(length, 0u);
    length = 0xDEADBEEF;
    EXPECT_EQ(lib().beDeinitStream(handle, output.data(), &length), kResultInvalidHandle);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(lib().beCloseStream(handle), kResultInvalidHandle);
  }
  // The open stream is unharmed and takes samples.
  uint32_t length = 0;
  EXPECT_EQ(lib().beEncodeChunk(open, 2304, samples.data(), output.data(), &length), 0u);
  EXPECT_EQ(lib().beDeinitStream(open, output.data(), &length), 0u);
  EXPECT_EQ(lib().beCloseStream(open), 0u);
  // A flushed stream takes no more samples.
  EXPECT_EQ(lib().beEncodeChunk(open, 2304, samples.data(), output.data(), &length),
            kResultInvalidHandle);
}

TEST_F(LameEncApi, NullArgumentsAreRefused) {
  lame_enc::BE_CONFIG config = MakeConfig(kCbr128, 44100, 2);
  uint32_t a = 0, b = 0;
  lame_enc::StreamHandle stream = 0;
  ASSERT_EQ(lib().beInitStream(&config, &a, &b, &stream), 0u);
  std::vector<uint8_t> output(b);
  const int16_t samples[4] = {};
  uint32_t length = 0xDEADBEEF;
  EXPECT_EQ(lib().beEncodeChunk(stream, 4, nullptr, output.data(), &length), kResultInvalidParameters);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(lib().beEncodeChunk(stream, 4, samples, nullptr, &length), kResultInvalidParameters);
  EXPECT_EQ(lib().beEncodeChunk(stream, 4, samples, output.data(), nullptr), kResultInvalidParameters);
  // No samples need no sample address.
  EXPECT_EQ(lib().beEncodeChunk(stream, 0, nullptr, output.data(), &length), kResultOk);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(lib().beDeinitStream(stream, nullptr, &length), kResultInvalidParameters);
  EXPECT_EQ(lib().beDeinitStream(stream, output.data(), nullptr), kResultInvalidParameters);
  EXPECT_EQ(lib().beDeinitStream(stream, output.data(), &length), kResultOk);
  EXPECT_EQ(lib().beCloseStream(stream), kResultOk);
  EXPECT_EQ(lib().beWriteInfoTag(stream, nullptr), kResultInvalidParameters);
}

// Many streams at once, fed in turns, each with its own signal: every one
// gives exactly what it gives alone.
TEST_F(LameEncApi, ManyStreamsAtOnceStayApart) {
  constexpr int kStreams = 24;
  constexpr uint32_t kChunk = 4608;
  std::vector<std::vector<int16_t>> inputs;
  std::vector<std::vector<uint8_t>> alone;
  for (int i = 0; i < kStreams; ++i) {
    inputs.push_back(Chirp(kHalfSecond, 2, 44100, 0.1 + 0.1 * (i % 10)));
    alone.push_back(EncodeStream(lib(), MakeConfig(i % 2 ? kVbr2 : kCbr128, 44100, 2),
                                 inputs.back(), kChunks));
  }
  std::vector<lame_enc::StreamHandle> handles(kStreams);
  std::vector<std::vector<uint8_t>> together(kStreams);
  uint32_t a = 0, b = 0;
  for (int i = 0; i < kStreams; ++i) {
    lame_enc::BE_CONFIG config = MakeConfig(i % 2 ? kVbr2 : kCbr128, 44100, 2);
    ASSERT_EQ(lib().beInitStream(&config, &a, &b, &handles[i]), 0u);
  }
  EXPECT_EQ(std::set(handles.begin(), handles.end()).size(), handles.size());
  EXPECT_EQ(std::count(handles.begin(), handles.end(), 0u), 0);
  std::vector<uint8_t> output(kChunk * 5 / 4 + 7200);
  for (size_t at = 0; at < inputs[0].size(); at += kChunk) {
    const auto count = static_cast<uint32_t>(std::min<size_t>(kChunk, inputs[0].size() - at));
    for (int i = 0; i < kStreams; ++i) {
      uint32_t length = 0;
      ASSERT_EQ(lib().beEncodeChunk(handles[i], count, inputs[i].data() + at, output.data(), &length), 0u);
      together[i].insert(together[i].end(), output.begin(), output.begin() + length);
    }
  }
  for (int i = 0; i < kStreams; ++i) {
    uint32_t length = 0;
    ASSERT_EQ(lib().beDeinitStream(handles[i], output.data(), &length), 0u);
    together[i].insert(together[i].end(), output.begin(), output.begin() + length);
    EXPECT_EQ(lib().beCloseStream(handles[i]), 0u);
    EXPECT_TRUE(together[i] == alone[i]) << "stream " << i;
  }
}

TEST_F(LameEncApi, InfoTagReplacesThePlaceholderFrame) {
  const auto mp3 = File("a.mp3");
  const lame_enc::StreamHandle stream = EncodeClosed(kVbr2, mp3);
  const std::vector<uint8_t> before = ReadBytes(mp3);
  ASSERT_EQ(lib().beWriteInfoTag(stream, mp3.string().c_str()), kResultOk);
  const std::vector<uint8_t> after = ReadBytes(mp3);
  ASSERT_EQ(after.size(), before.size());
  const auto framesBefore = SplitFrames(before);
  const auto framesAfter = SplitFrames(after);
  ASSERT_GT(framesAfter.size(), 2u);
  ASSERT_EQ(framesAfter.size(), framesBefore.size());
  EXPECT_TRUE(IsInfoFrame(framesAfter[0]));
  EXPECT_TRUE(Contains(framesAfter[0], std::string_view("LAME")));
  EXPECT_FALSE(std::equal(framesBefore[0].begin(), framesBefore[0].end(), framesAfter[0].begin()));
  // Nothing behind the first frame changes.
  EXPECT_TRUE(std::equal(before.begin() + framesBefore[0].size(), before.end(),
                         after.begin() + framesAfter[0].size()));
  // Written once, the stream's data is gone.
  EXPECT_EQ(lib().beWriteInfoTag(stream, mp3.string().c_str()), kResultInvalidHandle);
}

TEST_F(LameEncApi, VbrHeaderUsesTheMostRecentlyClosedStream) {
  const auto first = File("first.mp3");
  const auto second = File("second.mp3");
  const auto reference = File("reference.mp3");
  EncodeClosed(kCbr128, first);
  EncodeClosed(kVbr2, second);
  ASSERT_EQ(lib().beWriteVBRHeader(second.string().c_str()), kResultOk);
  // The VBR stream's header, as beWriteInfoTag gives it for the same stream,
  // not the CBR one's.
  const lame_enc::StreamHandle again = EncodeClosed(kVbr2, reference);
  ASSERT_EQ(lib().beWriteInfoTag(again, reference.string().c_str()), kResultOk);
  EXPECT_TRUE(ReadBytes(second) == ReadBytes(reference));
  // The most recent stream's header is written: nothing is left to write.
  EXPECT_EQ(lib().beWriteVBRHeader(second.string().c_str()), kResultInvalidHandle);
}

TEST_F(LameEncApi, HeaderDataLastsUntilTheNextStreamStarts) {
  const auto mp3 = File("a.mp3");
  const lame_enc::StreamHandle stream = EncodeClosed(kCbr128, mp3);
  const std::vector<uint8_t> before = ReadBytes(mp3);
  lame_enc::BE_CONFIG config = MakeConfig(kCbr128, 44100, 2);
  uint32_t a = 0, b = 0;
  lame_enc::StreamHandle next = 0;
  ASSERT_EQ(lib().beInitStream(&config, &a, &b, &next), 0u);
  EXPECT_NE(next, stream);
  EXPECT_EQ(lib().beWriteInfoTag(stream, mp3.string().c_str()), kResultInvalidHandle);
  EXPECT_EQ(lib().beWriteVBRHeader(mp3.string().c_str()), kResultInvalidHandle);
  EXPECT_TRUE(ReadBytes(mp3) == before);
  EXPECT_EQ(lib().beCloseStream(next), 0u);
}

TEST_F(LameEncApi, NoHeaderBeforeTheFlush) {
  lame_enc::BE_CONFIG config = MakeConfig(kCbr128, 44100, 2);
  uint32_t a = 0, b = 0;
  lame_enc::StreamHandle stream = 0;
  ASSERT_EQ(lib().beInitStream(&config, &a, &b, &stream), 0u);
  const auto mp3 = File("a.mp3");
  EncodeClosed(kCbr128, mp3);  // a valid file to aim at
  const std::vector<uint8_t> before = ReadBytes(mp3);
  EXPECT_EQ(lib().beWriteInfoTag(stream, mp3.string().c_str()), kResultInvalidHandle);
  EXPECT_TRUE(ReadBytes(mp3) == before);
  EXPECT_EQ(lib().beCloseStream(stream), 0u);
}

TEST_F(LameEncApi, WithoutTheFlagThereIsNoHeaderToWrite) {
  lame_enc::BE_CONFIG config = MakeConfig(kVbr2, 44100, 2);
  config.writeVbrHeader = 0;
  lame_enc::StreamHandle stream = 0;
  const auto bytes = EncodeStream(lib(), config, Chirp(kHalfSecond, 2, 44100), kChunks, &stream);
  const auto mp3 = File("a.mp3");
  ASSERT_TRUE(WriteFile(mp3, bytes));
  const auto frames = SplitFrames(bytes);
  ASSERT_FALSE(frames.empty());
  EXPECT_FALSE(IsInfoFrame(frames[0]));
  EXPECT_EQ(lib().beWriteInfoTag(stream, mp3.string().c_str()), kResultOk);
  EXPECT_TRUE(ReadBytes(mp3) == bytes);
}

// A file that is missing, not MPEG audio, or shorter than the frame is left
// alone; the stream's data stays for a second try on the right file.
TEST_F(LameEncApi, HeaderIsWrittenOnlyOverAWholeFrame) {
  const auto mp3 = File("a.mp3");
  const lame_enc::StreamHandle stream = EncodeClosed(kCbr128, mp3);
  const std::vector<uint8_t> good = ReadBytes(mp3);
  const size_t firstFrame = SplitFrames(good).at(0).size();

  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'm', 'p', '3', '\n', 'x'};
  const struct {
    const char* why;
    std::optional<std::vector<uint8_t>> content;  // none: no such file
  } rows[] = {
      {"missing", std::nullopt},
      {"empty", std::vector<uint8_t>()},
      {"text", text},
      {"shorter than the frame", std::vector<uint8_t>(good.begin(), good.begin() + firstFrame - 1)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const auto path = File("target.mp3");
    std::filesystem::remove(path);
    if (row.content) {
      ASSERT_TRUE(WriteFile(path, *row.content));
    }
    EXPECT_EQ(lib().beWriteInfoTag(stream, path.string().c_str()), kResultFileFailed);
    if (row.content) {
      EXPECT_TRUE(ReadBytes(path) == *row.content);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
  EXPECT_EQ(lib().beWriteInfoTag(stream, mp3.string().c_str()), kResultOk);
  EXPECT_TRUE(IsInfoFrame(SplitFrames(ReadBytes(mp3)).at(0)));
}

// An ID3v2 tag in front of the stream is stepped over, as the lame command
// line does when it writes its own header.
TEST_F(LameEncApi, HeaderGoesBehindAnId3v2Tag) {
  const auto plain = File("plain.mp3");
  const lame_enc::StreamHandle first = EncodeClosed(kVbr2, plain);
  ASSERT_EQ(lib().beWriteInfoTag(first, plain.string().c_str()), kResultOk);

  const auto tagged = File("tagged.mp3");
  const lame_enc::StreamHandle second = EncodeClosed(kVbr2, tagged);
  // "ID3", version 3.0, no flags, size 20 as 7-bit bytes, 20 bytes of body.
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  tag.resize(30, 0x55);
  std::vector<uint8_t> content = tag;
  const std::vector<uint8_t> stream = ReadBytes(tagged);
  content.insert(content.end(), stream.begin(), stream.end());
  ASSERT_TRUE(WriteFile(tagged, content));
  ASSERT_EQ(lib().beWriteInfoTag(second, tagged.string().c_str()), kResultOk);

  std::vector<uint8_t> expected = tag;
  const std::vector<uint8_t> finished = ReadBytes(plain);
  expected.insert(expected.end(), finished.begin(), finished.end());
  EXPECT_TRUE(ReadBytes(tagged) == expected);
}

// Only the seven entry points leave the library.
TEST(LameEncLibrary, ExportsOnlyTheEntryPoints) {
  const auto so = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                  ORVANE_ENCODER_LIBRARY_FROM_TEST;
  const auto list = std::filesystem::temp_directory_path() /
                    ("orvane-lame-exports-" + std::to_string(::getpid()) + ".txt");
  ASSERT_EQ(RunCommand("nm -D --defined-only --format=posix " + ShellQuote(so) + " >" +
                       ShellQuote(list)), 0);
  std::set<std::string> names;
  std::string text;
  {
    const std::vector<uint8_t> bytes = ReadBytes(list);
    text.assign(bytes.begin(), bytes.end());
  }
  std::filesystem::remove(list);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const char type = space + 1 < line.size() ? line[space + 1] : '?';
    if (type == 'T' || type == 'W' || type == 'D' || type == 'B' || type == 'V') {
      names.insert(line.substr(0, space));
    }
  }
  const std::set<std::string> expected = {"beCloseStream",  "beDeinitStream",   "beEncodeChunk",
                                          "beInitStream",   "beVersion",        "beWriteInfoTag",
                                          "beWriteVBRHeader"};
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace orvane::test_support
