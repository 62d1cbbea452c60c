// Reduction to 16 bits: within one step of the exact value, unbiased, with
// noise that really is there, and clipping only beyond full scale.
#include "audio/samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace orvane::audio {
namespace {

TEST(DitherTo16, IntegersLandNearAndAverageToTheTrueValue) {
  // 24-bit values scaled to 32 bits, between two 16-bit steps and on one.
  // Dither of up to one step, then rounding: never more than 1.5 steps off.
  const struct {
    int32_t value;
    double exact;  // in 16-bit steps
    const char* why;
  } cases[] = {
      {1000 << 16, 1000.0, "on a step"},
      {(1000 << 16) + 16384, 1000.25, "a quarter above a step"},
      {(-1000 << 16) + 32768, -999.5, "half-way, negative"},
      {-1 << 16, -1.0, "minus one step"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    DitherTo16 dither;
    const std::vector<int32_t> in(20000, c.value);
    std::vector<int16_t> out(in.size());
    dither.FromInt32(in.data(), out.data(), in.size());
    double sum = 0;
    std::set<int16_t> seen;
    for (int16_t v : out) {
      EXPECT_LT(std::fabs(v - c.exact), 1.5);
      sum += v;
      seen.insert(v);
    }
    EXPECT_NEAR(sum / static_cast<double>(out.size()), c.exact, 0.02);
    EXPECT_GE(seen.size(), 2u) << "no dither";
    EXPECT_EQ(dither.clipped(), 0u);
  }
}

TEST(DitherTo16, FullScaleIntegersNeverWrapAround) {
  DitherTo16 dither;
  const std::vector<int32_t> in = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  std::vector<int16_t> out(in.size());
  for (int round = 0; round < 1000; ++round) {
    dither.FromInt32(in.data(), out.data(), in.size());
    EXPECT_GE(out[0], 32766);
    EXPECT_LE(out[1], -32767);
  }
  EXPECT_EQ(dither.clipped(), 0u);  // integers cannot be beyond full scale
}

TEST(DitherTo16, FloatsBeyondFullScaleAreClippedAndCounted) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float in;
    int low, high;  // the range the output must lie in
    bool clipped;
    const char* why;
  } cases[] = {
      {0.5f, 16383, 16385, false, "half scale"},
      {-0.25f, -8193, -8191, false, "a quarter, negative"},
      {1.0f, 32766, 32767, false, "full scale itself"},
      {-1.0f, -32768, -32767, false, "negative full scale"},
      {1.5f, 32766, 32767, true, "beyond full scale"},
      {-7.0f, -32768, -32767, true, "far beyond negative full scale"},
      {nan, -1, 1, true, "silence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    DitherTo16 dither;
    int16_t out = 0;
    dither.FromFloat(&c.in, &out, 1);
    EXPECT_GE(out, c.low);
    EXPECT_LE(out, c.high);
    EXPECT_EQ(dither.clipped(), c.clipped ? 1u : 0u);
  }
}

TEST(DitherTo16, TheSameInputGivesTheSameSamples) {
  std::vector<float> in(1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.01) * 0.3);
  std::vector<int16_t> a(in.size()), b(in.size());
  DitherTo16 first, second;
  first.FromFloat(in.data(), a.data(), in.size());
  second.FromFloat(in.data(), b.data(), in.size());
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace orvane::audio
