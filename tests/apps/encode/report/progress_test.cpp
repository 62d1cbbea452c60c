/*
 * Tests of the encoder's progress text: the clock format, the one-line summary built from a
 * ProgressState, and ProgressLine, which draws that line on a stream. ProgressLine takes its time
 * from an injected clock, so the fixture moves time by hand and reads back everything written to a
 * temporary file. The tests pin down its rules: nothing is drawn before kQuietSeconds, each draw
 * starts with a carriage return, and redraws are limited in rate. The destructor wipes the last
 * line with spaces.
 */
#include "apps/encode/report/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace orvane::encode {
namespace {

// Deleter so the unique_ptr closes the tmpfile when the test ends.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// What was written to a temporary file.
std::string Contents(std::FILE* f) {
  // Flushes pending writes and rewinds, so each call reads the whole file from its start, not just
  // what came since the last call.
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
  return text;
}

// Fractions of a second are cut, hours appear from 3600 on, and a negative, NaN or infinite time
// prints as unknown.
TEST(Progress, Clock) {
  const struct {
    double seconds;
    const char* text;
    const char* why;
  } cases[] = {
      {0, "0:00", "zero"},
      {59.9, "0:59", "fractions are cut, not rounded"},
      {65, "1:05", "minutes and seconds"},
      {3599, "59:59", "the last time without hours"},
      {3600, "1:00:00", "an hour"},
      {3723, "1:02:03", "hours, minutes, seconds"},
      {-1, "--:--", "not known yet"},
      {std::numeric_limits<double>::quiet_NaN(), "--:--", "not a number"},
      {std::numeric_limits<double>::infinity(), "--:--", "infinite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FormatClock(c.seconds), c.text);
  }
}

// Speed is done over elapsed, and ETA is what is left at that speed, cut to whole seconds. For
// example, 42 of 100 in 10 s is 4.2x, and 58 / 4.2 ≈ 13.8 gives 0:13. The share is right-aligned
// in three places and capped at 100%.
TEST(Progress, Format) {
  const struct {
    ProgressState state;
    const char* text;
    const char* why;
  } cases[] = {
      {{"a.wav", 0, 1, 42, 100, 10}, "a.wav:  42% at 4.2x real time, 0:10 elapsed, ETA 0:13",
       "one file: its name, the share, speed, elapsed and what is left at that speed"},
      {{"a.wav", 0, 1, 100, 100, 20}, "a.wav: 100% at 5.0x real time, 0:20 elapsed, ETA 0:00",
       "one file, done"},
      {{"", 3, 12, 300, 1200, 60},
       "3 of 12 files done,  25% at 5.0x real time, 1:00 elapsed, ETA 3:00",
       "a batch counts its files; the share is of all the audio"},
      {{"a.wav", 0, 1, 0, 100, 0}, "a.wav:   0% at 0.0x real time, 0:00 elapsed, ETA --:--",
       "nothing done yet: no speed, no ETA"},
      {{"", 1, 2, 30, 0, 10}, "1 of 2 files done,   0% at 3.0x real time, 0:10 elapsed, ETA --:--",
       "lengths not known: no share, no ETA, but the speed still shows"},
      {{"a.wav", 0, 1, 170, 100, 10}, "a.wav: 100% at 17.0x real time, 0:10 elapsed, ETA 0:00",
       "more done than announced (a file longer than its header said): clamped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FormatProgress(c.state), c.text);
  }
}

class ProgressLineTest : public ::testing::Test {
 protected:
  // Total is 10 and the state's own elapsed is 0. Shares therefore read as done × 10%, and any
  // elapsed time on the line must come from the clock.
  static ProgressState State(double done) { return ProgressState{"a.wav", 0, 1, done, 10.0, 0}; }

  std::unique_ptr<std::FILE, FileClose> file_{std::tmpfile()};
  double now_ = 100.0;
  // The clock reads now_, which each test moves forward by hand.
  ProgressLine::Clock clock_ = [this] { return now_; };
};

TEST_F(ProgressLineTest, QuickRunsStaySilent) {
  ASSERT_NE(file_, nullptr);
  {
    ProgressLine line(file_.get(), true, clock_);
    // Only half the quiet time passes, so the update draws nothing and the destructor has nothing
    // to wipe.
    now_ += ProgressLine::kQuietSeconds / 2;
    line.Update(State(10.0));
  }
  EXPECT_EQ(Contents(file_.get()), "");
}

TEST_F(ProgressLineTest, DrawsTheLineWithItsElapsedTimeThenWipes) {
  ASSERT_NE(file_, nullptr);
  const std::string first = "a.wav:  42% at 4.2x real time, 0:01 elapsed, ETA 0:01";
  const std::string last = "a.wav: 100% at 5.0x real time, 0:02 elapsed, ETA 0:00";
  {
    ProgressLine line(file_.get(), true, clock_);
    now_ += 1.0;
    line.Update(State(4.2));
    // First draw at 1 s: 4.2 of 10 is 42% at 4.2x, and 5.8 left at 4.2x is 1.38 s, shown as 0:01.
    EXPECT_EQ(Contents(file_.get()), "\r" + first);
    now_ += 0.01;
    line.Update(State(6.0));  // too soon to redraw
    now_ += 0.99;
    // A full second after the first draw the line is redrawn: 10 of 10 at 2 s elapsed is 5.0x.
    line.Update(State(10.0));
  }
  // The destructor wipes the last line with as many spaces as it had, between carriage returns.
  EXPECT_EQ(Contents(file_.get()),
            "\r" + first + "\r" + last + "\r" + std::string(last.size(), ' ') + "\r");
}

TEST_F(ProgressLineTest, ClearMakesRoomAndTheNextUpdateRedrawsAtOnce) {
  ASSERT_NE(file_, nullptr);
  ProgressLine line(file_.get(), true, clock_);
  now_ += 1.0;
  line.Update(State(5.0));
  line.Clear();
  const std::string afterClear = Contents(file_.get());
  // Clear ends with a carriage return, leaving the cursor at the start of the line.
  EXPECT_EQ(afterClear.substr(afterClear.size() - 1), "\r");
  line.Update(State(6.0));  // no redraw pause after a wipe
  EXPECT_NE(Contents(file_.get()).find("60%"), std::string::npos);
  line.Clear();
  const std::string wiped = Contents(file_.get());
  line.Clear();  // nothing drawn: nothing to wipe
  EXPECT_EQ(Contents(file_.get()), wiped);
}

TEST_F(ProgressLineTest, DisabledWritesNothing) {
  ASSERT_NE(file_, nullptr);
  {
    // Disabled, so there is no draw and no wipe, even after the quiet time.
    ProgressLine line(file_.get(), false, clock_);
    now_ += 5.0;
    line.Update(State(5.0));
    line.Clear();
  }
  EXPECT_EQ(Contents(file_.get()), "");
}

}  // namespace
}  // namespace orvane::encode
