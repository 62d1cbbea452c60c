// The summary of a finished file and what a batch prints where.
#include "apps/encode/report/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace orvane::encode {
namespace {

// Closes the tmpfile when its unique_ptr goes away.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Flushes and rewinds so the whole stream is read from the start on every call.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
  return text;
}

// A successful result written to out.mp3, with the given frame count, input and output rates,
// channels and file size.
EncodeResult Done(uint64_t frames, uint32_t rate, uint32_t outputRate, uint16_t channels,
                  uint64_t bytes) {
  EncodeResult r;
  r.ok = true;
  r.outputPath = "out.mp3";
  r.frames = frames;
  r.sampleRate = rate;
  r.outputRate = outputRate;
  r.channels = channels;
  r.outputBytes = bytes;
  return r;
}

// Ten seconds of stereo at 44100 Hz in 160000 bytes, which is 128 kbps, with the given loudness
// and peak attached.
EncodeResult Measured(std::optional<double> loudness, double peak) {
  EncodeResult r = Done(441000, 44100, 44100, 2, 160000);
  r.measurement = audio::Measurement{loudness, peak};
  return r;
}

// Length is frames over the input rate, and bitrate is bits over length. For example, 110250 /
// 44100 = 2.5 s, and 41250 × 8 / 2.5 = 132 kbps, shown with 41.2 kB. Likewise 96000 × 65 frames at
// 96000 Hz is 1:05.00 and 320 kbps. The output rate is shown only when it differs, and zero frames
// give "no audio" instead of a division.
TEST(FormatSummary, NamesTheOutputLengthSizeBitrateRowAndRates) {
  const struct {
    EncodeResult result;
    int32_t row;
    const char* text;
    const char* why;
  } cases[] = {
      {Done(110250, 44100, 44100, 2, 41250), 25,
       "in.wav -> out.mp3: 0:02.50, 41.2 kB, 132 kbps average, row 25 (Preset Standard, as lame -q 2 --preset standard), "
       "44100 Hz stereo",
       "one rate"},
      {Done(96000 * 65, 96000, 48000, 1, 2600000), 10,
       "in.wav -> out.mp3: 1:05.00, 2.60 MB, 320 kbps average, row 10 (CBR 192 kbps, as lame -q 2 -b 192), "
       "96000 Hz -> 48000 Hz mono",
       "LAME resampled: both rates"},
      {Done(0, 44100, 0, 2, 417), 21,
       "in.wav -> out.mp3: 0:00.00, 417 bytes, no audio, row 21 (VBR Quality 2, as lame -q 2 -V 2), 44100 Hz stereo",
       "nothing to divide by"},
      {[] {
         // A result that also carries the layout it was mixed down from.
         EncodeResult r = Done(110250, 44100, 44100, 2, 41250);
         r.downmixedFrom = "5.1";
         return r;
       }(),
       25,
       "in.wav -> out.mp3: 0:02.50, 41.2 kB, 132 kbps average, row 25 (Preset Standard, as lame -q 2 --preset standard), "
       "44100 Hz stereo (mixed down from 5.1)",
       "more channels mixed down: said once per file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FormatSummary("in.wav", c.result, c.row), c.text);
  }
}

// A cover and the tags made the bitrate of a short track look far higher
// than its audio's.
TEST(FormatSummary, RegressionTheBitrateCountsTheAudioFramesOnly) {
  // The file holds 500000 bytes but only 41250 of them are audio, so the size reads 500.0 kB while
  // the bitrate stays 132 kbps.
  EncodeResult r = Done(110250, 44100, 44100, 2, 500000);
  r.audioBytes = 41250;
  EXPECT_EQ(FormatSummary("in.wav", r, 25),
            "in.wav -> out.mp3: 0:02.50, 500.0 kB, 132 kbps average, row 25 (Preset Standard, as lame -q 2 "
            "--preset standard), 44100 Hz stereo");
}

// Both rows fit a gain of -18 minus the measured loudness, to two decimals: -23 gives +5.00 and
// -11.52 gives -6.48. The peak prints to six decimals.
TEST(FormatSummary, AMeasuredFileEndsWithItsGainAndPeak) {
  const std::string head =
      "in.wav -> out.mp3: 0:10.00, 160.0 kB, 128 kbps average, row 25 (Preset Standard, as lame -q 2 --preset standard), "
      "44100 Hz stereo";
  const struct {
    EncodeResult result;
    const char* tail;
    const char* why;
  } cases[] = {
      {Measured(-23.0, 0.0708), ", gain +5.00 dB, peak 0.070800", "a positive gain"},
      {Measured(-11.52, 0.988525), ", gain -6.48 dB, peak 0.988525", "a negative gain"},
      {Measured(std::nullopt, 0.0), ", gain: too quiet or too short to measure", "no loudness"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FormatSummary("in.wav", c.result, 25), head + c.tail);
  }
}

class BatchReportTest : public ::testing::Test {
 protected:
  // Separate temporary files stand for standard output and standard error, read back to see what
  // went where.
  std::unique_ptr<std::FILE, FileClose> out_{std::tmpfile()};
  std::unique_ptr<std::FILE, FileClose> err_{std::tmpfile()};
};

TEST_F(BatchReportTest, SummariesGoOutWarningsAndErrorsGoToErrorAndFailuresAreNamed) {
  ASSERT_TRUE(out_ && err_);
  BatchReport report({"a.wav", "b.wav", "c.wav"}, {}, false, false, out_.get(), err_.get());
  EncodeResult ok = Done(44100, 44100, 44100, 2, 16000);
  ok.warnings = {"a.wav: the file is shorter than its header says"};
  report.Finished(0, ok, 8);
  EncodeResult failed;
  failed.error = "b.wav: no such file";
  report.Finished(1, failed, 8);
  report.Finished(2, Done(44100, 44100, 44100, 2, 16000), 8);
  EXPECT_EQ(report.failures(), 1u);
  // Only the failed input is named, along with the count of all inputs.
  EXPECT_EQ(report.FailureLine(), "1 of 3 files failed: b.wav");
  const std::string out = Contents(out_.get());
  // Summaries go to the first stream, each after the first on a new line, and the failed file gets
  // no summary there.
  EXPECT_EQ(out.find("a.wav -> out.mp3: 0:01.00"), 0u);
  EXPECT_NE(out.find("\nc.wav -> out.mp3"), std::string::npos);
  EXPECT_EQ(out.find("b.wav"), std::string::npos);
  // Warnings and errors go to the second stream with the program's prefix, and warnings are marked
  // as such.
  EXPECT_EQ(Contents(err_.get()),
            "orvane-encode: warning: a.wav: the file is shorter than its header says\n"
            "orvane-encode: b.wav: no such file\n");
}

TEST_F(BatchReportTest, QuietKeepsOnlyErrorsAndOneFileNeedsNoClosingLine) {
  ASSERT_TRUE(out_ && err_);
  BatchReport report({"a.wav"}, {1.0}, true, true, out_.get(), err_.get());
  report.Progress(0, 22050, 44100);
  // With these settings, neither the progress call nor the finished file writes anything.
  report.Finished(0, Done(44100, 44100, 44100, 2, 16000), 8);
  EncodeResult failed;
  failed.error = "a.wav: broken";
  // A second report on the same streams, with one input that fails. Its error still reaches the
  // error stream.
  BatchReport single({"a.wav"}, {}, true, false, out_.get(), err_.get());
  single.Finished(0, failed, 8);
  EXPECT_EQ(single.FailureLine(), "");  // its error said it all
  EXPECT_EQ(Contents(out_.get()), "");
  EXPECT_EQ(Contents(err_.get()), "orvane-encode: a.wav: broken\n");
}

TEST_F(BatchReportTest, AnInterruptedFileIsCountedButNotReportedAsAnError) {
  ASSERT_TRUE(out_ && err_);
  BatchReport report({"a.wav", "b.wav"}, {}, false, false, out_.get(), err_.get());
  EncodeResult stopped;
  stopped.interrupted = true;
  stopped.error = "a.wav: interrupted";
  report.Finished(0, stopped, 25);
  EXPECT_EQ(report.failures(), 1u);
  EXPECT_EQ(Contents(err_.get()), "");  // the caller says "interrupted" once
}

TEST_F(BatchReportTest, EveryInputHasOneLineInTheLogAndLeftOutFilesAreCounted) {
  ASSERT_TRUE(out_ && err_);
  BatchReport report({"a.flac", "b.flac", "c.mp3", "d.flac", "e.flac", "f.flac"}, {}, false, false,
                     out_.get(), err_.get());
  EncodeResult ok = Done(44100, 44100, 44100, 2, 16000);
  ok.outputPath = "out/a.mp3";
  report.Finished(0, ok, 25);
  EncodeResult failed;
  failed.error = "b.flac: damaged audio at 1.00 s (flac decoder lost sync)";
  report.Finished(1, failed, 25);
  report.Copied(2, "out/c.mp3");
  report.Skipped(3, "out/d.mp3 is newer than its input");
  EncodeResult stopped;
  stopped.interrupted = true;
  stopped.error = "e.flac: interrupted";
  report.Finished(4, stopped, 25);
  report.LeftOut("notes.txt", "not audio (.txt)");
  // Counts by outcome. The failed and the interrupted file are both counted as failed, and the
  // left-out file comes last.
  EXPECT_EQ(report.CountsLine(), "1 encoded, 1 skipped, 1 copied, 2 failed, 1 left out");
  const struct Row {
    bool interrupted;
    const char* last;  // the line of the input that never finished
    const char* why;
  } rows[] = {
      {true, "interrupted\tf.flac", "never started: the run was interrupted"},
      {false, "not done\tf.flac", "never started, without an interrupt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // One tab-separated line per input, in input order: status, name, then the output or the
    // reason, with the reason's "b.flac: " prefix gone. An interrupted file has no third field.
    // The input never reported reads "interrupted" or "not done" according to the argument, and
    // left-out files follow all inputs.
    EXPECT_EQ(report.LogText(row.interrupted),
              std::string("encoded\ta.flac\tout/a.mp3\n"
                          "failed\tb.flac\tdamaged audio at 1.00 s (flac decoder lost sync)\n"
                          "copied\tc.mp3\tout/c.mp3\n"
                          "skipped\td.flac\tout/d.mp3 is newer than its input\n"
                          "interrupted\te.flac\n") +
                  row.last + "\nleft out\tnotes.txt\tnot audio (.txt)\n");
  }
  // A left-out file is also announced on the first stream with its reason.
  EXPECT_NE(Contents(out_.get()).find("notes.txt: left out, not audio (.txt)\n"), std::string::npos);
}

TEST_F(BatchReportTest, NothingLeftOutKeepsTheCountsLineAsItWas) {
  ASSERT_TRUE(out_ && err_);
  BatchReport report({"a.wav"}, {}, false, false, out_.get(), err_.get());
  report.Finished(0, Done(44100, 44100, 44100, 2, 16000), 8);
  // With nothing left out, the counts line has no left-out part at all.
  EXPECT_EQ(report.CountsLine(), "1 encoded, 0 skipped, 0 copied, 0 failed");
}

}  // namespace
}  // namespace orvane::encode
