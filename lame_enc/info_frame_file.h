// Putting the Info/Xing frame over the first frame of a finished MP3 file.
#pragma once

#include <cstdint>
#include <span>

namespace orvane::lame_enc {

// Overwrites the first MPEG audio frame of the file named fileName (after an
// ID3v2 tag, when the file starts with one) with frame. The file must start
// there with a frame header and be long enough; otherwise nothing is written.
// kResultOk, kResultInvalidParameters for a null name, or kResultFileFailed.
uint32_t WriteInfoFrame(const char* fileName, std::span<const uint8_t> frame);

}  // namespace orvane::lame_enc
