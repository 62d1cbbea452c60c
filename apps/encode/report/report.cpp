/*
 * Builds the one-line summary of an encoded file and keeps a batch's per-input record behind
 * BatchReport. The caller reports each input by its index through Progress, Finished, Skipped or
 * Copied. Each of these updates done_, and each except Progress stores that input's tab-separated
 * log line in outcomes_; each also prints, and redraws the progress line from State(). State sums
 * seconds of audio, so the bar moves with the length of each file, not with the number of files.
 * Before anything is printed to out or err, the progress line is wiped so that the text does not
 * mix with it. CountsLine, LogText and FailureLine read the tallies at the end.
 */
#include "apps/encode/report/report.h"

#include <cmath>
#include <numeric>

#include "apps/encode/command_line/quality.h"
#include "audio/replay_gain.h"

namespace orvane::encode {
namespace {

// ", gain -6.48 dB, peak 0.988525" for the encode summary.
std::string MeasurementText(const audio::Measurement& measurement) {
  const std::optional<audio::GainFigures> figures = audio::FiguresOf(measurement);
  if (!figures) return ", gain: too quiet or too short to measure";
  return ", " + audio::FiguresText(*figures);
}

std::string Duration(double seconds) {
  // Rounding to hundredths comes before the split into minutes and seconds, so the carry is right:
  // 59.996 s gives 6000 hundredths, which is 1 minute, 0 seconds and 0 hundredths, printed as
  // "1:00.00".
  const auto hundredths = static_cast<long long>(std::llround(seconds * 100.0));
  const long long minutes = hundredths / 6000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", minutes, hundredths / 100 % 60,
                hundredths % 100);
  return text;
}

// Uses decimal units, so 41200 bytes gives "41.2 kB".
std::string Size(uint64_t bytes) {
  char text[32];
  if (bytes < 1000) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
  }
  return text;
}

}  // namespace

std::string FormatSummary(const std::string& input, const EncodeResult& result, int32_t row) {
  // An unknown rate of 0 gives 0 seconds instead of a division by zero, and the bitrate then stays
  // "no audio".
  const double seconds =
      result.sampleRate != 0 ? static_cast<double>(result.frames) / result.sampleRate : 0.0;
  std::string bitrate = "no audio";
  if (seconds > 0) {
    // The audio's own: tags and a cover would count as bitrate.
    const uint64_t audioBytes = result.audioBytes != 0 ? result.audioBytes : result.outputBytes;
    // 41200 bytes over 2.5 s gives 41200 × 8 / 2.5 / 1000 = 131.84, which rounds to 132 kbps.
    bitrate = std::to_string(std::llround(static_cast<double>(audioBytes) * 8.0 /
                                          seconds / 1000.0)) +
              " kbps average";
  }
  std::string rate = std::to_string(result.sampleRate) + " Hz";
  // The arrow shows only when the output rate is known and differs from the input's.
  if (result.outputRate != 0 && result.outputRate != result.sampleRate) {
    rate += " -> " + std::to_string(result.outputRate) + " Hz";
  }
  return input + " -> " + result.outputPath + ": " + Duration(seconds) + ", " +
         Size(result.outputBytes) + ", " + bitrate + ", " + QualityRowName(row, true) + ", " + rate +
         (result.channels == 1 ? " mono" : " stereo") +
         (result.downmixedFrom.empty() ? std::string()
                                       : " (mixed down from " + result.downmixedFrom + ")") +
         (result.measurement ? MeasurementText(*result.measurement) : std::string());
}

BatchReport::BatchReport(std::vector<std::string> inputs, std::vector<double> seconds,
                         bool quiet, bool progress, std::FILE* out, std::FILE* err)
    : inputs_(std::move(inputs)),
      seconds_(std::move(seconds)),
      done_(inputs_.size(), 0.0),
      quiet_(quiet),
      out_(out),
      err_(err),
      line_(err, progress && !quiet) {
  // done_ is sized from inputs_, which already holds the moved-in list because it is declared
  // first; a seconds list that is too short is padded with 0 (unknown), and outcomes_ gets one
  // empty string per input for LogText.
  seconds_.resize(inputs_.size(), 0.0);
  outcomes_.resize(inputs_.size());
}

ProgressState BatchReport::State() const {
  ProgressState state;
  // A name only for a one-file batch switches FormatProgress to the single-file wording.
  if (inputs_.size() == 1) state.name = inputs_.front();
  state.filesDone = finished_;
  state.filesTotal = inputs_.size();
  state.audioDone = std::accumulate(done_.begin(), done_.end(), 0.0);
  state.audioTotal = std::accumulate(seconds_.begin(), seconds_.end(), 0.0);
  return state;
}

void BatchReport::Progress(size_t index, uint64_t frames, uint32_t rate) {
  if (index >= inputs_.size() || rate == 0) return;
  // Replaces the file's value rather than adding to it, since frames is that file's running total.
  done_[index] = static_cast<double>(frames) / rate;
  // A file longer than it said: count it as it is.
  if (done_[index] > seconds_[index]) seconds_[index] = done_[index];
  line_.Update(State());
}

void BatchReport::Finished(size_t index, const EncodeResult& result, int32_t row) {
  if (index >= inputs_.size()) return;
  // Wiped before the warnings, so they do not land on the drawn line.
  line_.Clear();
  ++finished_;
  // A finished file counts as all of its audio, even when it failed, so the share reaches 100%.
  done_[index] = seconds_[index];
  for (const std::string& warning : result.warnings) {
    std::fprintf(err_, "orvane-encode: warning: %s\n", warning.c_str());
  }
  const std::string& name = inputs_[index];
  if (!result.ok) {
    // The error names the input first; the log has it in a column of its own.
    const std::string prefix = name + ": ";
    // "a.wav: no such file" for input a.wav becomes the log line "failed\ta.wav\tno such file".
    const std::string why =
        result.error.compare(0, prefix.size(), prefix) == 0 ? result.error.substr(prefix.size()) : result.error;
    // An interrupted file is logged without a reason.
    outcomes_[index] = result.interrupted ? "interrupted\t" + name : "failed\t" + name + "\t" + why;
  } else {
    outcomes_[index] = "encoded\t" + name + "\t" + result.outputPath;
  }
  if (!result.ok) {
    failed_.push_back(inputs_[index]);
    // An interrupted file prints no error, but it stays in failed_, so failures() and FailureLine
    // count it.
    if (!result.interrupted) std::fprintf(err_, "orvane-encode: %s\n", result.error.c_str());
  } else {
    ++encoded_;
    if (!quiet_) {
      std::fprintf(out_, "%s\n", FormatSummary(inputs_[index], result, row).c_str());
      std::fflush(out_);
    }
  }
  std::fflush(err_);
  // The line is drawn again below what was just printed.
  line_.Update(State());
}

void BatchReport::Skipped(size_t index, const std::string& why) {
  if (index >= inputs_.size()) return;
  ++finished_;
  ++skipped_;
  done_[index] = seconds_[index];
  outcomes_[index] = "skipped\t" + inputs_[index] + "\t" + why;
  // When quiet, Note prints nothing, but the outcome and the counts are still recorded.
  Note(inputs_[index] + ": skipped, " + why);
}

void BatchReport::Copied(size_t index, const std::string& target) {
  if (index >= inputs_.size()) return;
  ++finished_;
  ++copied_;
  done_[index] = seconds_[index];
  outcomes_[index] = "copied\t" + inputs_[index] + "\t" + target;
  Note(inputs_[index] + " -> " + target + ": copied");
}

// Left-out files are not among inputs_, so they change neither the progress nor finished_; their
// lines follow the inputs' lines in LogText.
void BatchReport::LeftOut(const std::string& input, const std::string& why) {
  leftOut_.push_back("left out\t" + input + "\t" + why);
  Note(input + ": left out, " + why);
}

std::string BatchReport::CountsLine() const {
  return std::to_string(encoded_) + " encoded, " + std::to_string(skipped_) + " skipped, " +
         std::to_string(copied_) + " copied, " + std::to_string(failed_.size()) + " failed" +
         (leftOut_.empty() ? std::string() : ", " + std::to_string(leftOut_.size()) + " left out");
}

std::string BatchReport::LogText(bool interrupted) const {
  std::string text;
  for (size_t i = 0; i < inputs_.size(); ++i) {
    // An input with no outcome yet is one that was never reported, for example after an interrupt.
    text += outcomes_[i].empty() ? (interrupted ? "interrupted\t" : "not done\t") + inputs_[i]
                                 : outcomes_[i];
    text += "\n";
  }
  for (const std::string& line : leftOut_) text += line + "\n";
  return text;
}

void BatchReport::Error(const std::string& message) {
  line_.Clear();
  std::fprintf(err_, "orvane-encode: %s\n", message.c_str());
  std::fflush(err_);
}

void BatchReport::Note(const std::string& message) {
  // When quiet, the progress line is left untouched as well.
  if (quiet_) return;
  line_.Clear();
  std::fprintf(out_, "%s\n", message.c_str());
  std::fflush(out_);
  line_.Update(State());
}

std::string BatchReport::FailureLine() const {
  // A batch of one file returns "", because its own error already named it.
  if (failed_.empty() || inputs_.size() < 2) return {};
  std::string line = std::to_string(failed_.size()) + " of " + std::to_string(inputs_.size()) +
                     (inputs_.size() == 1 ? " file" : " files") + " failed: ";
  for (size_t i = 0; i < failed_.size(); ++i) line += (i == 0 ? "" : ", ") + failed_[i];
  return line;
}

}  // namespace orvane::encode
