/*
 * Finishes each input of a batch once its encoding is over. The constructor reports skipped and
 * refused inputs and copies the ones marked copy. Done either finishes an encoded file at once or
 * holds it. With album ReplayGain, successful files wait in held_ until End. End then measures
 * each album from the meters in album_ and finishes its held files with both track and album
 * figures, or discards them after an interrupt. In any other mode, Done finishes each file at
 * once, with track figures in track mode.
 */
#include "apps/encode/batch/completion.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "apps/encode/finish/finish.h"
#include "apps/encode/output/output_target.h"
#include "apps/encode/process/interrupt.h"

namespace orvane::encode {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

// The file whose audio and tags are read for item: standard input's spool,
// or the input itself.
const std::string& SourceOf(const BatchInput& item) {
  return item.readFrom.empty() ? item.input : item.readFrom;
}

}  // namespace

Completion::Completion(const BatchSettings& settings, const std::vector<BatchInput>& inputs,
                       BatchReport* report)
    : settings_(settings), inputs_(inputs), report_(report), held_(inputs.size()),
      album_(inputs.size()) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    // An empty skip means the input is copied here at once, or encoded and later passed to Done. A
    // non-empty skip is a refusal, which counts as a failure, or else a plain skip.
    if (inputs[i].skip.empty()) {
      if (inputs[i].copy) Copy(i);
      continue;
    }
    if (inputs[i].refused) {
      EncodeResult refused;
      refused.error = inputs[i].input + ": not " + (inputs[i].copy ? "copied" : "encoded") +
                      ": " + inputs[i].skip;
      report->Finished(i, refused, 0);
    } else {
      report->Skipped(i, inputs[i].skip);
    }
  }
}

void Completion::Done(size_t index, EncodeResult result, int32_t row, FileMeter meter) {
  // An index outside the inputs is ignored.
  if (index >= inputs_.size()) return;
  const BatchInput& item = inputs_[index];
  const bool measure = result.ok && settings_.replayGain != ReplayGainMode::kOff;
  // The meter is finished only for a successful file with ReplayGain on. Failed files still get an
  // entry, with no meter.
  album_[index] = {result.ok, measure ? meter.Finish(item.target, &result) : nullptr};
  if (result.ok && settings_.replayGain == ReplayGainMode::kAlbum) {
    // Held back, and reported only later by EndOneAlbum.
    held_[index] = Held{true, std::move(result), row};
    return;
  }
  GainItems gain;
  if (settings_.replayGain == ReplayGainMode::kTrack) gain.track = TrackFigures(result);
  // Finished, or (not ok) its temporary removed.
  FinishFile(settings_, gain, SourceOf(item), item.target, &result);
  report_->Finished(index, result, row);
  if (result.interrupted) {
    // Remembered so End returns kExitInterrupted even if its caller passes false.
    interrupted_ = true;
    report_->Error(result.error);
  }
}

int Completion::End(bool interrupted) {
  interrupted = interrupted || interrupted_;
  if (settings_.replayGain == ReplayGainMode::kAlbum) EndAlbum(interrupted);
  if (interrupted) return kExitInterrupted;
  // A failed album measurement makes the status 1 even when no file failed.
  return report_->failures() == 0 && albumOk_ ? kExitOk : kExitFailed;
}

// An MP3 or a cover, copied as it is; counted as copied or failed.
void Completion::Copy(size_t index) {
  const BatchInput& item = inputs_[index];
  if (const std::string why = OutputTarget(item.target).CommitCopyOf(item.input); !why.empty()) {
    EncodeResult failed;
    failed.error = item.target + ": not copied from " + item.input + ", " + why +
                   "; any earlier file of that name is kept";
    report_->Finished(index, failed, 0);
    return;
  }
  report_->Copied(index, item.target);
}

void Completion::EndAlbum(bool interrupted) {
  // Each album in the order its first file came: one for a list of
  // files, one per folder when folders were given.
  std::vector<std::string> albums;
  for (const BatchInput& item : inputs_) {
    // Albums are listed in the order they first appear: inputs in albums A, B, A give A then B. An
    // album is named in its note only when there is more than one.
    if (std::find(albums.begin(), albums.end(), item.album) == albums.end()) {
      albums.push_back(item.album);
    }
  }
  for (const std::string& album : albums) EndOneAlbum(album, albums.size() > 1, interrupted);
}

void Completion::EndOneAlbum(const std::string& album, bool named, bool interrupted) {
  std::vector<AlbumFile> measured;
  for (size_t i = 0; i < inputs_.size(); ++i) {
    if (inputs_[i].album != album || inputs_[i].copy || !inputs_[i].skip.empty()) continue;
    measured.push_back(std::move(album_[i]));
  }
  if (measured.empty()) return;
  // A stopped batch writes nothing more, and leaves no temporary.
  std::optional<audio::GainFigures> figures;
  bool ok = true;
  // After an interrupt nothing is measured, so figures stays empty and no note is written.
  if (!interrupted) figures = MeasureAlbum(measured, report_, &ok);
  albumOk_ = albumOk_ && ok;
  for (size_t i = 0; i < held_.size(); ++i) {
    Held& held = held_[i];
    if (!held.waiting || inputs_[i].album != album) continue;
    if (interrupted) {
      DiscardFile(inputs_[i].target, &held.result);
      continue;
    }
    FinishFile(settings_, {TrackFigures(held.result), figures}, SourceOf(inputs_[i]), inputs_[i].target,
               &held.result);
    report_->Finished(i, held.result, held.row);
  }
  if (figures) {
    // For example "album A: <figures> (3 files)".
    report_->Note("album" + (named ? " " + album : std::string()) + ": " +
                  audio::FiguresText(*figures) + " (" + std::to_string(measured.size()) +
                  (measured.size() == 1 ? " file)" : " files)"));
  }
}

}  // namespace orvane::encode
