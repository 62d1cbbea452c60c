// The encoder's name and version, for the export QueryEncoder.
#pragma once

namespace orvane::plugin {

// Loads the encoder for the length of the call and formats "LAME %d.%02d"
// from its engine version into EncoderState.versionText. Null when the
// library cannot be loaded or has no beVersion.
const char* QueryEncoderVersion();

}  // namespace orvane::plugin
