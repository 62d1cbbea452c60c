/*
 * Builds and draws a single progress line on a terminal. FormatProgress turns file counts and
 * audio seconds into percent, speed and ETA, each time shown through FormatClock; ProgressLine
 * calls it from Update only after a quiet start and at a limited rate, overwriting the line in
 * place with a carriage return, and Clear blanks the line before other output.
 */
#include "apps/encode/report/progress.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace orvane::encode {

std::string FormatClock(double seconds) {
  // Beyond 100 hours nobody waits: not known.
  if (!(seconds >= 0) || seconds > 360000.0) return "--:--";
  const auto whole = static_cast<long long>(seconds);
  char text[32];
  // E.g. 3725 seconds gives 1:02:05, and 125 seconds gives 2:05.
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string FormatProgress(const ProgressState& s) {
  std::string line = s.filesTotal > 1 ? std::to_string(s.filesDone) + " of " +
                                            std::to_string(s.filesTotal) + " files done, "
                                      : s.name + ": ";
  const double share = s.audioTotal > 0 ? s.audioDone / s.audioTotal : 0.0;
  // The small epsilon keeps rounding error from losing a percent: 0.29 * 100 is 28.999999999999996
  // and would floor to 28.
  int percent = static_cast<int>(std::floor(share * 100.0 + 1e-9));
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  const double speed = s.elapsed > 0 ? s.audioDone / s.elapsed : 0.0;
  const double left = s.audioTotal - s.audioDone;
  // The ETA is -1, shown as --:--, while there is no speed yet or no known total.
  const double eta = speed > 0 && s.audioTotal > 0 ? (left > 0 ? left : 0.0) / speed : -1.0;
  char text[128];
  std::snprintf(text, sizeof text, "%3d%% at %.1fx real time, %s elapsed, ETA %s", percent, speed,
                FormatClock(s.elapsed).c_str(), FormatClock(eta).c_str());
  return line + text;
}

ProgressLine::ProgressLine(std::FILE* out, bool enabled, Clock clock)
    : out_(out),
      enabled_(enabled && out != nullptr),
      clock_(clock ? std::move(clock) : Clock([] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
      })),
      start_(clock_()) {}

ProgressLine::~ProgressLine() { Clear(); }

double ProgressLine::Elapsed() const { return clock_() - start_; }

void ProgressLine::Update(ProgressState state) {
  if (!enabled_) return;
  const double now = clock_();
  const double elapsed = now - start_;
  if (elapsed < kQuietSeconds) return;
  // A negative lastDraw_ means nothing was drawn since the start or the last Clear, so the next
  // update past the quiet start draws at once.
  if (lastDraw_ >= 0.0 && now - lastDraw_ < kRedrawSeconds) return;
  lastDraw_ = now;
  state.elapsed = elapsed;
  std::string line = FormatProgress(state);
  // Pad over the tail of a longer earlier line.
  const size_t width = line.size();
  if (width < drawnWidth_) line.append(drawnWidth_ - width, ' ');
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawnWidth_ = line.size();
}

void ProgressLine::Clear() {
  if (!enabled_ || drawnWidth_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
  std::fflush(out_);
  drawnWidth_ = 0;
  lastDraw_ = -1.0;  // what replaces it may be followed by a redraw at once
}

}  // namespace orvane::encode
