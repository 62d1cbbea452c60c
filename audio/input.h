// An audio file opened for encoding: its format and its samples as the
// interleaved 16-bit PCM that the plug-in takes, read through libsndfile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orvane::audio {

struct InputFormat {
  uint32_t sampleRate = 0;
  uint16_t channels = 0;     // 1 or 2, as read (after a downmix)
  std::string downmixedFrom;  // "5.1" when more channels were mixed to stereo; "" otherwise
  uint64_t frames = 0;       // what the file holds, as far as it tells; 0 unknown
  uint64_t promisedFrames = 0;  // what its header promises; 0 unknown
  std::string description;   // "24-bit PCM FLAC"
  bool dithered = false;     // deeper than 16 bits and reduced with dither
};

struct InputOptions {
  bool dither = false;      // TPDF dither when reducing to 16 bits (else rounding)
  bool allowLossy = false;  // decode lossy codecs (Vorbis, Opus, MPEG) to encode again
  bool downmix = true;      // mix more than two channels to stereo (else refuse them)
};

// What this build reads, for --help: a sentence or two, lines ending in "\n".
extern const char kInputFormatsText[];

class InputAudio {
 public:
  virtual ~InputAudio() = default;

  // Opens the file that utf8Path names. Null with one sentence in *error: not
  // an audio file, a codec or channel count that cannot be encoded (more
  // than two without options.downmix, or no known speakers), a read failure.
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
  // The damage the decoder named, on the way or at the end ("flac decoder
  // lost sync"); "" when it named none.
  virtual std::string endProblem() const { return {}; }
  // Where the decoder first named damage and went on past it: the frames
  // read before the read that crossed it (so within one read of the spot);
  // none when it named none before the end.
  virtual std::optional<uint64_t> damageAt() const { return std::nullopt; }

 protected:
  InputFormat format_;
};

}  // namespace orvane::audio
