/*
 * Names WAVE format codes for messages and decides whether a parsed format is one the encoder
 * accepts: 16-bit PCM, mono or stereo, a non-zero rate, and two bytes per channel per frame.
 * CheckEncodable returns the first problem in that order, or an empty string when there is none.
 */
#include "audio/wav_format.h"

#include <cstdio>

namespace orvane::audio {

std::string FormatCodeName(uint16_t code) {
  switch (code) {
    case 0x0001: return "PCM";
    case 0x0002: return "Microsoft ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0050: return "MPEG";
    case 0x0055: return "MPEG layer 3";
    case 0xFFFE: return "extensible with an unknown subformat";
    default: break;
  }
  // A 16-bit code needs at most four hex digits, so "0x", four digits and the terminator fit in 8
  // bytes.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
  return text;
}

std::string CheckEncodable(const WavFormat& format) {
  // For an extensible header formatCode already holds the subformat's code; 0xFFFE with no classic
  // code is refused here.
  if (format.formatCode != kWaveFormatPcm) {
    return "unsupported codec " + FormatCodeName(format.formatCode) +
           " (only 16-bit PCM can be encoded)";
  }
  if (format.bitsPerSample != 16) {
    return "unsupported sample size: " + std::to_string(format.bitsPerSample) +
           " bits (only 16-bit PCM can be encoded)";
  }
  if (format.channels != 1 && format.channels != 2) {
    return "unsupported channel count: " + std::to_string(format.channels) +
           " (only mono or stereo can be encoded)";
  }
  if (format.sampleRate == 0) return "invalid sample rate 0 Hz";
  // Frames must be whole interleaved samples, or the channels would drift.
  if (format.blockAlign != format.channels * 2) {
    return "inconsistent header: block size " + std::to_string(format.blockAlign) +
           " bytes for " + std::to_string(format.channels) + " channel(s) of 16 bits";
  }
  return {};
}

}  // namespace orvane::audio
