// What one input's run through the plug-in is given (EncodeJob) and what
// it gives back (EncodeResult).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/loudness.h"
#include "plugin/track_info.h"

namespace orvane::encode {

struct EncodeJob {
  std::string input;   // UTF-8, as the messages name it
  std::string readFrom;  // UTF-8, the file to read when not input itself ("-" spooled)
  std::string target;  // UTF-8, the output's full name ("-" standard output); written under a temporary name
  const TrackInfo* track = nullptr;  // null: no tag
  bool dither = false;                // --dither: TPDF dither below 16 bits
  bool allowLossy = false;            // encode lossy inputs (Vorbis, Opus, MP3) again
  bool allowDamaged = false;          // encode what decodes of a damaged or cut-short input
  bool downmix = true;                // mix more than two channels to stereo (else refuse)
  size_t chunkBytes = 8192;  // rounded down to whole frames
  // Told the frames encoded so far (at the input's rate) after each chunk;
  // may be empty.
  std::function<void(uint64_t frames, uint32_t rate)> progress;
  // Told the temporary output's name (UTF-8) once the plug-in has created
  // it; may be empty.
  std::function<void(const std::string& outputPath)> opened;
  // Handed each chunk of interleaved samples once the plug-in has taken it,
  // so that what is measured is what is encoded; may be empty.
  std::function<void(const int16_t* samples, size_t frames, uint32_t rate, uint16_t channels)>
      samples;
};

struct EncodeResult {
  bool ok = false;
  bool interrupted = false;           // stopped by Ctrl-C; the output is removed
  std::string error;                  // one line, when !ok
  std::vector<std::string> warnings;  // one line each, the input named first
  // UTF-8: the temporary file the plug-in wrote until FinishFile renames it
  // over the target, then the target.
  std::string outputPath;
  uint64_t frames = 0;                // frames encoded
  uint32_t sampleRate = 0;            // the input's
  uint32_t outputRate = 0;            // the MP3's (LAME may resample); 0 unknown
  uint16_t channels = 0;
  std::string downmixedFrom;          // "5.1" when the input's channels were mixed to stereo
  uint64_t outputBytes = 0;
  uint64_t audioBytes = 0;            // the MPEG frames alone, which the bitrate counts
  // With --replaygain, what the file measured (set by the batch, not by
  // EncodeFile).
  std::optional<audio::Measurement> measurement;
};

// The plug-in takes paths of at most this many bytes, in the ANSI code page.
inline constexpr size_t kMaxOutputBaseBytes = 255;

}  // namespace orvane::encode
