// The audio of one input handed to an opened plug-in run, chunk by chunk,
// and what the user should hear of the input afterwards.
#pragma once

#include <cstddef>
#include <string>

#include "apps/encode/convert/plugin.h"
#include "apps/encode/convert/job.h"
#include "audio/input.h"

namespace orvane::encode {

// Bytes per Write for a frame size: chunkBytes rounded down to whole frames,
// one frame at least.
size_t AlignedChunkBytes(size_t chunkBytes, size_t frameBytes);

// Hands input's audio to api's open run chunk by chunk, telling job's
// progress and samples hooks; result->frames is what was handed over (and
// result->interrupted set on Ctrl-C). "" or why it stopped.
std::string Pump(const PluginApi& api, const EncodeJob& job, audio::InputAudio& input,
                 EncodeResult* result);

// What went wrong with input's audio once frames of it were read to its
// end: "the audio stops at 1.00 s of the 5.00 s its header promises",
// "damaged audio at 1.00 s (flac decoder lost sync)", or both ("damaged
// audio at 1.00 s (...); the audio stops at ..."); "" when it ended whole.
std::string InputDamage(const audio::InputAudio& input, uint64_t frames);

// The failure of damaged input (see InputDamage), or "" when it is whole or
// job allows damage, in which case result gets a warning of what was lost.
std::string DamageFailure(const EncodeJob& job, const audio::InputAudio& input,
                          EncodeResult* result);

// Adds to result the warnings of an input that was encoded whole: clipped
// samples.
void AddInputWarnings(const EncodeJob& job, const audio::InputAudio& input, EncodeResult* result);

}  // namespace orvane::encode
