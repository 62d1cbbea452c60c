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

// Adds to result the warnings of an input that was encoded whole: shorter
// than its header said, ended on damage, clipped samples.
void AddInputWarnings(const EncodeJob& job, const audio::InputAudio& input, EncodeResult* result);

}  // namespace orvane::encode
