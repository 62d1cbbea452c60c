// The encoding run against a plug-in double that records every call.
#include "apps/encode/convert/run.h"
#include "apps/encode/convert/pump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/encode/process/interrupt.h"
#include "apps/encode/process/process.h"
#include "apps/encode/output/temporary_names.h"
#include "platform/code_page.h"
#include "platform/current_folder.h"
#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_builder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;

// The plug-in API is plain function pointers with no context argument, so the fakes reach the
// current test's Recorder through the global g. reserved and flags start at 99, so a later check
// for 0 shows that EncodeFile really passed 0.
struct Recorder {
  std::vector<std::string> calls;
  std::string openPath;
  fs::path openFolder;   // the current folder at OpenEx
  fs::path closeFolder;  // and at Close, where the plug-in reopens the file by name
  const TrackInfo* track = nullptr;
  uint32_t reserved = 99, rate = 0, channels = 0, flags = 99;
  std::vector<uint32_t> writeSizes;
  Bytes written;
  // When the Write at this index comes, the fake returns 0 and keeps none of its bytes.
  int failWriteAt = -1;  // 0-based index of the Write that fails
  bool openFails = false;
  bool queryFails = false;
  // The fake returns a pointer into this buffer, so the name stays valid after OpenEx returns.
  // snprintf cuts it to 399 bytes.
  char outputPath[400] = {};
};
// SetUp points g at the fixture's recorder and TearDown sets it back to null.
Recorder* g = nullptr;

const char* FakeQueryEncoder() {
  g->calls.push_back("QueryEncoder");
  return g->queryFails ? nullptr : "LAME 3.100";
}
// OpenEx records every argument along with the current folder. It fails by returning null, and
// otherwise returns the handed path plus ".mp3", which for a bare name resolves against the
// current folder.
const char* FakeOpenEx(const char* path, const TrackInfo* track, uint32_t reserved,
                       uint32_t rate, uint32_t channels, uint32_t flags) {
  g->calls.push_back("OpenEx");
  g->openPath = path;
  g->openFolder = fs::current_path();
  g->track = track;
  g->reserved = reserved;
  g->rate = rate;
  g->channels = channels;
  g->flags = flags;
  if (g->openFails) return nullptr;
  std::snprintf(g->outputPath, sizeof g->outputPath, "%s.mp3", path);
  // Best effort, like the plug-in's fopen; some tests use names no file can have.
  if (std::FILE* f = std::fopen(g->outputPath, "wb")) std::fclose(f);
  return g->outputPath;
}
// Every chunk size is recorded, refused ones included, but written gains only the bytes the double
// accepted. The return is 1 for success and 0 for failure.
int32_t FakeWrite(const void* samples, uint32_t bytes) {
  g->calls.push_back("Write");
  const int index = static_cast<int>(g->writeSizes.size());
  g->writeSizes.push_back(bytes);
  if (index == g->failWriteAt) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(samples);
  g->written.insert(g->written.end(), p, p + bytes);
  return 1;
}
int32_t FakeClose() {
  g->calls.push_back("Close");
  g->closeFolder = fs::current_path();
  return 0;
}

// The initializers follow the PluginApi member order: QueryEncoder, OpenEx, Write, Close.
constexpr PluginApi kFake = {FakeQueryEncoder, FakeOpenEx, FakeWrite, FakeClose};

// u8string holds char8_t, so its bytes are copied into a std::string to give a UTF-8 path.
std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

class EncodeRunTest : public ::testing::Test {
 public:
  // base (what the plug-in was handed) is the bare name of one of our
  // temporaries, handed while folder (the test's, by default) was current.
  void ExpectTemporaryInFolder(const std::string& base, const fs::path& folder = {}) const {
    // The handed base gets ".mp3" as the plug-in adds it. An empty parent_path means a bare name,
    // which is why the folder that was current at OpenEx is the one that decides where the file
    // lands.
    const fs::path handed = platform::FromUtf8(base + ".mp3");
    EXPECT_TRUE(handed.parent_path().empty()) << base;
    EXPECT_EQ(g->openFolder, folder.empty() ? folder_ : folder);
    uint32_t pid = 0;
    // IsTemporaryName must accept the name and return the process id it carries, which must be
    // this process's.
    EXPECT_TRUE(IsTemporaryName(Utf8(handed.filename()), &pid)) << base;
    EXPECT_EQ(pid, ThisProcessId());
  }

 protected:
  // Each test gets its own temporary folder and a fresh Recorder through g.
  void SetUp() override {
    g = &recorder_;
    temp_ = std::make_unique<test_support::TempFolder>("orvane-run-");
    folder_ = temp_->path();
  }
  void TearDown() override {
    g = nullptr;
    temp_.reset();
  }
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return Utf8(path);
  }
  // The target is always out.mp3 in the test's folder, and chunkBytes is the largest Write the run
  // may make.
  EncodeJob Job(const std::string& input, size_t chunkBytes = 8192) {
    EncodeJob job;
    job.input = input;
    job.target = Utf8(folder_ / "out.mp3");
    job.track = &track_;
    job.chunkBytes = chunkBytes;
    return job;
  }

  Recorder recorder_;
  std::unique_ptr<test_support::TempFolder> temp_;
  fs::path folder_;
  TrackInfo track_{7, "t", nullptr, nullptr, nullptr, nullptr, nullptr};
};

TEST_F(EncodeRunTest, DrivesThePlugInInThePlayersOrder) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(5000, 2, 32000));
  // This run should succeed with OpenEx first, Close last and exactly once, and no QueryEncoder
  // call; QueryEncoder is used only to explain a failed open.
  const EncodeResult result = EncodeFile(kFake, Job(input));
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_GE(recorder_.calls.size(), 3u);
  EXPECT_EQ(recorder_.calls.front(), "OpenEx");
  EXPECT_EQ(recorder_.calls.back(), "Close");
  EXPECT_EQ(std::count(recorder_.calls.begin(), recorder_.calls.end(), "Close"), 1);
  EXPECT_EQ(std::count(recorder_.calls.begin(), recorder_.calls.end(), "QueryEncoder"), 0);
  // A temporary beside the target; the plug-in adds ".mp3".
  ExpectTemporaryInFolder(recorder_.openPath);
  EXPECT_EQ(recorder_.track, &track_);
  // A 0 here overwrote the Recorder's initial 99, so EncodeFile passed 0.
  EXPECT_EQ(recorder_.reserved, 0u);
  EXPECT_EQ(recorder_.rate, 32000u);
  EXPECT_EQ(recorder_.channels, 2u);
  EXPECT_EQ(recorder_.flags, 0u);
  EXPECT_EQ(recorder_.written, test_support::Samples(5000, 2));
  // Stereo 16-bit frames take 4 bytes, so each Write must be whole frames within the 8192-byte
  // chunk.
  for (uint32_t size : recorder_.writeSizes) {
    EXPECT_LE(size, 8192u);
    EXPECT_EQ(size % 4, 0u);
  }
  // outputPath is the plug-in's name resolved in the target's folder, for example
  // folder_/<temporary>.mp3.
  EXPECT_EQ(result.outputPath, Utf8(folder_ / (recorder_.openPath + ".mp3")));
  EXPECT_FALSE(fs::exists(folder_ / "out.mp3")) << "the target waits for FinishFile";
  EXPECT_EQ(result.frames, 5000u);
  EXPECT_EQ(result.sampleRate, 32000u);
  EXPECT_EQ(result.channels, 2);
}

TEST_F(EncodeRunTest, TellsWhenTheOutputIsOpenAndHowFarItGot) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(5000, 1, 22050));
  // A 2000-byte chunk of mono 16-bit audio holds 1000 frames, so the 5000 frames report progress
  // at 1000, 2000, 3000, 4000 and 5000.
  EncodeJob job = Job(input, 2000);
  std::vector<std::string> opened;
  std::vector<uint64_t> frames;
  job.opened = [&](const std::string& path) {
    opened.push_back(path);
    EXPECT_EQ(recorder_.calls, std::vector<std::string>{"OpenEx"});  // before any Write
  };
  job.progress = [&](uint64_t done, uint32_t rate) {
    frames.push_back(done);
    EXPECT_EQ(rate, 22050u);
  };
  const EncodeResult result = EncodeFile(kFake, job);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(opened, std::vector<std::string>{Utf8(folder_ / (recorder_.openPath + ".mp3"))});
  EXPECT_EQ(frames, (std::vector<uint64_t>{1000, 2000, 3000, 4000, 5000}));
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(result.outputRate, 0u);  // the double writes no MPEG frames
}

TEST_F(EncodeRunTest, TheMeterIsHandedExactlyWhatThePlugInTook) {
  const struct {
    uint16_t channels;
    uint32_t rate;
    int failWriteAt;  // -1: none
    const char* why;
  } rows[] = {
      {2, 44100, -1, "stereo"},
      {1, 48000, -1, "mono, another rate"},
      {2, 44100, 2, "the refused chunk and what follows are not measured"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // Assigning a fresh Recorder keeps the same object, so g stays valid.
    recorder_ = Recorder{};
    recorder_.failWriteAt = row.failWriteAt;
    const std::string input = WriteFile("in.wav", test_support::PcmWav(5000, row.channels, row.rate));
    EncodeJob job = Job(input, 1000);
    Bytes measured;
    job.samples = [&](const int16_t* samples, size_t frames, uint32_t rate, uint16_t channels) {
      EXPECT_EQ(rate, row.rate);
      EXPECT_EQ(channels, row.channels);
      const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
      // Samples are int16_t, so a callback of n frames covers n * channels * 2 bytes.
      measured.insert(measured.end(), bytes, bytes + frames * channels * 2);
    };
    const EncodeResult result = EncodeFile(kFake, job);
    // With failWriteAt 2, the first two chunks are accepted and the third is refused. measured
    // must equal written, so the refused chunk is never handed to the callback.
    EXPECT_EQ(result.ok, row.failWriteAt < 0);
    EXPECT_EQ(measured, recorder_.written);
    EXPECT_FALSE(measured.empty());
  }
}

TEST_F(EncodeRunTest, AnInterruptClosesTheRunAndRemovesTheOutput) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(10000, 2));
  // 4000-byte chunks of 16-bit stereo hold 1000 frames each. The interrupt comes after the second
  // chunk, so the expected calls are two Writes and then Close.
  EncodeJob job = Job(input, 4000);
  job.progress = [](uint64_t done, uint32_t) {
    if (done >= 2000) RequestInterrupt();  // Ctrl-C after the second chunk
  };
  const EncodeResult result = EncodeFile(kFake, job);
  // The interrupt flag is cleared right after the run so that later tests start without it.
  ClearInterrupt();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.interrupted);
  EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"OpenEx", "Write", "Write", "Close"}));
  EXPECT_EQ(result.outputPath, Utf8(folder_ / (recorder_.openPath + ".mp3")));  // what was removed
  EXPECT_FALSE(fs::exists(platform::FromUtf8(result.outputPath)));
  EXPECT_FALSE(fs::exists(folder_ / "out.mp3"));
}

TEST_F(EncodeRunTest, AnInterruptBeforeTheStartTouchesNothing) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(100, 2));
  std::ofstream(folder_ / "out.mp3") << "an older file of the user's";
  RequestInterrupt();
  // With the interrupt already set, EncodeFile makes no plug-in call at all, and the user's
  // 27-byte out.mp3 keeps its size.
  const EncodeResult result = EncodeFile(kFake, Job(input));
  ClearInterrupt();
  EXPECT_TRUE(result.interrupted);
  EXPECT_TRUE(recorder_.calls.empty());
  EXPECT_EQ(fs::file_size(folder_ / "out.mp3"), 27u);
}

// A cut-short file fails by default (see ACutShortFileFailsAndKeepsTheOlderOutput);
// only --allow-damaged encodes it, with a warning of what was lost.
TEST_F(EncodeRunTest, AFileShorterThanItsHeaderIsEncodedWithAWarning) {
  // The data chunk promises 44100 frames; 4410 are there.
  const Bytes data = test_support::Samples(4410, 2);
  // The data chunk declares 44100 * 4 = 176400 bytes, which is 1.00 s of 44.1 kHz stereo, but
  // holds 4410 frames, which is 0.10 s. That leaves 0.90 s lost.
  const std::string input = WriteFile(
      "short.wav", test_support::Riff({test_support::Chunk("fmt ", test_support::FmtBody(1, 2, 44100, 16)),
                                  test_support::Chunk("data", data, 44100 * 4)}));
  EncodeJob job = Job(input);
  job.allowDamaged = true;
  const EncodeResult result = EncodeFile(kFake, job);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.frames, 4410u);
  EXPECT_EQ(recorder_.written, data);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0],
            input + ": the audio stops at 0.10 s of the 1.00 s its header promises; encoded what "
                    "decodes, 0.90 s lost");
}

TEST_F(EncodeRunTest, ACutShortFileFailsAndKeepsTheOlderOutput) {
  const Bytes data = test_support::Samples(4410, 2);
  const std::string input = WriteFile(
      "short.wav", test_support::Riff({test_support::Chunk("fmt ", test_support::FmtBody(1, 2, 44100, 16)),
                                  test_support::Chunk("data", data, 44100 * 4)}));
  std::ofstream(folder_ / "out.mp3") << "an older file of the user's";
  // Without allowDamaged, the run closes the plug-in, removes its temporary and leaves the older
  // target as it was.
  const EncodeResult result = EncodeFile(kFake, Job(input));
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.interrupted);
  EXPECT_EQ(result.error, input + ": the audio stops at 0.10 s of the 1.00 s its header promises; "
                                  "--allow-damaged encodes what decodes");
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(recorder_.calls.back(), "Close");
  EXPECT_FALSE(fs::exists(platform::FromUtf8(result.outputPath)));  // the temporary is gone
  EXPECT_EQ(fs::file_size(folder_ / "out.mp3"), 27u);
}

TEST_F(EncodeRunTest, OddChunkSizesAreCutToWholeFrames) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(3000, 2));
  // A chunk of 4097 bytes is cut down to 4096, the largest multiple of the 4-byte stereo frame.
  ASSERT_TRUE(EncodeFile(kFake, Job(input, 4097)).ok);
  ASSERT_FALSE(recorder_.writeSizes.empty());
  EXPECT_EQ(recorder_.writeSizes.front(), 4096u);
  EXPECT_EQ(recorder_.written, test_support::Samples(3000, 2));
}

// An input that has ended as a row says.
class EndedInput final : public audio::InputAudio {
 public:
  // Read always returns 0, so DamageFailure can use only the promised length and the end state.
  // The rate of 1000 Hz turns frame counts into milliseconds: 1250 frames is 1.25 s.
  EndedInput(uint64_t promised, bool failed, std::string problem, std::optional<uint64_t> damageAt)
      : failed_(failed), problem_(std::move(problem)), damageAt_(damageAt) {
    format_.sampleRate = 1000;
    format_.channels = 2;
    format_.promisedFrames = promised;
  }
  size_t Read(int16_t*, size_t) override { return 0; }
  bool failed() const override { return failed_; }
  uint64_t clippedSamples() const override { return 0; }
  std::string endProblem() const override { return problem_; }
  std::optional<uint64_t> damageAt() const override { return damageAt_; }

 private:
  bool failed_;
  std::string problem_;
  std::optional<uint64_t> damageAt_;
};

// DamageFailure returns the failure text, which is empty when the file may be encoded. When
// allowDamaged is set, it instead adds one warning that starts with the input name. Damage
// reported inside the audio is placed where it happened, not where the audio stopped: 500 frames
// is 0.50 s, while 2000 - 1950 = 50 frames is 0.05 s lost. A failed read with no named problem is
// reported as "reading the audio data failed" at the frames read.
TEST(DamageFailure, Table) {
  constexpr std::optional<uint64_t> kNone;
  const struct Row {
    uint64_t promised, read;
    bool failed;
    const char* problem;
    std::optional<uint64_t> damageAt;
    bool allow;
    const char* failure;  // "" when the file is encoded
    const char* warning;  // "" when none
    const char* why;
  } rows[] = {
      {2000, 2000, false, "", kNone, false, "", "", "whole"},
      {0, 1500, false, "", kNone, false, "", "", "no promise, a plain end"},
      {2500, 3000, false, "", kNone, false, "", "", "more than promised is not damage"},
      {2000, 1000, false, "", kNone, false,
       "the audio stops at 1.00 s of the 2.00 s its header promises; --allow-damaged encodes what decodes",
       "", "cut short"},
      {2000, 1250, false, "flac decoder lost sync", kNone, false,
       "damaged audio at 1.25 s (flac decoder lost sync); the audio stops at 1.25 s of the 2.00 s its "
       "header promises; --allow-damaged encodes what decodes",
       "", "cut short on damage named at the end"},
      {2000, 1950, false, "flac decoder lost sync", 500, false,
       "damaged audio at 0.50 s (flac decoder lost sync); the audio stops at 1.95 s of the 2.00 s its "
       "header promises; --allow-damaged encodes what decodes",
       "", "damage in the middle, gone past: its place, not the end's"},
      {2000, 2000, false, "flac decoder lost sync", 500, false,
       "damaged audio at 0.50 s (flac decoder lost sync); --allow-damaged encodes what decodes", "",
       "a decoding error fails even when the length comes out whole"},
      {0, 500, false, "flac decoder lost sync", kNone, false,
       "damaged audio at 0.50 s (flac decoder lost sync); --allow-damaged encodes what decodes", "",
       "damage with no length to compare"},
      {2000, 2000, true, "", kNone, false,
       "damaged audio at 2.00 s (reading the audio data failed); --allow-damaged encodes what decodes",
       "", "a failed read after every promised frame"},
      {2000, 1000, false, "", kNone, true, "",
       "in.flac: the audio stops at 1.00 s of the 2.00 s its header promises; encoded what decodes, "
       "1.00 s lost",
       "allowed: what was lost is said"},
      {2000, 1950, false, "flac decoder lost sync", 500, true, "",
       "in.flac: damaged audio at 0.50 s (flac decoder lost sync); the audio stops at 1.95 s of the "
       "2.00 s its header promises; encoded what decodes, 0.05 s lost",
       "allowed, damage in the middle"},
      {0, 500, true, "", kNone, true, "",
       "in.flac: damaged audio at 0.50 s (reading the audio data failed); encoded what decodes",
       "allowed, no length: the position only"},
      {2000, 2000, false, "", kNone, true, "", "", "allowed and whole: nothing said"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const EndedInput input(row.promised, row.failed, row.problem, row.damageAt);
    EncodeJob job;
    job.input = "in.flac";
    job.allowDamaged = row.allow;
    EncodeResult result;
    // result.frames holds the number of frames read, which is compared with the promised count.
    result.frames = row.read;
    EXPECT_EQ(DamageFailure(job, input, &result), row.failure);
    // An empty warning text in the row means no warning is expected.
    if (*row.warning == '\0') {
      EXPECT_TRUE(result.warnings.empty());
    } else {
      ASSERT_EQ(result.warnings.size(), 1u);
      EXPECT_EQ(result.warnings[0], row.warning);
    }
  }
}

// The chunk is rounded down to a whole number of frames but never below one frame, so (3, 2) gives
// 2 and (1, 4) gives 4. A frame size of 0 leaves the chunk as given.
TEST(AlignedChunkBytes, Table) {
  const struct {
    size_t chunk, frame, expected;
    const char* why;
  } cases[] = {
      {8192, 4, 8192, "whole frames already"},
      {4097, 4, 4096, "cut to whole stereo frames"},
      {4097, 2, 4096, "cut to whole mono frames"},
      {1, 4, 4, "never less than one frame"},
      {3, 2, 2, "one frame and a byte"},
      {7, 0, 7, "no frame size: as given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(AlignedChunkBytes(c.chunk, c.frame), c.expected);
  }
}

// A null track record is passed through to OpenEx unchanged.
TEST_F(EncodeRunTest, NoTagsPassesANullRecord) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(10, 1));
  EncodeJob job = Job(input);
  job.track = nullptr;
  ASSERT_TRUE(EncodeFile(kFake, job).ok);
  EXPECT_EQ(recorder_.track, nullptr);
  EXPECT_EQ(recorder_.channels, 1u);
}

// Zero frames still give OpenEx and Close, with no Write between them.
TEST_F(EncodeRunTest, EmptyAudioStillMakesAWholeRun) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(0, 2));
  ASSERT_TRUE(EncodeFile(kFake, Job(input)).ok);
  EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"OpenEx", "Close"}));
}

// Each bad input fails before OpenEx, with an error that begins with the input path and ": ".
TEST_F(EncodeRunTest, BadInputsNeverReachThePlugIn) {
  const struct {
    const char* name;
    Bytes bytes;  // empty: the file is not created
    const char* error;
  } cases[] = {
      {"missing.wav", {}, "no such file"},
      // "not a WAVE file" from the Windows reader, "not an audio file" from libsndfile.
      {"text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a"},
      // Nine: no speakers known to mix down (three and up to eight are mixed).
      {"nine.wav",
       test_support::Riff({test_support::Chunk("fmt ", test_support::FmtBody(1, 9, 44100, 16)),
                      test_support::Chunk("data", Bytes(180, 0))}),
       "channel count: 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A row with no bytes is left uncreated, so its path names a missing file.
    const std::string input = c.bytes.empty() ? Utf8(folder_ / c.name) : WriteFile(c.name, c.bytes);
    const EncodeResult result = EncodeFile(kFake, Job(input));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind(input + ": ", 0), 0u) << result.error;  // names the input first
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_TRUE(recorder_.calls.empty());
  }
  // A folder given as the input must give an error that mentions "folder".
  const EncodeResult folder = EncodeFile(kFake, Job(Utf8(folder_)));
  EXPECT_NE(folder.error.find("folder"), std::string::npos) << folder.error;
}

// A null from OpenEx is explained in three ways, checked in order: a null QueryEncoder means the
// encoder library cannot load, a missing output folder is named as such, and otherwise the plug-in
// refused the stream's rate and channel count.
TEST_F(EncodeRunTest, AFailedOpenIsExplained) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(10, 2));
  recorder_.openFails = true;

  recorder_.queryFails = true;
  EncodeResult result = EncodeFile(kFake, Job(input));
  EXPECT_NE(result.error.find("cannot load the encoder library"), std::string::npos) << result.error;

  recorder_.queryFails = false;
  EncodeJob job = Job(input);
  job.target = Utf8(folder_ / "no-such-folder" / "out.mp3");
  result = EncodeFile(kFake, job);
  EXPECT_NE(result.error.find("cannot create a file in the output's folder"), std::string::npos)
      << result.error;
  EXPECT_NE(result.error.find("folder does not exist"), std::string::npos) << result.error;

  result = EncodeFile(kFake, Job(input));
  EXPECT_NE(result.error.find("refused a stream of 44100 Hz, 2 channel(s)"), std::string::npos)
      << result.error;
  EXPECT_FALSE(fs::exists(folder_ / "out.mp3")) << "the probe must leave no file behind";
  // No Write and no Close after a failed open.
  EXPECT_EQ(std::count(recorder_.calls.begin(), recorder_.calls.end(), "Write"), 0);
  EXPECT_EQ(std::count(recorder_.calls.begin(), recorder_.calls.end(), "Close"), 0);
}

TEST_F(EncodeRunTest, AFailedWriteClosesTheRunAndRemovesTheCutOutput) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(10000, 2));
  // The second Write is refused, yet Close still follows and the partial temporary is deleted.
  recorder_.failWriteAt = 1;
  const EncodeResult result = EncodeFile(kFake, Job(input));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("disk full"), std::string::npos) << result.error;
  EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"OpenEx", "Write", "Write", "Close"}));
  // outputPath holds the relative name OpenEx produced, so it is resolved against the test's
  // folder.
  EXPECT_FALSE(fs::exists(folder_ / recorder_.outputPath));
  EXPECT_FALSE(fs::exists(folder_ / "out.mp3"));
}

TEST_F(EncodeRunTest, RefusesToOverwriteItsInput) {
  const std::string input = WriteFile("out.mp3", test_support::PcmWav(10, 2));
  // A target that is the input is refused before any plug-in call, and the input keeps its size.
  const EncodeResult result = EncodeFile(kFake, Job(input));
  EXPECT_NE(result.error.find("is the input itself"), std::string::npos) << result.error;
  EXPECT_TRUE(recorder_.calls.empty());
  EXPECT_EQ(fs::file_size(folder_ / "out.mp3"), test_support::PcmWav(10, 2).size());
}

TEST_F(EncodeRunTest, ThePlugInIsHandedTheTemporarysNameInTheOutputsFolder) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(10, 2));
  // The ANSI code page is pinned to Windows-1252 for this test. The rows use folder names that
  // this code page cannot hold, or paths longer than the plug-in accepts. The run makes the output
  // folder current and hands the plug-in only a short bare name.
  platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  // A folder nested deep enough that its path is longer than the plug-in's
  // 255 bytes (and the 260 units of a Windows path).
  std::string deep;
  // Each level adds a slash, 20 letters and a 4-byte emoji, 25 bytes in all, so 12 levels come to
  // 300 bytes, more than 255.
  for (int i = 0; i < 12; ++i) deep += "/" + std::string(20, static_cast<char>('a' + i)) + "\xF0\x9F\x8E\xB5";
  const struct {
    std::string folder;  // UTF-8, under the test's folder
    const char* why;
  } rows[] = {
      {"Caf\xC3\xA9", "an \xC3\xA9, which Windows-1252 holds"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "letters that no ANSI code page of the west holds"},
      {"\xF0\x9F\x8E\xB5 music", "a character beyond the 16-bit plane"},
      {deep.substr(1), "a path far longer than the plug-in takes, with emoji"},
  };
  const fs::path before = fs::current_path();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    recorder_ = Recorder{};
    const fs::path folder = folder_ / platform::FromUtf8(row.folder);
    fs::create_directories(folder);
    EncodeJob job = Job(input);
    job.target = Utf8(folder / platform::FromUtf8("\xF0\x9F\x8E\xB5 out.mp3"));
    ASSERT_GT(job.target.size(), row.folder.size());
    const EncodeResult result = EncodeFile(kFake, job);
    // A folder longer than any possible current folder cannot be entered, so the file is refused
    // before OpenEx and the current folder is left unchanged.
    if (folder.native().size() > platform::LongestCurrentFolderUnits()) {
      // Windows: no current folder that long; the file is refused whole.
      EXPECT_FALSE(result.ok);
      EXPECT_NE(result.error.find("output's folder"), std::string::npos) << result.error;
      EXPECT_EQ(std::count(recorder_.calls.begin(), recorder_.calls.end(), "OpenEx"), 0);
      EXPECT_EQ(fs::current_path(), before);
      continue;
    }
    ASSERT_TRUE(result.ok) << result.error;
    ExpectTemporaryInFolder(recorder_.openPath, folder);
    // The bare name must fit within kMaxOutputBaseBytes.
    EXPECT_LE(recorder_.openPath.size(), kMaxOutputBaseBytes);
    // The output folder must still be current at Close.
    EXPECT_EQ(recorder_.closeFolder, folder);
    // The result names the temporary from the program's own folder, which is
    // current again.
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(platform::FromUtf8(result.outputPath).parent_path(), folder);
    EXPECT_TRUE(fs::exists(platform::FromUtf8(result.outputPath))) << result.outputPath;
  }
}

// Whether Write or OpenEx fails, the program must return to its starting folder and leave the
// output folder empty, with no temporary or target in it.
TEST_F(EncodeRunTest, AFailedRunLeavesTheProgramInItsOwnFolder) {
  const std::string input = WriteFile("in.wav", test_support::PcmWav(10000, 2));
  const fs::path before = fs::current_path();
  fs::create_directories(folder_ / "out");
  const struct {
    int failWriteAt;
    bool openFails;
    const char* why;
  } rows[] = {
      {1, false, "a Write that fails"},
      {-1, true, "an OpenEx that fails"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    recorder_ = Recorder{};
    recorder_.failWriteAt = row.failWriteAt;
    recorder_.openFails = row.openFails;
    EncodeJob job = Job(input);
    job.target = Utf8(folder_ / "out" / "x.mp3");
    const EncodeResult result = EncodeFile(kFake, job);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(fs::is_empty(folder_ / "out"));
  }
}

}  // namespace
}  // namespace orvane::encode
