// Reduction to 16 bits: within one step of the exact value, unbiased, with
// noise that really is there, and clipping only beyond full scale.
#include "audio/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace orvane::audio {
namespace {

TEST(DepthTo16Dithered, IntegersLandNearAndAverageToTheTrueValue) {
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
    // A fresh converter for each case, so no dither state or clip count carries over from the
    // previous case.
    DepthTo16 dither(true);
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
    // Averaged over 20000 outputs, the mean must land within 0.02 of the exact value. Rounding
    // alone would turn 1000.25 into 1000 every time, a bias of 0.25.
    EXPECT_NEAR(sum / static_cast<double>(out.size()), c.exact, 0.02);
    // A constant input would give a single output value without noise; two or more show that
    // dither was added.
    EXPECT_GE(seen.size(), 2u) << "no dither";
    EXPECT_EQ(dither.clipped(), 0u);
  }
}

// INT32_MAX is just under 32768 steps. Adding positive dither there must not overflow into
// negative values, and likewise at the bottom for INT32_MIN.
TEST(DepthTo16Dithered, FullScaleIntegersNeverWrapAround) {
  DepthTo16 dither(true);
  const std::vector<int32_t> in = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  std::vector<int16_t> out(in.size());
  for (int round = 0; round < 1000; ++round) {
    dither.FromInt32(in.data(), out.data(), in.size());
    // The bounds leave room for dither to pull the output down a step from the top, but no
    // further.
    EXPECT_GE(out[0], 32766);
    EXPECT_LE(out[1], -32767);
  }
  EXPECT_EQ(dither.clipped(), 0u);  // integers cannot be beyond full scale
}

// Floats are scaled so that 1.0 is full scale (0.5 lands near 16384). Only values beyond plus or
// minus 1.0, and NaN, count as clipped; NaN must come out near 0.
TEST(DepthTo16Dithered, FloatsBeyondFullScaleAreClippedAndCounted) {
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
    DepthTo16 dither(true);
    int16_t out = 0;
    // One sample per case, so clipped() can only be 0 or 1.
    dither.FromFloat(&c.in, &out, 1);
    EXPECT_GE(out, c.low);
    EXPECT_LE(out, c.high);
    EXPECT_EQ(dither.clipped(), c.clipped ? 1u : 0u);
  }
}

// Two new converters fed the same floats must give identical output, so a fresh DepthTo16 always
// starts the same dither sequence.
TEST(DepthTo16Dithered, TheSameInputGivesTheSameSamples) {
  std::vector<float> in(1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.01) * 0.3);
  std::vector<int16_t> a(in.size()), b(in.size());
  DepthTo16 first(true), second(true);
  first.FromFloat(in.data(), a.data(), in.size());
  second.FromFloat(in.data(), b.data(), in.size());
  EXPECT_EQ(a, b);
}

// Ties round towards plus infinity. 1000.5 steps becomes 1001, and -1000.5 becomes -1000, not
// -1001.
TEST(DepthTo16, WithoutDitherEachSampleRoundsToTheNearestStep) {
  const struct {
    int32_t input;  // 32-bit scale
    int16_t expected;
    const char* why;
  } rows[] = {
      {0, 0, "digital silence stays silence"},
      {1 << 8, 0, "the lowest 24-bit step rounds to 0"},
      {-(1 << 8), 0, "and so does its negative"},
      {(1000 << 16) + 32767, 1000, "just under half a step rounds down"},
      {(1000 << 16) + 32768, 1001, "half a step rounds up"},
      {(-1000 << 16) - 32768, -1000, "half a step below rounds up too (towards +)"},
      {(-1000 << 16) - 32769, -1001, "just over half a step below rounds down"},
      {std::numeric_limits<int32_t>::max(), 32767, "full scale clamps, never wraps"},
      {std::numeric_limits<int32_t>::min(), -32768, "negative full scale"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // The output is prefilled with all bits clear and then all bits set, so a result that merely
    // matches the fill cannot pass. The third slot, beyond the two inputs, catches a write past
    // the count.
    for (const int16_t fill : {int16_t{0}, int16_t{-1}}) {  // 0x00 and 0xFF prefilled
      DepthTo16 reduce(false);
      std::vector<int16_t> out(3, fill);
      const std::vector<int32_t> in(2, row.input);
      reduce.FromInt32(in.data(), out.data(), in.size());
      EXPECT_EQ(out[0], row.expected);
      EXPECT_EQ(out[1], row.expected);
      EXPECT_EQ(out[2], fill) << "written past the count";
    }
  }
}

// At 32768 units per 1.0, 1/65536 is half a step and rounds up to 1. 1.0 would be 32768, which is
// held at 32767 without being counted as clipped.
TEST(DepthTo16, WithoutDitherFloatsRoundAndSilenceStaysSilence) {
  const struct {
    float input;
    int16_t expected;
    const char* why;
  } rows[] = {
      {0.0f, 0, "silence"},
      {-0.0f, 0, "negative zero is silence too"},
      {1.0f / 131072.0f, 0, "a quarter step: 0"},
      {1.0f / 65536.0f, 1, "half a step rounds up"},
      {0.5f, 16384, "exactly on a step"},
      {-0.5f, -16384, "negative, on a step"},
      {1.0f, 32767, "+1.0 clamps to the top"},
      {-1.0f, -32768, "-1.0 is the bottom"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    DepthTo16 reduce(false);
    // The 0x5A5A sentinel proves that out was really written, even when the expected value is 0.
    int16_t out = 0x5A5A;
    reduce.FromFloat(&row.input, &out, 1);
    EXPECT_EQ(out, row.expected);
    EXPECT_EQ(reduce.clipped(), 0u);
  }
}

TEST(DepthTo16, SilenceStaysSilenceOnlyWithoutDither) {
  const std::vector<int32_t> silence(4096, 0);
  // The 0x55 prefill ensures that any zeros in out were written by the conversion.
  std::vector<int16_t> out(silence.size(), 0x55);
  DepthTo16 plain(false);
  plain.FromInt32(silence.data(), out.data(), silence.size());
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), 4096);
  DepthTo16 dithered(true);
  dithered.FromInt32(silence.data(), out.data(), silence.size());
  // Noise is added even to digital silence, so with dither some outputs are no longer zero.
  EXPECT_LT(std::count(out.begin(), out.end(), 0), 4096) << "dither adds noise to silence";
}

}  // namespace
}  // namespace orvane::audio
