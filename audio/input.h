// An audio file opened for encoding: its format and its samples as the
// interleaved 16-bit PCM that the plug-in takes, read through libsndfile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvane::audio {

struct InputFormat {
  uint32_t sampleRate = 0;
  uint16_t channels = 0;     // 1 or 2
  uint64_t frames = 0;       // what the file holds, as far as it tells; 0 unknown
  uint64_t promisedFrames = 0;  // what its header promises; 0 unknown
  std::string description;   // "24-bit PCM FLAC"
  bool dithered = false;     // deeper than 16 bits and reduced with dither
};

struct InputOptions {
  bool dither = false;      // TPDF dither when reducing to 16 bits (else rounding)
  bool allowLossy = false;  // decode lossy codecs (Vorbis, Opus, MPEG) to encode again
};

// What this build reads, for --help: a sentence or two, lines ending in "\n".
extern const char kInputFormatsText[];

class InputAudio {
 public:
  virtual ~InputAudio() = default;

  // Opens the file that utf8Path names. Null with one sentence in *error: not
  // an audio file, a codec or channel count that cannot be encoded, a read
  // failure.
  static std::unique_ptr<InputAudio> Open(const std::string& utf8Path,
                                          const InputOptions& options, std::string* problem);
  static std::unique_ptr<InputAudio> Open(const std::string& utf8Path, std::string* problem) {
    return Open(utf8Path, InputOptions{}, problem);
  }

  const InputFormat& format() const { return format_; }
  // Fills out with up to maxFrames frames; the count given, 0 at the end of
  // the audio or when a read fails (then failed() is true).
  virtual size_t Read(int16_t* out, size_t maxFrames) = 0;
  virtual bool failed() const = 0;
  // Samples so far that lay beyond full scale and were clipped.
  virtual uint64_t clippedSamples() const = 0;
  // Why the audio ended where it did, when a reader that goes on past damage
  // tells ("flac decoder lost sync"); "" for a plain end.
  virtual std::string endProblem() const { return {}; }

 protected:
  InputFormat format_;
};

}  // namespace orvane::audio
