/*
 * Draws one progress line that overwrites itself with carriage returns. The start time comes from
 * the clock at construction. Update draws only after kQuietSeconds and no more often than every
 * kRedrawSeconds, padding out any longer earlier text. Finish blanks the line and returns the
 * cursor to its start.
 */
#include "host/encode_progress.h"

#include <chrono>
#include <utility>

namespace orvane::host {

std::string FormatProgress(const std::string& name, int percent, double speed) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  char text[64];
  std::snprintf(text, sizeof text, ": %3d%% at %.1fx real time", percent, speed);
  return name + text;
}

ProgressLine::ProgressLine(std::FILE* out, bool enabled, std::string name, uint64_t totalBytes,
                           double bytesPerSecond, Clock clock)
    : out_(out),
      enabled_(enabled && out != nullptr),
      name_(std::move(name)),
      totalBytes_(totalBytes),
      bytesPerSecond_(bytesPerSecond),
      clock_(clock ? std::move(clock) : Clock([] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
      })),
      start_(clock_()) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Update(uint64_t doneBytes) {
  // This return also keeps the divisions below from dividing by zero.
  if (!enabled_ || totalBytes_ == 0 || bytesPerSecond_ <= 0.0) return;
  const double now = clock_();
  const double elapsed = now - start_;
  if (elapsed < kQuietSeconds) return;
  if (lastDraw_ >= 0.0 && now - lastDraw_ < kRedrawSeconds) return;
  lastDraw_ = now;
  // Whole percents in integers: 0.42 * 100 is 41.99... in some float units.
  const uint64_t done = doneBytes < totalBytes_ ? doneBytes : totalBytes_;
  // Clamping caps the share at 100: 150 of 100 bytes shows 100%.
  const int percent = static_cast<int>(done * 100 / totalBytes_);
  // With bytesPerSecond 176400, 1764000 bytes done after 2 seconds gives 10 / 2, shown as 5.0x.
  const double speed = static_cast<double>(doneBytes) / bytesPerSecond_ / elapsed;
  std::string line = FormatProgress(name_, percent, speed);
  // Pad over the tail of a longer earlier line.
  const size_t width = line.size();
  if (width < drawnWidth_) line.append(drawnWidth_ - width, ' ');
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawnWidth_ = line.size();
}

void ProgressLine::Finish() {
  if (!enabled_ || drawnWidth_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
  std::fflush(out_);
  drawnWidth_ = 0;
}

}  // namespace orvane::host
