/*
 * Measures each encoded file's loudness from the samples the encoder is fed, and writes ReplayGain
 * items. FileMeter builds its meter from the first chunk's rate and channels and keeps the first
 * failure in problem_. Finish then stores the measurement, writes the track items for kTrack and
 * hands the meter on. FinishAlbum gathers those meters and measures them as one album only when
 * every file was both encoded and measured. It then writes each file's track and album items in
 * one WriteGainItems call.
 */
#include "apps/encode/gain.h"

#include "audio/replay_gain.h"

namespace orvane::encode {

void FileMeter::Add(const int16_t* samples, size_t frames, uint32_t rate, uint16_t channels) {
  // Once anything has failed, later chunks are dropped, and Finish reports problem_ instead of
  // measuring part of the file.
  if (!problem_.empty()) return;
  if (!meter_) {
    meter_ = audio::LoudnessMeter::Create(rate, channels, &problem_);
    if (!meter_) return;
  }
  // The meter is fixed to the first chunk's rate and channels, so a later chunk that differs ends
  // the measurement.
  if (meter_->rate() != rate || meter_->channels() != channels) {
    problem_ = "the audio changed its format midway";
  } else if (!meter_->AddInt16(samples, frames)) {
    problem_ = "the loudness meter failed (out of memory?)";
  }
}

std::unique_ptr<audio::LoudnessMeter> FileMeter::Finish(ReplayGainMode mode, EncodeResult* result) {
  // A file that never got a chunk has no meter and is reported as having no audio.
  if (problem_.empty() && !meter_) problem_ = "there is no audio";
  if (!problem_.empty()) {
    result->warnings.push_back(result->outputPath + ": no gain written: " + problem_);
    return nullptr;
  }
  result->measurement = meter_->Measure();
  const std::optional<audio::GainFigures> track = FiguresOf(*result->measurement);
  if (!track) {
    result->warnings.push_back(result->outputPath +
                               ": no track gain written: too quiet or too short to measure");
  } else if (mode == ReplayGainMode::kTrack) {
    if (const std::string why = audio::WriteGainItems(result->outputPath, track, std::nullopt);
        !why.empty()) {
      result->warnings.push_back(result->outputPath + ": the gain items were not written: " + why);
    }
  }
  // The meter is handed on even when the track was too quiet to measure, so FinishAlbum can still
  // include it.
  return std::move(meter_);
}

bool FinishAlbum(std::vector<AlbumFile>& files, BatchReport* report) {
  size_t failed = 0;
  std::vector<audio::LoudnessMeter*> meters;
  std::optional<audio::GainFigures> album;
  for (const AlbumFile& file : files) {
    if (!file.encoded) {
      ++failed;
    } else if (file.meter) {
      meters.push_back(file.meter.get());
    }
  }
  bool ok = true;
  // Example: with 1 of 3 files failed, the message says "1 of 3 files failed". album stays empty,
  // but the loop below still writes the two other files' track items.
  if (failed != 0) {
    report->Error("album gain not written: " + std::to_string(failed) + " of " +
                  std::to_string(files.size()) +
                  (files.size() == 1 ? " file" : " files") +
                  " failed, and the album would be measured without them; the others got "
                  "their track gain");
    ok = false;
  } else if (meters.size() != files.size()) {
    report->Error("album gain not written: not every file could be measured");
    ok = false;
  } else if (album = audio::AlbumFigures(meters); !album) {
    report->Error("warning: album gain not written: the album is too quiet to measure");
  }
  for (const AlbumFile& file : files) {
    if (!file.encoded || !file.meter) continue;
    // Each meter is measured again here for its track figures. A file with neither track nor album
    // figures is left untouched.
    const std::optional<audio::GainFigures> track = audio::FiguresOf(file.meter->Measure());
    if (!track && !album) continue;
    if (const std::string why = audio::WriteGainItems(file.outputPath, track, album); !why.empty()) {
      report->Error(file.outputPath + ": the gain items were not written: " + why);
      ok = false;
    }
  }
  if (album) {
    report->Note("album: " + audio::FiguresText(*album) + " (" + std::to_string(files.size()) +
                 (files.size() == 1 ? " file)" : " files)"));
  }
  return ok;
}

std::string MeasurementText(const audio::Measurement& measurement) {
  const std::optional<audio::GainFigures> figures = audio::FiguresOf(measurement);
  if (!figures) return ", gain: too quiet or too short to measure";
  return ", " + audio::FiguresText(*figures);
}

}  // namespace orvane::encode
