// The encoder's name and version, for the export QueryEncoder.
#pragma once

namespace orvane::plugin {

// Loads the encoder for the length of the call and, at the first call that
// reads a version, formats "LAME %d.%02d" from its engine version into
// EncoderState.versionText, which no later call changes. Null when the
// library cannot be loaded or has no beVersion.
const char* QueryEncoderVersion();

}  // namespace orvane::plugin
