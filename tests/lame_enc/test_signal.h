// Test input: generated PCM, and writing it to a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace orvane::test_support {

// frames sample frames of interleaved 16-bit PCM: a rising sweep (100 Hz up
// to about 8 kHz over two seconds) on the first channel and a different one
// on the second, at gain times 0.4 of full scale.
std::vector<int16_t> Chirp(uint32_t frames, uint32_t channels, uint32_t sampleRate,
                           double gain = 1.0);

// False when the file cannot be written in full.
bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace orvane::test_support
