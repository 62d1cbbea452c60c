// --verify: a finished file decoded whole, as players will, before it takes
// its name; what was encoded must come out again.
#pragma once

#include <string>

#include "apps/encode/convert/job.h"

namespace orvane::encode {

// Decodes the file that path names (UTF-8; a bare name is in the current
// folder) and compares it with result, what EncodeFile said of it: every
// frame decodes, to exactly result.frames sample frames (the encoder's
// delay and padding taken off; when the encoder resampled, the input's
// length at the new rate and at most three frames more, which LAME's header
// leaves in), at its rate, with its channels.
// "" or the reason.
std::string VerifyAudio(const std::string& path, const EncodeResult& result);

}  // namespace orvane::encode
