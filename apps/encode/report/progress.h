// The progress line shown on a terminal while files are encoded: how far the
// batch is, how fast, how long it has taken and how long it will still take.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace orvane::encode {

struct ProgressState {
  std::string name;       // the file, when the batch has one
  size_t filesDone = 0;
  size_t filesTotal = 0;
  double audioDone = 0;   // seconds of audio encoded
  double audioTotal = 0;  // seconds of audio in the batch; 0 unknown
  double elapsed = 0;     // seconds of wall time
};

// "1:05" for 65 seconds, "1:02:03" from an hour on; "--:--" for a time
// that is not known (negative, NaN or endless).
std::string FormatClock(double seconds);

// "song.wav: 42% at 31.5x real time, 0:14 elapsed, ETA 0:19" for one file;
// "3 of 12 files done, 42% ..." for a batch. The share is clamped to 0..100;
// speed is seconds of audio per second of wall time.
std::string FormatProgress(const ProgressState& state);

class ProgressLine {
 public:
  using Clock = std::function<double()>;  // seconds, monotonic

  // Draws on out only when enabled (a terminal, no -q), and only once the
  // work has taken longer than a short file would, so quick runs stay
  // silent. A null clock uses the steady clock.
  ProgressLine(std::FILE* out, bool enabled, Clock clock = nullptr);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Redraws with state (its elapsed time is filled in), at most a few times
  // a second.
  void Update(ProgressState state);
  // Wipes the line if one is drawn, so that other output can take its place;
  // the next Update draws it again.
  void Clear();
  // Seconds since the line was made.
  double Elapsed() const;

  static constexpr double kQuietSeconds = 0.5;
  static constexpr double kRedrawSeconds = 0.1;

 private:
  std::FILE* out_;
  bool enabled_;
  Clock clock_;
  double start_;
  double lastDraw_ = -1.0;
  size_t drawnWidth_ = 0;
};

}  // namespace orvane::encode
