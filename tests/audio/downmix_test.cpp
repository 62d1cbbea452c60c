// The stereo downmix: the weights ffmpeg's default rematrixing gives each
// layout (its -ac 2 into 16-bit output), and the mix itself.
#include "audio/downmix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::audio {
namespace {

using S = Speaker;

TEST(StereoDownmix, WeightsAsFfmpegMixesEachLayout) {
  const double r = std::sqrt(0.5);  // -3 dB
  const struct Row {
    std::vector<Speaker> speakers;
    std::vector<double> left, right;  // before the common scaling
    const char* why;
  } rows[] = {
      {DefaultSpeakers(3), {1, 0, r}, {0, 1, r}, "3.0: the centre at -3 dB to both"},
      {DefaultSpeakers(4), {1, 0, r, 0}, {0, 1, 0, r}, "quad: each back to its side"},
      {DefaultSpeakers(6), {1, 0, r, 0, r, 0}, {0, 1, r, 0, 0, r}, "5.1: the LFE left out"},
      {DefaultSpeakers(7), {1, 0, r, 0, 0.5, r, 0}, {0, 1, r, 0, 0.5, 0, r},
       "6.1: the back centre at -6 dB to both"},
      {DefaultSpeakers(8), {1, 0, r, 0, r, 0, r, 0}, {0, 1, r, 0, 0, r, 0, r},
       "7.1: backs and sides both at -3 dB"},
      {{S::kFrontLeft, S::kFrontRight, S::kLowFrequency}, {1, 0, 0}, {0, 1, 0},
       "2.1: nothing to scale"},
      {{S::kFrontLeft, S::kFrontRight, S::kOther, S::kOther}, {1, 0, 0, 0}, {0, 1, 0, 0},
       "overhead speakers left out"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_EQ(row.speakers.size(), row.left.size());
    double sumLeft = 0, sumRight = 0;
    for (size_t c = 0; c < row.left.size(); ++c) {
      sumLeft += row.left[c];
      sumRight += row.right[c];
    }
    // ffmpeg scales every weight by the largest row sum, when above one.
    const double scale = std::max({1.0, sumLeft, sumRight});
    const StereoDownmix mix(row.speakers);
    for (size_t c = 0; c < row.left.size(); ++c) {
      EXPECT_NEAR(mix.weight(c, 0), row.left[c] / scale, 1e-6) << "channel " << c;
      EXPECT_NEAR(mix.weight(c, 1), row.right[c] / scale, 1e-6) << "channel " << c;
    }
  }
}

TEST(StereoDownmix, TheFiveOneWeightsAreFfmpegsFigures) {
  // ffmpeg -ac 2 of a 5.1 file into 16-bit PCM: 0.4142 front, 0.2929 centre
  // and surround.
  const StereoDownmix mix(DefaultSpeakers(6));
  EXPECT_NEAR(mix.weight(0, 0), 0.414214, 1e-5);
  EXPECT_NEAR(mix.weight(2, 0), 0.292893, 1e-5);
  EXPECT_NEAR(mix.weight(4, 0), 0.292893, 1e-5);
  EXPECT_EQ(mix.weight(3, 0), 0.0f);
}

TEST(StereoDownmix, FullScaleInEveryChannelDoesNotClip) {
  for (uint16_t channels = 3; channels <= 8; ++channels) {
    SCOPED_TRACE(channels);
    const StereoDownmix mix(DefaultSpeakers(channels));
    const std::vector<float> in(channels, 1.0f);
    float out[2] = {};
    mix.Mix(in.data(), out, 1);
    EXPECT_LE(out[0], 1.0f + 1e-6f);
    EXPECT_LE(out[1], 1.0f + 1e-6f);
    EXPECT_GT(out[0], 0.99f);  // and is not quieter than it must be
  }
}

TEST(StereoDownmix, MixesEachFrame) {
  const StereoDownmix mix(DefaultSpeakers(6));
  const float in[] = {0.5f, 0, 0, 0.9f, 0, 0,   // the front left alone; the LFE is dropped
                      0, 0, 0.5f, 0, 0, 0};     // the centre alone
  float out[4] = {};
  mix.Mix(in, out, 2);
  const float scale = 1.0f + std::sqrt(2.0f);
  EXPECT_NEAR(out[0], 0.5f / scale, 1e-6);
  EXPECT_NEAR(out[1], 0.0f, 1e-6);
  EXPECT_NEAR(out[2], 0.5f * std::sqrt(0.5f) / scale, 1e-6);
  EXPECT_NEAR(out[3], 0.5f * std::sqrt(0.5f) / scale, 1e-6);
}

TEST(LayoutName, Table) {
  const struct Row {
    uint16_t channels;
    const char* name;
    const char* why;
  } rows[] = {
      {6, "5.1", "the common name"},
      {8, "7.1", "the common name"},
      {7, "6.1", "the common name"},
      {3, "3-channel", "no LFE"},
      {5, "5-channel", "5.0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(LayoutName(DefaultSpeakers(row.channels)), row.name);
  }
}

}  // namespace
}  // namespace orvane::audio
