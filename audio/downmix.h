// More than two channels mixed down to stereo with the ITU-R BS.775
// weights, as ffmpeg mixes them by default (its -ac 2): each front channel
// to its side, the centre and the surrounds at -3 dB to theirs, a back
// centre at -6 dB to both, the LFE left out; then every weight scaled down
// by the same factor so that no output can pass full scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::audio {

enum class Speaker {
  kFrontLeft,
  kFrontRight,
  kFrontCenter,
  kLowFrequency,
  kBackLeft,
  kBackRight,
  kBackCenter,
  kSideLeft,
  kSideRight,
  kFrontLeftOfCenter,
  kFrontRightOfCenter,
  kOther,  // overhead and the like: left out, as ffmpeg leaves them out
};

// The speakers of a file of that many channels that names none, in the
// order FLAC and WAVE_FORMAT_EXTENSIBLE give them (3: FL FR FC; 4: FL FR BL
// BR; 5: FL FR FC BL BR; 6: 5.1; 7: 6.1; 8: 7.1); empty above 8.
std::vector<Speaker> DefaultSpeakers(uint16_t channels);

// "5.1" for the layouts that have a common name, else "6-channel".
std::string LayoutName(const std::vector<Speaker>& speakers);

class StereoDownmix {
 public:
  explicit StereoDownmix(const std::vector<Speaker>& speakers);

  // in: frames of speakers().size() interleaved samples; out: frames of
  // two. in and out must not overlap.
  void Mix(const float* in, float* out, size_t frames) const;

  // The weight of channel into the left (side 0) or right (side 1) output.
  float weight(size_t channel, int side) const { return side == 0 ? left_[channel] : right_[channel]; }

 private:
  std::vector<float> left_, right_;
};

}  // namespace orvane::audio
