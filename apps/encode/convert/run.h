// One input through the plug-in, in the player's calling order: OpenEx with
// the file's format, Write chunk by chunk, Close.
#pragma once

#include "apps/encode/convert/job.h"
#include "apps/encode/convert/plugin.h"

namespace orvane::encode {

// Encodes job.input into a temporary file beside job.target (FinishFile
// completes it). On a failure or an interrupt after the output was opened,
// the run is still closed and the temporary removed; the target is never
// touched here.
EncodeResult EncodeFile(const PluginApi& api, const EncodeJob& job);

}  // namespace orvane::encode
