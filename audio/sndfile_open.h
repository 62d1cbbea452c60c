// Opening an audio file by name for libsndfile, the one call that differs
// between the systems: Windows names are UTF-16, so that a name outside the
// ANSI code page opens too.
#pragma once

#include <sndfile.h>

#include <string>

namespace orvane::audio {

// sf_open for reading, of the file that utf8Path names; null as sf_open gives
// it (sf_strerror(nullptr) tells why).
SNDFILE* OpenSndfileForReading(const std::string& utf8Path, SF_INFO* info);

}  // namespace orvane::audio
