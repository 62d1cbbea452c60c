// The progress line shown on a terminal while a long file is encoded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace orvane::host {

// "name: 42% at 31.5x real time": the share done (clamped to 0..100) and how
// many seconds of audio went through per second of wall time.
std::string FormatProgress(const std::string& name, int percent, double speed);

class ProgressLine {
 public:
  using Clock = std::function<double()>;  // seconds, monotonic

  // Draws on out only when enabled (a terminal, no -q), and only once the
  // encoding has taken longer than a short file would, so quick runs stay
  // silent. bytesPerSecond is the audio's data rate. A null clock uses the
  // steady clock.
  ProgressLine(std::FILE* out, bool enabled, std::string name, uint64_t totalBytes,
               double bytesPerSecond, Clock clock = nullptr);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Reports doneBytes of audio encoded; redraws at most a few times a second.
  void Update(uint64_t doneBytes);
  // Wipes the line if one was drawn. Also run by the destructor.
  void Finish();

  static constexpr double kQuietSeconds = 0.5;
  static constexpr double kRedrawSeconds = 0.1;

 private:
  std::FILE* out_;
  bool enabled_;
  std::string name_;
  uint64_t totalBytes_;
  double bytesPerSecond_;
  Clock clock_;
  double start_;
  double lastDraw_ = -1.0;
  size_t drawnWidth_ = 0;
};

}  // namespace orvane::host
