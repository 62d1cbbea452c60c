/*
 * Checks FormatProgress and ProgressLine, which draws a one-line progress report to a FILE,
 * starting each draw with a carriage return. A clock lambda reads a field that the test advances
 * by hand, so timing needs no real waiting. The tests cover formatting and clamping, and silence
 * for runs shorter than kQuietSeconds. They also cover skipping redraws that come too soon, the
 * space-filled wipe on destruction, disabled output and zero-length audio.
 */
#include "host/encode_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace orvane::host {
namespace {

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// What was written to a temporary file.
std::string Contents(std::FILE* f) {
  // Flushing and rewinding the same FILE lets the read see everything ProgressLine wrote through
  // it.
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
  return text;
}

TEST(Progress, Format) {
  // The percent is padded to three places and the speed is rounded to one decimal: 31.46 gives
  // 31.5.
  EXPECT_EQ(FormatProgress("a.wav", 42, 31.46), "a.wav:  42% at 31.5x real time");
  EXPECT_EQ(FormatProgress("a.wav", 100, 2.0), "a.wav: 100% at 2.0x real time");
  EXPECT_EQ(FormatProgress("a.wav", 170, 2.0), "a.wav: 100% at 2.0x real time");  // clamped
  // Negative percents clamp to 0, just as values over 100 clamp to 100.
  EXPECT_EQ(FormatProgress("a.wav", -1, 0.0), "a.wav:   0% at 0.0x real time");
}

class ProgressLineTest : public ::testing::Test {
 protected:
  std::unique_ptr<std::FILE, FileClose> file_{std::tmpfile()};
  double now_ = 100.0;
  // Tests move time only by adding to now_, which this clock returns.
  ProgressLine::Clock clock_ = [this] { return now_; };
};

TEST_F(ProgressLineTest, QuickRunsStaySilent) {
  ASSERT_NE(file_, nullptr);
  {
    // 1000 bytes of audio at 100 bytes a second: 10 s of audio.
    ProgressLine line(file_.get(), true, "a.wav", 1000, 100.0, clock_);
    // Only half of kQuietSeconds passes before the audio is done, so neither Update nor the
    // destructor writes anything.
    now_ += ProgressLine::kQuietSeconds / 2;
    line.Update(1000);
  }
  EXPECT_EQ(Contents(file_.get()), "");
}

TEST_F(ProgressLineTest, DrawsPercentAndSpeedThenWipes) {
  ASSERT_NE(file_, nullptr);
  {
    ProgressLine line(file_.get(), true, "a.wav", 1000, 100.0, clock_);
    now_ += 1.0;
    // 420 of 1000 bytes is 42%. At 100 bytes a second that is 4.2 s of audio in 1 s of clock,
    // giving 4.2x.
    line.Update(420);  // 4.2 s of audio in 1 s
    EXPECT_EQ(Contents(file_.get()), "\ra.wav:  42% at 4.2x real time");
    now_ += 0.01;
    line.Update(600);  // too soon to redraw
    now_ += 1.0;
    // 1000 bytes is 10 s of audio after 2.01 s, which prints as 5.0x and 100%.
    line.Update(1000);
  }
  const std::string text = Contents(file_.get());
  const std::string drawn = "a.wav: 100% at 5.0x real time";
  // The update at 600 left no trace. On destruction the last line is covered with as many spaces
  // as it had characters, and the cursor returns to the line's start.
  EXPECT_EQ(text, "\ra.wav:  42% at 4.2x real time\r" + drawn + "\r" +
                      std::string(drawn.size(), ' ') + "\r");
}

TEST_F(ProgressLineTest, DisabledWritesNothing) {
  ASSERT_NE(file_, nullptr);
  {
    ProgressLine line(file_.get(), false, "a.wav", 1000, 100.0, clock_);
    now_ += 5.0;
    line.Update(500);
    line.Finish();
  }
  EXPECT_EQ(Contents(file_.get()), "");
}

TEST_F(ProgressLineTest, EmptyAudioDividesByNothing) {
  ASSERT_NE(file_, nullptr);
  {
    // A total of zero bytes draws nothing even after 5 s, so no percent or speed is worked out
    // from it.
    ProgressLine line(file_.get(), true, "a.wav", 0, 100.0, clock_);
    now_ += 5.0;
    line.Update(0);
  }
  EXPECT_EQ(Contents(file_.get()), "");
}

}  // namespace
}  // namespace orvane::host
