// The sample rate an MP3 file was encoded at, from its first frame header:
// LAME may resample (96000 Hz input becomes 48000 Hz, low bitrates lower),
// and the plug-in does not say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::encode {

// The sample rate of an MPEG audio frame header (4 bytes), or 0 when the
// bytes are not one (no sync, reserved version, layer or rate index).
uint32_t FrameHeaderSampleRate(const uint8_t* header);

// The sample rate of the first frame within the first bytes of the file
// that utf8Path names (past an ID3v2 tag, if any); 0 when none is found.
uint32_t Mp3FileSampleRate(const std::string& utf8Path);

// The bytes of the file's audio: its size without an ID3v2 tag at the start
// and the APEv2, Lyrics3 and ID3v1 tags at the end, which a bitrate must not
// count. 0 when the file cannot be read.
uint64_t Mp3AudioBytes(const std::string& utf8Path);

}  // namespace orvane::encode
