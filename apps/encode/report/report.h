// What orvane-encode tells while a batch runs: one progress line on a
// terminal, and as each file finishes its warnings and error (standard
// error) or its summary (standard output).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/encode/report/progress.h"
#include "apps/encode/convert/run.h"

namespace orvane::encode {

// "in.wav -> out.mp3: 0:02.50, 41.2 kB, 131 kbps average, row 25 (Preset
// Standard), 44100 Hz stereo"; a resampled run ends "96000 Hz -> 48000 Hz
// stereo", a downmixed one "44100 Hz stereo (mixed down from 5.1)". The bitrate is the audio frames' bytes (the tags left out) over the audio's duration.
// A measured file adds ", gain -6.48 dB, peak 0.988525".
std::string FormatSummary(const std::string& input, const EncodeResult& result, int32_t row);

class BatchReport {
 public:
  // seconds: each input's length (0 when not known), for the progress line.
  // quiet: no summaries and no progress; progress: draw the progress line.
  BatchReport(std::vector<std::string> inputs, std::vector<double> seconds, bool quiet,
              bool progress, std::FILE* out = stdout, std::FILE* err = stderr);

  // frames of input index (at rate) are encoded.
  void Progress(size_t index, uint64_t frames, uint32_t rate);
  // The file is done: its warnings, then its error or its summary.
  void Finished(size_t index, const EncodeResult& result, int32_t row);
  // The file was left alone (an output that is there already): one line on
  // standard output saying why (none when quiet).
  void Skipped(size_t index, const std::string& why);
  // The file was copied to target as it is: one line on standard output
  // (none when quiet).
  void Copied(size_t index, const std::string& target);
  // A file under a folder that is not audio, left alone: one line on
  // standard output (none when quiet), counted and logged.
  void LeftOut(const std::string& input, const std::string& why);
  // A message of the program's own on standard error, below the progress line.
  void Error(const std::string& message);
  // A line of the batch's own on standard output (none when quiet).
  void Note(const std::string& message);

  size_t failures() const { return failed_.size(); }
  // "3 encoded, 1 skipped, 0 copied, 1 failed", and ", 2 left out" when
  // files were.
  std::string CountsLine() const;
  // One line per input, tab-separated: what became of it, its name, then
  // its output, or the reason ("encoded\ta.flac\tout/a.mp3",
  // "failed\tb.flac\tno such file", "left out\tnotes.txt\tnot audio (.txt)").
  // An input that never finished is "interrupted" when the run was, else
  // "not done".
  std::string LogText(bool interrupted) const;
  // "2 of 4 files failed: a.wav, b.wav"; "" when none failed or the batch
  // had one file (its error said it all).
  std::string FailureLine() const;

 private:
  ProgressState State() const;

  std::vector<std::string> inputs_;
  std::vector<double> seconds_;
  std::vector<double> done_;
  bool quiet_;
  std::FILE* out_;
  std::FILE* err_;
  ProgressLine line_;
  size_t finished_ = 0;
  size_t encoded_ = 0;
  size_t skipped_ = 0;
  size_t copied_ = 0;
  std::vector<std::string> failed_;
  std::vector<std::string> outcomes_;  // per input: its log line, "" until it finishes
  std::vector<std::string> leftOut_;   // the log lines of files left out
};

}  // namespace orvane::encode
