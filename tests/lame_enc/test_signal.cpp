/*
 * Makes deterministic PCM test input, a linear frequency sweep per channel, and writes byte
 * buffers to files. Channel 0 gets the first sweep and every later channel gets the second one,
 * interleaved frame by frame.
 */
#include "tests/lame_enc/test_signal.h"

#include <cmath>
#include <fstream>

namespace orvane::test_support {

std::vector<int16_t> Chirp(uint32_t frames, uint32_t channels, uint32_t sampleRate, double gain) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<int16_t> samples;
  samples.reserve(size_t{frames} * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    // Phase of a linear sweep: f(t) = f0 + k t, phase = 2 pi (f0 t + k t^2 / 2).
    const double left = std::sin(2 * kPi * (100 * t + 1975 * t * t));
    const double right = std::sin(2 * kPi * (300 * t + 900 * t * t) + 1.0);
    for (uint32_t c = 0; c < channels; ++c) {
      // At gain 1 the peak is 0.4 × 32767 = 13106.8, which rounds to 13107.
      const double value = (c == 0 ? left : right) * 0.4 * gain * 32767;
      samples.push_back(static_cast<int16_t>(std::lround(value)));
    }
  }
  return samples;
}

bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream state after close also covers a failure that only shows when the file is closed.
  return static_cast<bool>(out);
}

}  // namespace orvane::test_support
