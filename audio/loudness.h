// Loudness as ReplayGain 2.0 takes it: the integrated loudness of EBU R128
// (LUFS) and the true peak of a stream, and the loudness of several streams
// measured as one programme (an album). The measuring is libebur128's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::audio {

// What one stream measured.
struct Measurement {
  // LUFS; none when no 400 ms block rose above the absolute gate (-70 LUFS):
  // silence, or under 0.4 s of audio.
  std::optional<double> loudness;
  double peak = 0.0;  // the highest true peak of any channel, 1.0 at full scale
};

class LoudnessMeter {
 public:
  // A meter for interleaved audio of that rate and channel count (one or
  // two; a single channel counts as played on both speakers). Null with a
  // one-line reason in *error.
  static std::unique_ptr<LoudnessMeter> Create(uint32_t rate, uint16_t channels,
                                               std::string* problem);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // Adds frames of interleaved samples. False when the library failed (out
  // of memory); the meter then reads no further audio.
  bool AddInt16(const int16_t* samples, size_t frames);
  // Float samples, full scale at -1.0 and +1.0.
  bool AddFloat(const float* samples, size_t frames);

  // What the audio added so far measures. Peak 0 when the library failed.
  Measurement Measure();

  uint32_t rate() const { return rate_; }
  uint16_t channels() const { return channels_; }

  struct State;  // the library's, defined where it is used

 private:
  LoudnessMeter(std::unique_ptr<State> state, uint32_t rate, uint16_t channels);
  friend std::optional<double> AlbumLoudness(const std::vector<LoudnessMeter*>& meters);

  std::unique_ptr<State> state_;
  uint32_t rate_;
  uint16_t channels_;
};

// The loudness of all the meters' audio taken as one programme: the gating
// runs over the blocks of every stream together, as EBU R128 measures an
// album; it is not an average of the streams' figures. None as for one stream,
// and for no meters.
std::optional<double> AlbumLoudness(const std::vector<LoudnessMeter*>& meters);

}  // namespace orvane::audio
