// --replaygain in a batch: each file's loudness measured from the samples
// handed to the plug-in (no second decode), its items written once the
// plug-in has closed the file, and for an album the album's items written
// when every file is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/encode/report/report.h"
#include "apps/encode/convert/run.h"
#include "apps/encode/plan/settings.h"
#include "audio/loudness.h"
#include "audio/replay_gain.h"

namespace orvane::encode {

// One file's meter, made at its first chunk.
class FileMeter {
 public:
  void Add(const int16_t* samples, size_t frames, uint32_t rate, uint16_t channels);

  // After the file was encoded: puts its measurement into *result (or a
  // warning on name when it could not be measured); FinishFile writes the items.
  // Returns the meter, which an album needs.
  std::unique_ptr<audio::LoudnessMeter> Finish(const std::string& name, EncodeResult* result);

 private:
  std::unique_ptr<audio::LoudnessMeter> meter_;
  std::string problem_;  // the first thing that went wrong
};

// What the album needs of one input.
struct AlbumFile {
  bool encoded = false;
  std::unique_ptr<audio::LoudnessMeter> meter;  // null when it could not be measured
};

// The album's figures, measured over every file's meter together; none,
// with a line on report, when a file failed (the others then get only their
// track items), could not be measured, or the album is too quiet. *ok is
// false when the album gain was left out for a failure (not for silence).
std::optional<audio::GainFigures> MeasureAlbum(const std::vector<AlbumFile>& files,
                                               BatchReport* report, bool* ok);

// The track's figures that a result's measurement gives; none when it was
// not measured or too quiet.
std::optional<audio::GainFigures> TrackFigures(const EncodeResult& result);

}  // namespace orvane::encode
