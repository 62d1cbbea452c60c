/*
 * Mixes interleaved float frames of any speaker layout down to stereo. WeightsOf gives each
 * speaker a left and a right gain, the StereoDownmix constructor gathers them in channel order and
 * scales them all down when either side could pass full scale, and Mix sums each input frame into
 * one left and one right sample. DefaultSpeakers and LayoutName give the usual layout for a
 * channel count and a short name for a layout.
 */
#include "audio/downmix.h"

#include <algorithm>
#include <cmath>

namespace orvane::audio {
namespace {

constexpr float kMinus3dB = 0.70710678f;  // centre and surround mix level
constexpr float kMinus6dB = 0.5f;         // a back centre, split over both sides

struct Weights {
  float left, right;
};

Weights WeightsOf(Speaker speaker) {
  switch (speaker) {
    case Speaker::kFrontLeft: case Speaker::kFrontLeftOfCenter: return {1.0f, 0.0f};
    case Speaker::kFrontRight: case Speaker::kFrontRightOfCenter: return {0.0f, 1.0f};
    case Speaker::kFrontCenter: return {kMinus3dB, kMinus3dB};
    case Speaker::kBackLeft: case Speaker::kSideLeft: return {kMinus3dB, 0.0f};
    case Speaker::kBackRight: case Speaker::kSideRight: return {0.0f, kMinus3dB};
    case Speaker::kBackCenter: return {kMinus6dB, kMinus6dB};
    case Speaker::kLowFrequency: case Speaker::kOther: return {0.0f, 0.0f};
  }
  // Reached only for a value outside the enumerators, which is then left out like the LFE.
  return {0.0f, 0.0f};
}

}  // namespace

std::vector<Speaker> DefaultSpeakers(uint16_t channels) {
  using S = Speaker;
  switch (channels) {
    case 1: return {S::kFrontCenter};
    case 2: return {S::kFrontLeft, S::kFrontRight};
    case 3: return {S::kFrontLeft, S::kFrontRight, S::kFrontCenter};
    case 4: return {S::kFrontLeft, S::kFrontRight, S::kBackLeft, S::kBackRight};
    case 5: return {S::kFrontLeft, S::kFrontRight, S::kFrontCenter, S::kBackLeft, S::kBackRight};
    case 6:
      return {S::kFrontLeft, S::kFrontRight, S::kFrontCenter, S::kLowFrequency, S::kBackLeft,
              S::kBackRight};
    case 7:
      return {S::kFrontLeft, S::kFrontRight, S::kFrontCenter, S::kLowFrequency, S::kBackCenter,
              S::kSideLeft, S::kSideRight};
    case 8:
      return {S::kFrontLeft, S::kFrontRight, S::kFrontCenter, S::kLowFrequency, S::kBackLeft,
              S::kBackRight, S::kSideLeft, S::kSideRight};
    // Zero channels or more than eight give an empty list, meaning no known layout.
    default: return {};
  }
}

std::string LayoutName(const std::vector<Speaker>& speakers) {
  size_t lfe = 0;
  for (Speaker s : speakers) lfe += s == Speaker::kLowFrequency ? 1 : 0;
  // Only six to eight speakers with exactly one LFE get the "N.1" form: six speakers with one LFE
  // give "5.1", four speakers give "4-channel".
  if (lfe == 1 && speakers.size() >= 6 && speakers.size() <= 8) {
    return std::to_string(speakers.size() - 1) + ".1";
  }
  return std::to_string(speakers.size()) + "-channel";
}

StereoDownmix::StereoDownmix(const std::vector<Speaker>& speakers) {
  float leftSum = 0, rightSum = 0;
  for (Speaker s : speakers) {
    const Weights w = WeightsOf(s);
    left_.push_back(w.left);
    right_.push_back(w.right);
    leftSum += w.left;
    rightSum += w.right;
  }
  // Every channel at full scale and in phase must still fit.
  const float largest = std::max(leftSum, rightSum);
  // Weights are only ever scaled down; plain stereo sums to 1 per side and keeps its weights.
  if (largest > 1.0f) {
    for (float& w : left_) w /= largest;
    for (float& w : right_) w /= largest;
  }
}

void StereoDownmix::Mix(const float* in, float* out, size_t frames) const {
  // The channel count comes from the weights, so in must hold frames × speakers.size() samples;
  // the output is interleaved left, right.
  const size_t channels = left_.size();
  for (size_t f = 0; f < frames; ++f) {
    const float* frame = in + f * channels;
    float l = 0, r = 0;
    for (size_t c = 0; c < channels; ++c) {
      l += left_[c] * frame[c];
      r += right_[c] * frame[c];
    }
    out[2 * f] = l;
    out[2 * f + 1] = r;
  }
}

}  // namespace orvane::audio
