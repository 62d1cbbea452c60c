// The encoding run behind the exports Open, Write and Close. Every function
// works on EncoderState; none throws except std::bad_alloc from the tagging.
#pragma once

#include <cstdint>

#include "plugin/track_info.h"

namespace orvane::plugin {

// Stores the sample format and opens a run. Null when the low 16 bits of
// flags are not 0, the low 16 bits of channelCount are neither 1 nor 2, a
// run is already open, or OpenRun fails; the format is then left as it was
// (but for OpenRun's failures).
const char* OpenRunEx(const char* path, const TrackInfo* trackInfo, uint32_t sampleRate,
                      uint32_t channelCount, uint32_t flags);
// Loads the encoder, configures a stream from the stored quality and creates
// path + ".mp3". The output path, or null (nothing stays loaded or open, and
// no file is created when the path or the stream's rate is refused: a null
// or empty path, one above 255 bytes, or a rate at which no call could be
// kept inside the output buffer).
const char* OpenRun(const char* path, const TrackInfo* trackInfo);
// Encodes byteCount / 2 samples, in as many calls as the output buffer needs.
// 1, or 0 when no run is open, samples is null with samples to read (the
// encoder is not called), the encoder failed (on any piece; the pieces
// before it stay in the file), wrote past the buffer (then and ever after in
// this run), or the file took fewer bytes than given.
int32_t WriteRun(const void* samples, uint32_t byteCount);
// Flushes, closes stream and file, has the encoder write its header, releases
// the encoder and tags the file. Does nothing when no run is open.
void CloseRun();

}  // namespace orvane::plugin
