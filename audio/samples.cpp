#include "audio/samples.h"

#include <cmath>

namespace orvane::audio {
namespace {

constexpr int64_t kStep = 65536;  // one 16-bit step in 32-bit units

int16_t Clamp16(int64_t value) {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

}  // namespace

uint32_t DepthTo16::NextStep() {
  uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return x >> 16;
}

int64_t DepthTo16::Dither() {
  // The difference of two uniform steps is triangular over (-1, +1) step.
  if (!dither_) return 0;
  return static_cast<int64_t>(NextStep()) - static_cast<int64_t>(NextStep());
}

void DepthTo16::FromInt32(const int32_t* in, int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Adding half a step and flooring rounds to the nearest.
    const int64_t value = static_cast<int64_t>(in[i]) + Dither() + kStep / 2;
    // Floor division by a power of two: an arithmetic shift.
    out[i] = Clamp16(value >> 16);
  }
}

void DepthTo16::FromFloat(const float* in, int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    double sample = in[i];
    if (std::isnan(sample)) {
      sample = 0.0;
      ++clipped_;
    } else if (sample > 1.0) {
      sample = 1.0;
      ++clipped_;
    } else if (sample < -1.0) {
      sample = -1.0;
      ++clipped_;
    }
    const double dither = static_cast<double>(Dither()) / kStep;
    // +1.0 itself lands one step above the 16-bit range, as in every
    // converter that scales by 32768; the clamp takes it back.
    out[i] = Clamp16(static_cast<int64_t>(std::floor(sample * 32768.0 + dither + 0.5)));
  }
}

}  // namespace orvane::audio
