// What every file of a batch is encoded with, as the main process and its
// workers share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "apps/encode/plan/tag_output.h"
#include "plugin/track_info.h"

namespace orvane::encode {

// --replaygain: which ReplayGain items each file gets.
enum class ReplayGainMode {
  kOff,
  kTrack,  // the track's gain and peak
  kAlbum,  // those, and the gain and peak of all the inputs as one album
};

// The texts and numbers that the command line tags a run's files with.
struct TagTexts {
  std::optional<std::string> title, artist, album, genre, year, comment;
  std::optional<int32_t> track;
  std::optional<int32_t> trackTotal;  // lame's --tn N/M: the M

  // Whether any text or number was given: only then is a tag written.
  bool Any() const { return title || artist || album || genre || year || comment || track; }
};

struct BatchSettings {
  std::string pluginPath;
  size_t chunkBytes = 8192;
  std::optional<int32_t> runQuality;  // none: the stored choice
  bool tags = false;                  // the plug-in writes a tag at all
  TagTexts texts;
  ReplayGainMode replayGain = ReplayGainMode::kOff;
  bool dither = false;      // --dither
  bool allowLossy = false;  // --allow-lossy
  bool allowDamaged = false;  // --allow-damaged
  bool downmix = true;        // not --no-downmix
  TagOutput tagOutput;  // what is added after Close (the parent process only)
  // --verify: each finished file decoded and its tags read back before it
  // takes its name (the parent process only).
  bool verify = false;
};

// The plug-in's record for the settings' tag; it points into settings, which
// must outlive it and stay unchanged.
TrackInfo MakeTrackInfo(const BatchSettings& settings);

}  // namespace orvane::encode
