// The sample format of a RIFF/WAVE file and whether the plug-in can take it.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::audio {

inline constexpr uint16_t kWaveFormatPcm = 0x0001;
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

struct WavFormat {
  // The codec: for an extensible header, the code of its subformat.
  uint16_t formatCode = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  // Whether the header was WAVE_FORMAT_EXTENSIBLE.
  bool extensible = false;
};

// A readable name for a format code ("PCM", "IEEE float", ... or "0x0055").
std::string FormatCodeName(uint16_t code);

// "" when the plug-in can encode the format (16-bit PCM, one or two
// channels); otherwise one sentence that names what is wrong.
std::string CheckEncodable(const WavFormat& format);

}  // namespace orvane::audio
