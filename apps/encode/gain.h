// --replaygain in a batch: each file's loudness measured from the samples
// handed to the plug-in (no second decode), its items written once the
// plug-in has closed the file, and for an album the album's items written
// when every file is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/encode/report.h"
#include "apps/encode/run.h"
#include "apps/encode/settings.h"
#include "audio/loudness.h"

namespace orvane::encode {

// One file's meter, made at its first chunk.
class FileMeter {
 public:
  void Add(const int16_t* samples, size_t frames, uint32_t rate, uint16_t channels);

  // After the file was encoded: puts its measurement into *result (or a
  // warning when it could not be measured) and, for kTrack, writes the
  // track items into the file. Returns the meter, which an album needs.
  std::unique_ptr<audio::LoudnessMeter> Finish(ReplayGainMode mode, EncodeResult* result);

 private:
  std::unique_ptr<audio::LoudnessMeter> meter_;
  std::string problem_;  // the first thing that went wrong
};

// What the album needs of one input.
struct AlbumFile {
  bool encoded = false;
  std::string input;       // for messages
  std::string outputPath;  // UTF-8
  std::unique_ptr<audio::LoudnessMeter> meter;  // null when it could not be measured
};

// Measures the album over every file's meter together and writes each
// file's track and album items in one commit. When a file failed, the
// others get only their track items and a line says that the album gain
// was not written. Tells on report; false when a file's items could not be
// written or the album gain was left out for a failure (not for silence).
bool FinishAlbum(std::vector<AlbumFile>& files, BatchReport* report);

// ", gain -6.48 dB, peak 0.988525" for the encode summary.
std::string MeasurementText(const audio::Measurement& measurement);

}  // namespace orvane::encode
