// An MP3 file decoded whole, as a player would (libmpg123, gapless), to
// check what an encode wrote: that every frame decodes and how many samples
// come out.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::audio {

struct Mp3Decoded {
  uint64_t frames = 0;  // sample frames, the encoder's delay and padding taken off
  uint32_t rate = 0;
  uint16_t channels = 0;
  // The stream told its encoder delay and padding (LAME's Info header), so
  // frames is the encoded audio's length to the sample. Without it (a frame
  // too small to hold that header) the delay and padding come out too.
  bool gapless = false;
};

// Decodes the whole file that utf8Path names into *out. False, with a
// one-line reason in *problem, when it cannot be opened, holds no MPEG
// audio, has a frame that does not decode (the decoder would have to skip
// to find the next one), or changes its format midway.
bool DecodeWholeMp3(const std::string& utf8Path, Mp3Decoded* out, std::string* problem);

}  // namespace orvane::audio
