#include "tests/lame_enc/test_signal.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace orvane::platform::testing {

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
      const double value = (c == 0 ? left : right) * 0.4 * gain * 32767;
      samples.push_back(static_cast<int16_t>(std::lround(value)));
    }
  }
  return samples;
}

TempDir::TempDir() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate = base / ("orvane-lame-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
  }
}

TempDir::~TempDir() {
  std::error_code error;
  if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace orvane::platform::testing
