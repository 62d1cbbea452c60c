// Results of the encoder library's entry points. 0 is success; the plug-in
// tests only for that, the other values tell a caller what went wrong.
#pragma once

#include <cstdint>

namespace orvane::lame_enc {

inline constexpr uint32_t kResultOk = 0;
// The record is not a LAME configuration (wrong kind or too short).
inline constexpr uint32_t kResultInvalidFormat = 1;
// A null argument, or settings the encoder engine refuses.
inline constexpr uint32_t kResultInvalidParameters = 2;
// The engine could not allocate a stream.
inline constexpr uint32_t kResultNoMoreHandles = 3;
// No stream under that handle, or not in a state for this call.
inline constexpr uint32_t kResultInvalidHandle = 4;
// The engine found the output area too small.
inline constexpr uint32_t kResultBufferTooSmall = 5;
// The engine failed for another reason.
inline constexpr uint32_t kResultEncoderFailed = 6;
// The file for the Info/Xing header cannot be opened, is not an MPEG audio
// file, or cannot be written.
inline constexpr uint32_t kResultFileFailed = 7;
// An earlier call failed inside the engine: the stream takes no more samples,
// no flush and no header (the engine is not called on it again).
inline constexpr uint32_t kResultStreamFailed = 8;

}  // namespace orvane::lame_enc
