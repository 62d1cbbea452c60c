/*
 * Measures loudness for --replaygain. A FileMeter is fed each chunk of samples during encoding,
 * makes its loudness meter from the first chunk's format, and keeps only the first problem. Finish
 * turns that into a measurement on the result or a warning, and hands the meter on for the album.
 * MeasureAlbum combines the meters of all files and refuses when any file failed or has no meter.
 */
#include "apps/encode/finish/gain.h"

#include "audio/replay_gain.h"

namespace orvane::encode {

void FileMeter::Add(const int16_t* samples, size_t frames, uint32_t rate, uint16_t channels) {
  // After the first problem later chunks are ignored, so the reason reported is the earliest one.
  if (!problem_.empty()) return;
  if (!meter_) {
    // A failed creation leaves its reason in problem_, and every later call returns at the check
    // above.
    meter_ = audio::LoudnessMeter::Create(rate, channels, &problem_);
    if (!meter_) return;
  }
  // Every later chunk must match the rate and channel count of the first.
  if (meter_->rate() != rate || meter_->channels() != channels) {
    problem_ = "the audio changed its format midway";
  } else if (!meter_->AddInt16(samples, frames)) {
    problem_ = "the loudness meter failed (out of memory?)";
  }
}

std::unique_ptr<audio::LoudnessMeter> FileMeter::Finish(const std::string& name, EncodeResult* result) {
  // A meter never made means Add was never called, so no samples arrived.
  if (problem_.empty() && !meter_) problem_ = "there is no audio";
  if (!problem_.empty()) {
    result->warnings.push_back(name + ": no gain written: " + problem_);
    return nullptr;
  }
  result->measurement = meter_->Measure();
  // A file too quiet for track figures still keeps its measurement and returns its meter, so it
  // still counts toward the album.
  if (!FiguresOf(*result->measurement)) {
    result->warnings.push_back(name +
                               ": no track gain written: too quiet or too short to measure");
  }
  // Ownership passes to the caller; this FileMeter is left with no meter.
  return std::move(meter_);
}

std::optional<audio::GainFigures> TrackFigures(const EncodeResult& result) {
  if (!result.measurement) return std::nullopt;
  return audio::FiguresOf(*result.measurement);
}

std::optional<audio::GainFigures> MeasureAlbum(const std::vector<AlbumFile>& files,
                                               BatchReport* report, bool* ok) {
  size_t failed = 0;
  std::vector<audio::LoudnessMeter*> meters;
  for (const AlbumFile& file : files) {
    // Encoded files that have no meter are not counted here; the size check below catches them.
    if (!file.encoded) {
      ++failed;
    } else if (file.meter) {
      meters.push_back(file.meter.get());
    }
  }
  *ok = true;
  if (failed != 0) {
    report->Error("album gain not written: " + std::to_string(failed) + " of " +
                  std::to_string(files.size()) +
                  (files.size() == 1 ? " file" : " files") +
                  " failed, and the album would be measured without them; the others got "
                  "their track gain");
    *ok = false;
    return std::nullopt;
  }
  // For example, ten files all encoded but one unmeasured give 9 meters against 10 files.
  if (meters.size() != files.size()) {
    report->Error("album gain not written: not every file could be measured");
    *ok = false;
    return std::nullopt;
  }
  std::optional<audio::GainFigures> album = audio::AlbumFigures(meters);
  // *ok stays true: an album too quiet to measure is not a failure.
  if (!album) report->Error("warning: album gain not written: the album is too quiet to measure");
  return album;
}

}  // namespace orvane::encode
